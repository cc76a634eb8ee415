#include "platform/SerialDevice.h"

#include "platform/SerialLinux.h"

#include <utility>

namespace zumir {

namespace {
SerialSystem* g_system = nullptr;
} // namespace

std::optional<std::uint64_t> ReadTotalTimeout(const CommTimeouts& timeouts, std::size_t n) {
    if (timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0)
        return std::nullopt;
    return std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * n +
           timeouts.ReadTotalTimeoutConstant;
}

SerialSystem& SerialDevices() {
    static LinuxSerialSystem machine;
    return g_system ? *g_system : machine;
}

SerialSystem* UseSerialSystem(SerialSystem* system) {
    return std::exchange(g_system, system);
}

} // namespace zumir
