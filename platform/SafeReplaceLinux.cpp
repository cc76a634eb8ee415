#include "platform/SafeReplace.h"

#include "platform/ExclusiveFile.h"
#include "platform/NativePath.h"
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

// A failed write, carried out of the producer to the routine that cleans up.
struct WriteFailure {
    int errorNumber;
};

void Produce(int fd, const ContentProducer& produce) {
    produce([fd](QByteArrayView piece) {
        if (const int error = WriteAll(fd, piece); error != 0)
            throw WriteFailure{error};
    });
}

// The path that writing reaches: its symbolic links followed to the last target, which need not
// exist yet. Returns 0 or the errno value that stopped it.
int ResolveLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode))
            return 0;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        target.resize(static_cast<size_t>(n));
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

std::size_t MaxNameLength(const std::string& dir) {
    const long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : 255;
}

// The target's lock, waited for while others hold it for a moment (an append of a line).
int LockWithin(int fd, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        const int error = errno;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return error;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// A file beside target, created new so that nothing else is written through it.
UniqueFd CreateTemporary(const std::string& target, std::string& name) {
    const auto [dir, base] = SplitPath(target);
    const std::size_t maxLength = MaxNameLength(dir);
    for (int attempt = 0;; ++attempt) {
        name = dir + TemporaryName(base, ::getpid(), attempt, maxLength);
        // 0666 under the umask, as a new file gets it.
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.IsOpen() || errno != EEXIST || attempt >= 100)
            return fd;
    }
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
        if (owner <= 0 || owner == self)
            continue;
        // Another user's process that runs answers EPERM: only "no such process" is stale.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

int SafeReplace(const QString& path, const ContentProducer& produce,
                const SafeReplaceOptions& options) {
    std::string target = NativePathBytes(path).toStdString();
    if (const int error = ResolveLinks(target))
        return error;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return EISDIR;
    const bool regular = !exists || S_ISREG(old.st_mode);
    if (!regular && !options.writeIntoNonRegular)
        return EINVAL;
    UniqueFd held;
    const bool lockLater = static_cast<bool>(options.finish);
    if (exists) {
        // Refused, as an overwrite would be, when another program holds the target or it may not
        // be written. The lock stays on the old file until the new one has taken its place.
        held = lockLater ? UniqueFd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))
                         : OpenWithoutSharing(target.c_str(), O_WRONLY | O_NONBLOCK);
        if (!held.IsOpen())
            return errno;
    }

    if (!regular) {
        try {
            Produce(held.Get(), produce);
        } catch (const WriteFailure& failure) {
            return failure.errorNumber;
        }
        return 0;
    }

    std::string tempName;
    UniqueFd temp = CreateTemporary(target, tempName);
    if (!temp.IsOpen())
        return errno;
    try {
        if (exists) {
            ::fchmod(temp.Get(), old.st_mode & 07777);
            if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0))
                (void)::fchown(temp.Get(), old.st_uid, old.st_gid);
        }
        Produce(temp.Get(), produce);
        // On disk before it takes the old file's place, so that a crash leaves one or the other.
        if (::fdatasync(temp.Get()) != 0)
            throw WriteFailure{errno};
        if (lockLater) {
            if (held.IsOpen()) {
                if (const int error = LockWithin(held.Get(), options.lockPatience))
                    throw WriteFailure{error};
            }
            Produce(temp.Get(), options.finish);
            if (::fdatasync(temp.Get()) != 0)
                throw WriteFailure{errno};
        }
        if (::close(temp.Release()) != 0)
            throw WriteFailure{errno};
        if (::rename(tempName.c_str(), target.c_str()) == 0)
            return 0;
        throw WriteFailure{errno};
    } catch (const WriteFailure& failure) {
        temp.Reset();
        ::unlink(tempName.c_str());
        return failure.errorNumber;
    } catch (...) {
        temp.Reset();
        ::unlink(tempName.c_str());
        throw;
    }
}

} // namespace zumir
