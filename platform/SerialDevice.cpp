#include "platform/SerialDevice.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zumir {

TransferControl::TransferControl() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TransferControl::~TransferControl() {
    if (wake_ >= 0)
        ::close(wake_);
}

void TransferControl::Cancel() {
    cancelled_.store(true);
    if (wake_ < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter is still readable: the wake-up is never lost.
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool TransferControl::Cancelled() const {
    return cancelled_.load();
}

void TransferControl::Reset() {
    if (wake_ >= 0) {
        std::uint64_t count = 0;
        while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    cancelled_.store(false);
    progress_.store(0);
}

std::optional<std::uint64_t> ReadTotalTimeout(const CommTimeouts& timeouts, std::size_t n) {
    if (timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0)
        return std::nullopt;
    return std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * n +
           timeouts.ReadTotalTimeoutConstant;
}

} // namespace zumir
