#include "log/LogFile.h"

#include "platform/SafeReplace.h"
#include "platform/SystemErrorText.h"
#include "platform/WriteAll.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace zumir {
namespace {

const char kLogFileName[] = "log.txt";

// Another process appends for a moment; a lock held longer than `patience` is a program that
// keeps the file to itself. Tried often: a process that appends line after line takes the lock
// again soon after it lets it go.
int LockBriefly(int fd, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int error = TryLockFile(fd);
        if (error == 0)
            return 0;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return error;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// The start waits longer than a line does: it happens once, and a line that finds the file held
// is kept and tried again.
constexpr std::chrono::milliseconds kOpenPatience{1000};
constexpr std::chrono::milliseconds kAppendPatience{100};
// The rewrite of an earlier file takes the lock last, for a moment, while appends let it go
// after each line.
constexpr std::chrono::milliseconds kRewritePatience{1000};

// Up to `size` bytes from `at`, fewer at the end of the file; error is set when reading fails.
QByteArray ReadAt(int fd, qint64 at, qint64 size, int& error) {
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    qint64 filled = 0;
    error = zumir::ReadAt(fd, at, bytes.data(), size, filled);
    bytes.truncate(static_cast<qsizetype>(filled));
    return bytes;
}

// Stops writing a file anew that is no longer the one loaded, or that is no longer wanted.
struct Abandoned {};

// The body is checked, and written anew, a piece of about this many bytes at a time.
constexpr qint64 kCheckPiece = 1 << 20;

// Whether the body's bytes [from, to) are what writing their text gives.
bool PieceIsNormal(const LogBody& body, qint64 from, qint64 to) {
    return LogBodyIsNormal(body.Read(from, to), body.Encoding(), from == body.Begin());
}

} // namespace

Error FileError(const char* what, const QString& name, int errorNumber) {
    return Error(QStringLiteral("%1 \"%2\": %3.")
                     .arg(QString::fromUtf8(what), name, SystemErrorText(errorNumber)));
}

void FailLogOpen(int errorNumber) {
    throw FileError("Не удаётся открыть файл", QString::fromLatin1(kLogFileName), errorNumber);
}

void FailLogRead(int errorNumber) {
    throw FileError("Не удаётся прочитать файл", QString::fromLatin1(kLogFileName), errorNumber);
}

void FailLogWrite(int errorNumber) {
    throw FileError("Не удаётся записать файл", QString::fromLatin1(kLogFileName), errorNumber);
}

QByteArray FileLogBytes::Read(qint64 at, qint64 size) const {
    int error = 0;
    QByteArray bytes = ReadAt(fd_.Get(), at, size, error);
    if (error != 0)
        FailLogRead(error);
    if (bytes.size() != size)
        FailLogRead(EIO); // cut short by someone else: the bytes read are not the log's
    return bytes;
}

void FileLogBytes::ReadToEnd(qint64 at, const std::function<void(QByteArrayView)>& sink) const {
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        int error = 0;
        const QByteArray bytes = ReadAt(fd_.Get(), at, kChunk, error);
        if (error != 0)
            FailLogRead(error);
        if (bytes.isEmpty())
            return;
        sink(bytes);
        at += bytes.size();
    }
}

OpenedLogFile OpenLogFile(const QString& path, qint64 size) {
    UniqueFd fd = OpenFile(path, O_RDONLY);
    if (!fd.IsOpen())
        FailLogOpen(errno);
    if (const int error = LockBriefly(fd.Get(), kOpenPatience))
        FailLogOpen(error);
    FileStatus info;
    if (const int error = StatusOfFile(fd.Get(), info))
        FailLogRead(error);
    // Only to learn that no other program keeps it: the bytes up to here never change.
    UnlockFile(fd.Get());
    OpenedLogFile opened;
    opened.identity = info.identity;
    const qint64 length = size >= 0 ? std::min<qint64>(size, info.size) : info.size;
    opened.bytes = std::make_shared<const FileLogBytes>(std::move(fd), length);
    return opened;
}

AppendOutcome AppendToLogFile(const QString& path, QStringView text, bool beginsLine,
                              LogEncoding encoding) {
    AppendOutcome outcome;
    outcome.encoding = encoding;
    for (int attempt = 0; attempt < 5; ++attempt) {
        FileStatus named;
        const bool exists = StatusOfPath(path, named) == 0;
        if (exists && named.directory) {
            outcome.error = EISDIR;
            return outcome;
        }
        if (exists && !named.regular) {
            // A pipe or a device holds no earlier text and is never waited on.
            const UniqueFd fd = OpenFile(path, O_WRONLY | kOpenNoWait);
            QByteArray bytes;
            AppendEncoded(bytes, text, encoding);
            if (!fd.IsOpen())
                outcome.error = errno;
            else
                outcome.error = WriteAll(fd.Get(), bytes);
            return outcome;
        }

        bool readable = true;
        UniqueFd fd = OpenFile(path, O_RDWR | O_APPEND | O_CREAT);
        if (!fd.IsOpen() && errno == EACCES) {
            readable = false;
            fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT);
        }
        if (!fd.IsOpen()) {
            outcome.error = errno;
            return outcome;
        }
        if (const int error = LockBriefly(fd.Get(), kAppendPatience)) {
            outcome.error = error;
            return outcome;
        }
        FileStatus held;
        if (const int error = StatusOfFile(fd.Get(), held)) {
            outcome.error = error;
            return outcome;
        }
        // Written anew by another process between the open and the lock: append to the new one.
        if (StatusOfPath(path, named) != 0 || named.identity != held.identity)
            continue;

        const qint64 size = held.size;
        QByteArray bytes;
        bool endsWithBreak = true;
        if (size == 0) {
            bytes = LogMark(encoding);
        } else if (readable) {
            // What cannot be read is taken as the code page's and as ending with a break.
            int ignored = 0;
            outcome.encoding =
                LogEncodingOfMark(ReadAt(fd.Get(), 0, std::min<qint64>(size, 3), ignored));
            const qint64 unit = LogUnitSize(outcome.encoding);
            const qint64 body = size - LogMark(outcome.encoding).size();
            if (body >= unit) {
                const QByteArray last = ReadAt(fd.Get(), size - body % unit - unit, unit, ignored);
                const QString lastText = DecodeLogBody(last, outcome.encoding, false);
                endsWithBreak =
                    lastText == QStringLiteral("\r") || lastText == QStringLiteral("\n");
            }
        }
        // Another instance's lines may have come between: a line still begins a line of its own,
        // and no empty line is made.
        if (!endsWithBreak && beginsLine)
            AppendEncoded(bytes, kLogLineBreak, outcome.encoding);
        else if (endsWithBreak && !beginsLine && text.startsWith(kLogLineBreak))
            text = text.sliced(kLogLineBreak.size());
        AppendEncoded(bytes, text, outcome.encoding);

        int error = WriteAll(fd.Get(), bytes);
        if (error == 0)
            error = SyncFile(fd.Get());
        if (error != 0) {
            // Only what this append added goes: the file ends as it ended before.
            (void)TruncateFile(fd.Get(), size);
            outcome.error = error;
            return outcome;
        }
        outcome.sizeBefore = size;
        outcome.identity = held.identity;
        return outcome;
    }
    outcome.error = EAGAIN;
    return outcome;
}

bool EarlierLogEndsNeedChange(const OpenedLogFile& file) {
    try {
        const LogBody body(file.bytes);
        if (!body.EndsOnCharacter())
            return true;
        const qint64 firstEnd = body.PieceEnd(body.Begin(), body.End(), kCheckPiece);
        if (!PieceIsNormal(body, body.Begin(), firstEnd))
            return true;
        const qint64 lastStart = std::max(firstEnd, body.PortionStart(body.End()));
        return lastStart < body.End() && !PieceIsNormal(body, lastStart, body.End());
    } catch (const Error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int RewriteEarlierLogFile(const QString& path, const OpenedLogFile& file,
                          const std::stop_token& stop, const std::stop_token& stopCheck,
                          bool needed) {
    try {
        const LogBody body(file.bytes);
        constexpr qint64 kPiece = kCheckPiece;
        bool normal = !needed && body.EndsOnCharacter();
        for (qint64 from = body.Begin(); normal && from < body.End();) {
            if (stop.stop_requested() || stopCheck.stop_requested())
                return 0;
            const qint64 to = body.PieceEnd(from, body.End(), kPiece);
            normal = PieceIsNormal(body, from, to);
            from = to;
        }
        if (normal)
            return 0;

        // Only a regular file of this user is written anew: through a link the file of another
        // name would change (a shell's start-up file, say), and another user's file would
        // become this user's.
        if (!IsOwnRegularFile(path))
            return EPERM;
        const auto stillTheLoadedFile = [&] {
            FileStatus named;
            if (!IsOwnRegularFile(path) || StatusOfPath(path, named) != 0 ||
                named.identity != file.identity)
                throw Abandoned{};
        };
        const LogEncoding encoding = body.Encoding();
        // The bulk is written while other runs go on appending: the lock is not held.
        const auto produce = [&](const ByteSink& sink) {
            stillTheLoadedFile();
            QByteArray out = LogMark(encoding);
            // A lone last byte of UTF-16 after the mark alone is a character of its own.
            if (body.Begin() == body.End())
                AppendEncoded(out, body.Text(body.Begin(), body.End()), encoding);
            ForEachTextPiece(body, body.Begin(), body.End(), kPiece, [&](QStringView text) {
                if (stop.stop_requested())
                    throw Abandoned{};
                AppendEncoded(out, text, encoding);
                sink(out);
                out.resize(0);
            });
            sink(out);
        };
        // Under the lock, for a moment: the lines appended since, this run's and any other's, as
        // they are. Appends wait for the new file to take the name and then go to it.
        SafeReplaceOptions options;
        options.finish = [&](const ByteSink& sink) {
            stillTheLoadedFile();
            file.bytes->ReadToEnd(file.bytes->Size(), sink);
        };
        options.lockPatience = kRewritePatience;
        return SafeReplace(path, produce, options);
    } catch (const Abandoned&) {
        return 0;
    } catch (const Error&) {
        return EIO;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

} // namespace zumir
