/*
 * Passes on and closes the descriptor a UniqueFd owns, with -1 marking an object that owns none.
 */
#include "platform/ExclusiveFile.h"

#include "platform/DescriptorCalls.h"

namespace zumir {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, self-assignment would close the descriptor being kept.
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    Reset();
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset() {
    if (fd_ >= 0)
        (void)CloseDescriptor(fd_);
    fd_ = -1;
}

} // namespace zumir
