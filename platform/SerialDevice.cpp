#include "platform/SerialDevice.h"

namespace zumir {

std::optional<std::uint64_t> ReadTotalTimeout(const CommTimeouts& timeouts, std::size_t n) {
    if (timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0)
        return std::nullopt;
    return std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * n +
           timeouts.ReadTotalTimeoutConstant;
}

} // namespace zumir
