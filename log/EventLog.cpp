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
        const UniqueFd fd = OpenWithoutSharing(path, O_RDONLY);
        if (!fd.IsOpen())
            FailOpen(errno);
        bytes = ReadWhole(fd.Get());
    }
    return DecodeLog(std::move(bytes));
}

// The mark, then the earlier text kept for the file and the view's text in the encoding, in
// pieces of about a megabyte.
void WriteLogText(const ByteSink& sink, const LogView& view, LogEncoding encoding) {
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
            sink(buffer);
            buffer.resize(0);
        }
    });
    sink(buffer);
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
    // part-way (disk full) must not lose the log of every earlier run. A pipe or a device behind
    // the name is written into; a log.txt in a folder that takes no new file is written over.
    const int error =
        SafeReplace(QString::fromLatin1(kLogFileName),
                    [&](const ByteSink& sink) { WriteLogText(sink, *view, encoding); },
                    {.writeIntoNonRegular = true, .writeInPlaceWhenFolderRefuses = true});
    if (error != 0)
        FailWrite(error);
}

} // namespace zumir
