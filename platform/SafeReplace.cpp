#include "platform/SafeReplace.h"

#include "platform/ExclusiveFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zumir {
namespace {

// A failed write, carried out of the producer to the routine that cleans up.
struct WriteFailure {
    int errorNumber;
};

void WriteAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw WriteFailure{errno};
        }
        p += n;
        left -= n;
    }
}

void Produce(int fd, const ContentProducer& produce) {
    produce([fd](QByteArrayView piece) { WriteAll(fd, piece); });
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
                target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return ELOOP;
}

// A file beside target, created new so that nothing else is written through it.
UniqueFd CreateTemporary(const std::string& target, std::string& name) {
    const size_t slash = target.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0;; ++attempt) {
        name = dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // 0666 under the umask, as a new file gets it.
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.IsOpen() || errno != EEXIST || attempt >= 100)
            return fd;
    }
}

} // namespace

int SafeReplace(const QString& path, const ContentProducer& produce, SafeReplaceOptions options) {
    std::string target = path.toLocal8Bit().toStdString();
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
    if (exists) {
        // Refused, as an overwrite would be, when another program holds the target or it may not
        // be written. The lock stays on the old file until the new one has taken its place.
        held = OpenWithoutSharing(target.c_str(), O_WRONLY | O_NONBLOCK);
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
