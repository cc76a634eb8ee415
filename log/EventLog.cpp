#include "log/EventLog.h"

#include "platform/Error.h"
#include "platform/ExclusiveFile.h"
#include "platform/Regional.h"
#include "platform/SafeReplace.h"
#include "platform/SystemErrorText.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zumir {
namespace {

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
        const UniqueFd fd = OpenWithoutSharing(path, O_RDONLY);
        if (!fd.IsOpen())
            FailOpen(errno);
        bytes = ReadWhole(fd.Get());
    }
    return DecodeLog(std::move(bytes));
}

// The mark, then the earlier text (empty when there is none to keep) and the view's text in the
// encoding, in pieces of about a megabyte.
void WriteLogText(const ByteSink& sink, const QString& earlierText, const LogView& view,
                  LogEncoding encoding) {
    QByteArray buffer = LogMark(encoding);
    constexpr qsizetype kFlushAt = 1 << 20;
    buffer.reserve(kFlushAt + 128 * 1024);
    if (!earlierText.isEmpty()) {
        AppendEncoded(buffer, earlierText, encoding);
        // The view's first line begins on a line of its own.
        if (!earlierText.endsWith(u'\n'))
            AppendEncoded(buffer, kLogLineBreak, encoding);
    }
    view.ForEachPiece([&](QStringView piece) {
        AppendEncoded(buffer, piece, encoding);
        if (buffer.size() >= kFlushAt) {
            sink(buffer);
            buffer.resize(0);
        }
    });
    sink(buffer);
}

} // namespace

void EventLog::OpenLog() {
    OpenLog(QStringLiteral(" Вход в программу"));
}

void EventLog::OpenLog(const QString& entryMessage) {
    view_.Clear();
    rememberedEncoding_ = LogEncoding::Ansi;
    earlierFileUnread_ = false;
    earlierTextTaken_ = false;
    earlierText_.clear();
    if (LogFileExists()) {
        earlierFileUnread_ = true; // until the text is in the view
        DecodedLog loaded = ReadLogFile(kLogFileName);
        view_.SetText(std::exchange(loaded.text, QString())); // the view keeps the only copy
        rememberedEncoding_ = loaded.encoding;
        earlierFileUnread_ = false;
    }
    LogLine(QStringLiteral("------------"));
    LogLine(DateText());
    LogEvent(entryMessage);
}

void EventLog::LogEvent(const QString& message) {
    LogLine(TimeText() + message);
}

void EventLog::LogLine(const QString& text) {
    // A loaded text whose last line had no break keeps ending without one.
    view_.Append(view_.AtLineStart() ? text + kLogLineBreak : kLogLineBreak + text);
}

void EventLog::SaveLog() {
    if (earlierFileUnread_ && !earlierTextTaken_ && LogFileExists()) {
        // Read now, or the save fails like the load did: the earlier lines are never dropped.
        DecodedLog earlier = ReadLogFile(kLogFileName);
        earlierText_ = std::move(earlier.text);
        rememberedEncoding_ = earlier.encoding;
        earlierTextTaken_ = true;
    }
    const LogEncoding encoding = rememberedEncoding_;

    // The earlier file is replaced only once the new one is written whole: a write that fails
    // part-way (disk full) must not lose the log of every earlier run, so a folder that takes no
    // new file fails the save. A pipe or a device behind the name is written into.
    const int error = SafeReplace(
        QString::fromLatin1(kLogFileName),
        [&](const ByteSink& sink) { WriteLogText(sink, earlierText_, view_, encoding); },
        {.writeIntoNonRegular = true});
    if (error != 0)
        FailWrite(error);
}

} // namespace zumir
