#include "platform/ExclusiveFile.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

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

UniqueFd OpenWithoutSharing(const QString& path, int flags, unsigned mode) {
    // Windows' own "without sharing": another open of the file fails while this one lasts
    // (errno EACCES from the C library; EWOULDBLOCK here, as on Linux). Binary always: the C
    // library would otherwise turn line breaks around.
    const std::wstring wide = path.toStdWString();
    int fd = -1;
    const int pmode = (mode & 0200) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    const errno_t error =
        ::_wsopen_s(&fd, wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYRW, pmode);
    if (error != 0) {
        // A sharing violation reaches errno as EACCES; tell it from a refused access.
        unsigned long doserrno = 0;
        ::_get_doserrno(&doserrno);
        errno = doserrno == 32 /* ERROR_SHARING_VIOLATION */ ? EWOULDBLOCK : error;
        return UniqueFd();
    }
    return UniqueFd(fd);
}

UniqueFd OpenWithoutSharing(const char* path, int flags, unsigned mode) {
    return OpenWithoutSharing(QString::fromUtf8(path), flags, mode);
}

} // namespace zumir
