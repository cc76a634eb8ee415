/*
 * Carries out SafeReplace's steps with Linux calls and clears away temporaries whose processes
 * have ended. FindTarget must come first: it stores the resolved path and the stat result that the
 * later calls rely on. The temporary is made in the target's own folder, so the final step is a
 * plain rename there. The lock LockWithin takes belongs to the old file's open descriptor, which
 * PutInPlace leaves open.
 */
#include "platform/SafeReplace.h"

#include "platform/ExclusiveFile.h"
#include "platform/FileAccess.h"
#include "platform/NativePath.h"
#include "platform/ReplaceCalls.h"
#include "platform/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace zumir {
namespace {

// The path that writing reaches: its symbolic links followed to the last target, which need not
// exist yet. Returns 0 or the errno value that stopped it.
int ResolveLinks(std::string& path) {
    // The bound ends a ring of links, such as a to b to a, with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // A missing last target is success: path then names the file to be created.
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode))
            return 0;
        // Some links, such as those in /proc, report size 0, so 256 bytes are allowed for them.
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's folder: /a/b/link holding ../c becomes
        // /a/b/../c. A link named without a slash needs no prefix.
        if (!target.empty() && target.front() != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target.insert(0, path, 0, slash + 1);
        }
        path = target;
    }
    return ELOOP;
}

// The folder part of a path (with its slash) and the name part.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The limit depends on the folder's file system; 255 stands in when pathconf gives none or fails.
std::size_t MaxNameLength(const std::string& dir) {
    const long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : 255;
}

} // namespace

void RemoveStaleTemporaries(const QString& path) {
    std::string target = NativePathBytes(path).toStdString();
    if (ResolveLinks(target) != 0)
        return;
    const auto [dir, base] = SplitPath(target);
    DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!folder)
        return;
    const long self = ::getpid();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        const long owner = TemporaryOwner(name, base);
        // Zero means the name is no temporary of this target. This process's own are kept, since a
        // save may still be using them.
        if (owner <= 0 || owner == self)
            continue;
        // Another user's process that runs answers EPERM: only "no such process" is stale.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        // Looked up without following links, so that only a plain file is removed, never a link or
        // folder that happens to bear such a name.
        if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

namespace replace {

int FindTarget(const QString& path, ReplaceTarget& target) {
    target.path = NativePathBytes(path).toStdString();
    if (const int error = ResolveLinks(target.path))
        return error;
    target.exists = ::stat(target.path.c_str(), &target.old) == 0;
    target.directory = target.exists && S_ISDIR(target.old.st_mode);
    // A missing target counts as regular, which lets SafeReplace go on to create it.
    target.regular = !target.exists || S_ISREG(target.old.st_mode);
    return 0;
}

int OpenTarget(const ReplaceTarget& target, bool lockNow, OwnedFile& held) {
    // With O_NONBLOCK, opening a pipe that has no reader fails at once with ENXIO instead of
    // hanging.
    held = lockNow ? OpenWithoutSharing(target.path.c_str(), O_WRONLY | O_NONBLOCK)
                   : UniqueFd(::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return held.IsOpen() ? 0 : errno;
}

bool IsRegular(const ReplaceTarget& target, const OwnedFile& /*held*/) {
    return target.regular;
}

int CreateTemporary(const ReplaceTarget& target, int attempt, OwnedFile& temp, ReplaceName& name,
                    bool& taken) {
    const auto [dir, base] = SplitPath(target.path);
    name = dir + TemporaryName(base, ::getpid(), attempt, MaxNameLength(dir));
    // 0666 under the umask, as a new file gets it.
    temp = UniqueFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    const int error = temp.IsOpen() ? 0 : errno;
    // Only EEXIST makes the caller try the next attempt number; any other error, such as a
    // read-only folder, would meet every name alike.
    taken = error == EEXIST;
    return error;
}

void TakeOverMode(const ReplaceTarget& target, const OwnedFile& temp) {
    if (!target.exists)
        return;
    ::fchmod(temp.Get(), target.old.st_mode & 07777);
    // Only root may give a file away, and a file root creates normally needs no change when the
    // old one was root's too.
    if (::geteuid() == 0 && (target.old.st_uid != 0 || target.old.st_gid != 0))
        (void)::fchown(temp.Get(), target.old.st_uid, target.old.st_gid);
}

DescriptorCallResult WriteSome(const OwnedFile& file, const char* data, qint64 size) {
    return WriteOnce(file.Get(), data, size);
}

int SyncData(const OwnedFile& file) {
    return ::fdatasync(file.Get()) == 0 ? 0 : errno;
}

int LockWithin(const OwnedFile& held, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(held.Get(), LOCK_EX | LOCK_NB) == 0)
            return 0;
        const int error = errno;
        // The deadline is checked after a try, so zero patience still makes one attempt. Errors
        // other than a held lock end the wait at once.
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return error;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

int PutInPlace(OwnedFile& temp, const ReplaceName& name, const ReplaceTarget& target,
               OwnedFile& /*held*/) {
    // A close can report a late write error, so it comes before the rename, while the old file is
    // still in place.
    if (const int error = CloseFile(temp))
        return error;
    return ::rename(name.c_str(), target.path.c_str()) == 0 ? 0 : errno;
}

void Discard(OwnedFile& temp, const ReplaceName& name) {
    temp.Reset();
    ::unlink(name.c_str());
}

} // namespace replace

} // namespace zumir
