/*
 * Opens a file and takes its exclusive flock as one step, giving back a closed UniqueFd when
 * either fails.
 */
#include "platform/ExclusiveFile.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zumir {

UniqueFd OpenWithoutSharing(const QString& path, int flags, unsigned mode) {
    return OpenWithoutSharing(NativePathBytes(path).constData(), flags, mode);
}

UniqueFd OpenWithoutSharing(const char* path, int flags, unsigned mode) {
    UniqueFd fd(::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (!fd.IsOpen())
        return fd;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        // Closing the descriptor may change errno, which the caller reads to learn why the lock
        // failed.
        const int saved = errno;
        fd.Reset();
        errno = saved;
    }
    return fd;
}

} // namespace zumir
