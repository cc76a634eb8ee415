#include "platform/SerialDevice.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zumir {

TransferControl::TransferControl() : wake_{UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))} {}

TransferControl::~TransferControl() = default;

void TransferControl::Cancel() {
    cancelled_.store(true);
    const int wake = WakeHandle();
    if (wake < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter is still readable: the wake-up is never lost.
    while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool TransferControl::Cancelled() const {
    return cancelled_.load();
}

void TransferControl::Reset() {
    if (const int wake = WakeHandle(); wake >= 0) {
        std::uint64_t count = 0;
        while (::read(wake, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    cancelled_.store(false);
    progress_.store(0);
}

bool TransferControl::WaitCancelled(int milliseconds) const {
    if (Cancelled())
        return true;
    // Without a descriptor, a look at the flag every kCancelPollMs is all there is.
    const int wake = WakeHandle();
    pollfd p{wake, POLLIN, 0};
    ::poll(&p, wake >= 0 ? 1 : 0, wake >= 0 ? milliseconds : std::min(milliseconds, kCancelPollMs));
    return Cancelled();
}

} // namespace zumir
