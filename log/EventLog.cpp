#include "log/EventLog.h"

#include "platform/Error.h"
#include "platform/ExclusiveFile.h"
#include "platform/Regional.h"
#include "platform/SystemErrorText.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zumir {
namespace {

LogView* boundView = nullptr;
LogEncoding rememberedEncoding = LogEncoding::Ansi;

// A "log.txt" that existed at start but could not be loaded still holds every earlier run's
// lines. The save must not replace them with this run's alone: it takes the file's text once
// it can be read and writes it in front of the view's.
bool earlierFileUnread = false;
bool earlierTextTaken = false;
QString earlierText;

const char kLogFileName[] = "log.txt";

[[noreturn]] void Fail(const char* what, int errorNumber) {
    throw Error(QStringLiteral("%1 \"%2\": %3.")
                    .arg(QString::fromUtf8(what), QString::fromLatin1(kLogFileName),
                         SystemErrorText(errorNumber)));
}
[[noreturn]] void FailOpen(int errorNumber) {
    Fail("Не удаётся открыть файл", errorNumber);
}
[[noreturn]] void FailRead(int errorNumber) {
    Fail("Не удаётся прочитать файл", errorNumber);
}
[[noreturn]] void FailWrite(int errorNumber) {
    Fail("Не удаётся записать файл", errorNumber);
}

// "log.txt" counts when it is a regular file, directly or behind symbolic links.
bool LogFileExists() {
    struct stat info {};
    return ::stat(kLogFileName, &info) == 0 && S_ISREG(info.st_mode);
}

QByteArray ReadWhole(int fd) {
    struct stat info {};
    qsizetype capacity = 64 * 1024;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        capacity = static_cast<qsizetype>(info.st_size) + 1; // +1 sees the end in one pass
    QByteArray bytes(capacity, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n =
            ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FailRead(errno);
        }
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}

// The whole text of a log file, its breaks made CR LF, and the encoding its mark names.
DecodedLog ReadLogFile(const char* path) {
    QByteArray bytes;
    {
        const UniqueFd fd = OpenWithoutSharing(QString::fromLocal8Bit(path), O_RDONLY);
        if (!fd.IsOpen())
            FailOpen(errno);
        bytes = ReadWhole(fd.Get());
    }
    return DecodeLog(std::move(bytes));
}

// The path that writing "log.txt" reaches: its symbolic links followed to the last target, which
// need not exist yet.
std::string ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return path;
            FailWrite(errno);
        }
        if (!S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            FailWrite(errno);
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target.front() != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    FailWrite(ELOOP);
}

// A failed system call on the way to the new file; the temporary is removed before it is told.
struct WriteFailure {
    int errorNumber;
};

void WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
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

// The mark, then the earlier text kept for the file and the view's text in the encoding, a piece
// at a time.
void WriteLogText(int fd, const LogView& view, LogEncoding encoding) {
    QByteArray buffer = LogMark(encoding);
    constexpr qsizetype kFlushAt = 1 << 20;
    buffer.reserve(kFlushAt + 128 * 1024);
    if (earlierTextTaken && !earlierText.isEmpty()) {
        AppendEncoded(buffer, earlierText, encoding);
        // The view's first line begins on a line of its own.
        if (!earlierText.endsWith(u'\n'))
            AppendEncoded(buffer, kLogLineBreak, encoding);
    }
    view.ForEachPiece([&](QStringView piece) {
        AppendEncoded(buffer, piece, encoding);
        if (buffer.size() >= kFlushAt) {
            WriteAll(fd, buffer);
            buffer.resize(0);
        }
    });
    WriteAll(fd, buffer);
}

// A folder that takes no new file (one the user may not write to, or a sticky one where the log
// belongs to someone else) still lets a writable log be written where it stands: over the old
// text from its start, then cut to the new length.
bool RefusedByFolder(int errorNumber) {
    return errorNumber == EACCES || errorNumber == EPERM;
}

void WriteInPlace(int fd, const LogView& view, LogEncoding encoding) {
    try {
        WriteLogText(fd, view, encoding);
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(fd, end) != 0 || ::fdatasync(fd) != 0)
            throw WriteFailure{errno};
    } catch (const WriteFailure& failure) {
        FailWrite(failure.errorNumber);
    }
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

void BindLogView(LogView* view) {
    boundView = view;
}
LogView* BoundLogView() {
    return boundView;
}
LogEncoding RememberedLogEncoding() {
    return rememberedEncoding;
}

void OpenLog() {
    LogView* view = boundView;
    if (!view)
        return;
    view->Clear();
    rememberedEncoding = LogEncoding::Ansi;
    earlierFileUnread = false;
    earlierTextTaken = false;
    earlierText.clear();
    if (LogFileExists()) {
        earlierFileUnread = true; // until the text is in the view
        DecodedLog loaded = ReadLogFile(kLogFileName);
        view->SetText(std::exchange(loaded.text, QString())); // the view keeps the only copy
        rememberedEncoding = loaded.encoding;
        earlierFileUnread = false;
    }
    LogLine(QStringLiteral("------------"));
    LogLine(DateText());
    LogEvent(QStringLiteral(" Вход в программу"));
}

void LogEvent(const QString& message) {
    LogLine(TimeText() + message);
}

void LogLine(const QString& text) {
    LogView* view = boundView;
    if (!view)
        return;
    // A loaded text whose last line had no break keeps ending without one.
    view->Append(view->AtLineStart() ? text + kLogLineBreak : kLogLineBreak + text);
}

void SaveLog() {
    const LogView* view = boundView;
    if (!view)
        return;
    if (earlierFileUnread && !earlierTextTaken && LogFileExists()) {
        // Read now, or the save fails like the load did: the earlier lines are never dropped.
        DecodedLog earlier = ReadLogFile(kLogFileName);
        earlierText = std::move(earlier.text);
        rememberedEncoding = earlier.encoding;
        earlierTextTaken = true;
    }
    const LogEncoding encoding = rememberedEncoding;

    // The earlier file is replaced only once the new one is written whole: a write that fails
    // part-way (disk full) must not lose the log of every earlier run.
    const std::string target = ResolveLinks(kLogFileName);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        FailWrite(EISDIR);
    UniqueFd held;
    if (exists) {
        // Refused, as an overwrite would be, when another program holds the file or it may not
        // be written.
        held = OpenWithoutSharing(QString::fromStdString(target), O_WRONLY | O_NONBLOCK);
        if (!held.IsOpen())
            FailWrite(errno);
    }

    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a pipe holds no earlier log to keep, and must not be replaced by a file.
        try {
            WriteLogText(held.Get(), *view, encoding);
        } catch (const WriteFailure& failure) {
            FailWrite(failure.errorNumber);
        }
        return;
    }

    std::string tempName;
    UniqueFd temp = CreateTemporary(target, tempName);
    if (!temp.IsOpen()) {
        if (exists && RefusedByFolder(errno))
            return WriteInPlace(held.Get(), *view, encoding);
        FailWrite(errno);
    }
    bool renameRefused = false;
    try {
        if (exists) {
            ::fchmod(temp.Get(), old.st_mode & 07777);
            if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0))
                (void)::fchown(temp.Get(), old.st_uid, old.st_gid);
        }
        WriteLogText(temp.Get(), *view, encoding);
        // On disk before it takes the old file's place, so a crash leaves one or the other.
        if (::fdatasync(temp.Get()) != 0)
            throw WriteFailure{errno};
        if (::close(temp.Release()) != 0)
            throw WriteFailure{errno};
        if (::rename(tempName.c_str(), target.c_str()) != 0) {
            renameRefused = exists && RefusedByFolder(errno);
            throw WriteFailure{errno};
        }
    } catch (const WriteFailure& failure) {
        temp.Reset();
        ::unlink(tempName.c_str());
        if (!renameRefused)
            FailWrite(failure.errorNumber);
    } catch (...) {
        temp.Reset();
        ::unlink(tempName.c_str());
        throw;
    }
    if (renameRefused)
        WriteInPlace(held.Get(), *view, encoding);
}

} // namespace zumir
