#include "log/EventLog.h"

#include "model/PrintableText.h"
#include "platform/FileAccess.h"
#include "platform/Regional.h"
#include "platform/SafeReplace.h"
#include "platform/WriteAll.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <cerrno>
#include <utility>

namespace zumir {
namespace {

// "log.txt" in the working directory, as a path that stays where it is when the working
// directory moves.
QString LogPath() {
    const QString folder = QDir::currentPath();
    return folder.isEmpty() ? QStringLiteral("log.txt") : folder + QStringLiteral("/log.txt");
}

// "log.txt" counts when it is a regular file, directly or behind symbolic links.
bool LogFileExists(const QString& path) {
    FileStatus info;
    return StatusOfPath(path, info) == 0 && info.regular;
}

// Encodes pieces of text into a file, a megabyte at a time.
class EncodedWriter {
public:
    EncodedWriter(int fd, LogEncoding encoding) : fd_(fd), encoding_(encoding) {
        buffer_ = LogMark(encoding);
    }
    void Add(QStringView piece) {
        AppendEncoded(buffer_, piece, encoding_);
        if (buffer_.size() >= (1 << 20))
            Flush();
    }
    // Returns 0 or the errno value of the first failed write.
    int Finish() {
        Flush();
        if (error_ == 0)
            error_ = SyncFile(fd_);
        return error_;
    }

private:
    void Flush() {
        if (error_ == 0)
            error_ = WriteAll(fd_, buffer_);
        buffer_.resize(0);
    }

    int fd_;
    LogEncoding encoding_;
    QByteArray buffer_;
    int error_ = 0;
};

} // namespace

QString LogView::Text() const {
    QString text;
    ForEachPiece([&](QStringView piece) { text.append(piece); });
    return text;
}

void LogView::ForEachPiece(const std::function<void(QStringView)>& sink) const {
    if (older_)
        older_->ForEachPiece(sink);
    ForEachHeldPiece(sink);
}

void LogView::Show(std::unique_ptr<OlderLogText> older, const QString& newest) {
    older_ = std::move(older);
    SetHeld(newest);
}

EventLog::EventLog(LogView& view, EarlierLogChange change) : view_(view), earlier_(change) {
    // Lines that could not be written are tried again, also when no further line comes.
    retry_.setInterval(1000);
    retry_.callOnTimeout([this] { WriteUnwritten(); });
}

EventLog::~EventLog() = default; // the check of the earlier file is stopped with it

void EventLog::OpenLog() {
    OpenLog(QStringLiteral(" Вход в программу"));
}

void EventLog::OpenLog(const QString& entryMessage) {
    earlier_.Reset();
    view_.Clear();
    rememberedEncoding_ = LogEncoding::Ansi;
    path_ = LogPath();
    RemoveStaleTemporaries(path_);
    if (LogFileExists(path_)) {
        try {
            OpenedLogFile file = OpenLogFile(path_);
            LoadedLog loaded = LoadLog(file.bytes);
            view_.Show(std::move(loaded.older), loaded.newest);
            rememberedEncoding_ = loaded.encoding;
            earlier_.Loaded(path_, std::move(file), loaded.appendable);
        } catch (const Error&) {
            // The run goes on with its lines in memory: they go after the earlier ones once the
            // file can be had, or into the copy the close makes.
            earlier_.Unreadable(path_);
            LogStartLines(entryMessage);
            throw;
        }
    }
    LogStartLines(entryMessage);
}

void EventLog::LogStartLines(const QString& entryMessage) {
    LogLine(QStringLiteral("------------"));
    LogLine(DateText());
    LogEvent(entryMessage);
}

void EventLog::LogEvent(const QString& message) {
    LogLine(TimeText() + message);
}

void EventLog::LogLine(const QString& text) {
    // One line, whatever its texts from outside hold: a break or a control code in a file's name
    // is shown escaped, and never starts a line of its own.
    const QString line = Printable(text);
    // A loaded text whose last line had no break keeps ending without one.
    const bool atLineStart = view_.AtLineStart();
    const QString added = atLineStart ? line + kLogLineBreak : kLogLineBreak + line;
    view_.Append(added);
    if (unwritten_.isEmpty())
        unwrittenBeginsLine_ = atLineStart;
    unwritten_ += added;
    WriteUnwritten();
}

void EventLog::SaveLog() {
    earlier_.StopReading();
    if (path_.isEmpty())
        path_ = LogPath(); // never opened: where the working directory is now
    const int error = WriteUnwritten();
    earlier_.Finish();
    if (error != 0)
        FailLogWrite(error);
}

int EventLog::WriteUnwritten() {
    if (unwritten_.isEmpty() || path_.isEmpty())
        return 0;
    if (const int error = earlier_.MakeAppendable()) {
        retry_.start();
        writeError_ = error;
        return error;
    }
    const AppendOutcome outcome =
        AppendToLogFile(path_, unwritten_, unwrittenBeginsLine_, rememberedEncoding_);
    if (outcome.error != 0) {
        if (!retry_.isActive())
            retry_.start();
        writeError_ = outcome.error;
        return outcome.error;
    }
    writeError_ = 0;
    rememberedEncoding_ = outcome.encoding;
    earlier_.Appended(outcome);
    unwritten_.clear();
    retry_.stop();
    return 0;
}

QString EventLog::SaveCopy(const QString& folder, const QString& namePrefix) {
    if (!QDir().mkpath(folder)) {
        const int error = MakeFolder(folder);
        throw FileError("Не удаётся создать папку", folder, error != 0 ? error : EIO);
    }

    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    Outcome<NewFile> created = CreateNewFile([&](int copy) {
        return QStringLiteral("%1/%2%3%4.txt")
            .arg(folder, namePrefix, stamp, copy > 1 ? QStringLiteral("-%1").arg(copy) : QString());
    });
    if (!created)
        throw FileError("Не удаётся записать файл", created.Fault().path, created.Error());
    UniqueFd& fd = created->fd;
    const QString& name = created->path;

    EncodedWriter writer(fd.Get(), rememberedEncoding_);
    try {
        if (earlier_.TextUnread()) {
            // Not in the view: as much of the earlier file as can be read now, before this run's
            // first line in it.
            bool endsWithBreak = true;
            try {
                const OpenedLogFile file = OpenLogFile(path_, earlier_.UnreadSize());
                const LogBody body(file.bytes);
                ForEachTextPiece(body, body.Begin(), body.End(), 1 << 20, [&](QStringView piece) {
                    writer.Add(piece);
                    if (!piece.isEmpty())
                        endsWithBreak = piece.endsWith(u'\n');
                });
            } catch (const Error&) {
            }
            if (!endsWithBreak)
                writer.Add(kLogLineBreak);
        }
        view_.ForEachPiece([&](QStringView piece) { writer.Add(piece); });
    } catch (...) {
        fd.Reset();
        RemoveFile(name);
        throw;
    }
    int error = writer.Finish();
    if (const int closed = CloseFile(fd); error == 0)
        error = closed;
    if (error != 0) {
        fd.Reset();
        RemoveFile(name);
        throw FileError("Не удаётся записать файл", name, error);
    }
    return name;
}

} // namespace zumir
