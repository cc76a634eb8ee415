/*
 * Carries out the file operations as thin Linux calls, with paths turned into bytes by
 * NativePathBytes. Most failures are returned as errno values, while OpenFile leaves the reason in
 * errno. Both status functions go through Fill, so a path and a descriptor leading to the same
 * file give equal identities.
 */
#include "platform/FileAccess.h"

#include "platform/DescriptorCalls.h"

#include "platform/NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumir {
namespace {

void Fill(const struct stat& info, FileStatus& status) {
    status.directory = S_ISDIR(info.st_mode);
    status.regular = S_ISREG(info.st_mode);
    status.size = static_cast<qint64>(info.st_size);
    // Inode numbers repeat across file systems, so the device is needed as well.
    status.identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

UniqueFd OpenFile(const QString& path, int flags, unsigned mode) {
    return UniqueFd(
        ::open(NativePathBytes(path).constData(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

int StatusOfPath(const QString& path, FileStatus& status) {
    struct stat info {};
    if (::stat(NativePathBytes(path).constData(), &info) != 0)
        return errno;
    Fill(info, status);
    return 0;
}

bool IsOwnRegularFile(const QString& path) {
    struct stat info {};
    // lstat looks at a symbolic link itself, which then fails the S_ISREG test; a missing path
    // also gives false.
    return ::lstat(NativePathBytes(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
}

int StatusOfFile(int fd, FileStatus& status) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    Fill(info, status);
    return 0;
}

DescriptorCallResult ReadOnceAt(int fd, qint64 at, char* buffer, qint64 size) {
    const ssize_t n = ::pread(fd, buffer, static_cast<size_t>(size), static_cast<off_t>(at));
    if (n < 0)
        return {0, errno};
    return {n, 0};
}

int CloseDescriptor(int fd) {
    return ::close(fd) == 0 ? 0 : errno;
}

int SyncFile(int fd) {
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

void SyncFolder(const QString& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder, and the sync is then skipped
    // silently.
    const UniqueFd fd(
        ::open(NativePathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        ::fsync(fd.Get());
}

int TruncateFile(int fd, qint64 size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int CloseFile(UniqueFd& fd) {
    if (!fd.IsOpen())
        return 0;
    // Release gives up ownership before the close, so the destructor cannot close the same number
    // again after another open has reused it.
    return CloseDescriptor(fd.Release());
}

int TryLockFile(int fd) {
    // flock belongs to the open file, so a second open within this same process is refused too.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

void UnlockFile(int fd) {
    ::flock(fd, LOCK_UN);
}

int MakeFolder(const QString& path) {
    // The process's umask takes bits away from 0777: with 022 the folder gets 0755.
    return ::mkdir(NativePathBytes(path).constData(), 0777) == 0 ? 0 : errno;
}

int RemoveFile(const QString& path) {
    // For a symbolic link, unlink removes the link and leaves its target.
    return ::unlink(NativePathBytes(path).constData()) == 0 ? 0 : errno;
}

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

} // namespace zumir
