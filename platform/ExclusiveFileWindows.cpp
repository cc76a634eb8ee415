#include "platform/ExclusiveFile.h"

#include "platform/ErrnoWindows.h"

#include <io.h>

namespace zumir {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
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
        ::_close(fd_);
    fd_ = -1;
}

UniqueFd OpenWithoutSharing(const QString& path, int flags, unsigned /*mode*/) {
    // Windows' own "without sharing": every other open of the file fails while this one lasts
    // (errno EWOULDBLOCK then, as for a held flock on Linux).
    return UniqueFd(OpenWithShare(path, flags, 0));
}

UniqueFd OpenWithoutSharing(const char* path, int flags, unsigned mode) {
    return OpenWithoutSharing(QString::fromUtf8(path), flags, mode);
}

} // namespace zumir
