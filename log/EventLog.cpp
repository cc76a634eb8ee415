#include "log/EventLog.h"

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

// An earlier file up to this size is checked before the start goes on; a bigger one in the
// background, so that the start does not grow with it.
constexpr qint64 kCheckAtOnceBytes = 4 << 20;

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

EventLog::EventLog(LogView& view, EarlierLogChange change) : view_(view), change_(change) {
    // Lines that could not be written are tried again, also when no further line comes.
    retry_.setInterval(1000);
    retry_.callOnTimeout([this] { WriteUnwritten(); });
}

EventLog::~EventLog() = default; // the check of the earlier file is stopped by its thread's end

void EventLog::OpenLog() {
    OpenLog(QStringLiteral(" Вход в программу"));
}

void EventLog::OpenLog(const QString& entryMessage) {
    if (check_.joinable()) {
        check_.request_stop();
        check_.join();
    }
    view_.Clear();
    rememberedEncoding_ = LogEncoding::Ansi;
    earlier_ = OpenedLogFile();
    earlierUnread_ = false;
    unreadEarlierSize_ = -1;
    earlierChecked_ = false;
    appendBlocked_ = false;
    path_ = LogPath();
    RemoveStaleTemporaries(path_);
    if (LogFileExists(path_)) {
        earlierUnread_ = true; // until its text is in the view
        bool appendable = true;
        try {
            OpenedLogFile file = OpenLogFile(path_);
            LoadedLog loaded = LoadLog(file.bytes);
            view_.Show(std::move(loaded.older), loaded.newest);
            rememberedEncoding_ = loaded.encoding;
            earlier_ = std::move(file);
            appendable = loaded.appendable;
        } catch (const Error&) {
            // The run goes on with its lines in memory: they go after the earlier ones once the
            // file can be had, or into the copy the close makes.
            LogStartLines(entryMessage);
            throw;
        }
        earlierUnread_ = false;
        appendBlocked_ = !appendable;
        CheckEarlierFile();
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
    // A loaded text whose last line had no break keeps ending without one.
    const bool atLineStart = view_.AtLineStart();
    const QString added = atLineStart ? text + kLogLineBreak : kLogLineBreak + text;
    view_.Append(added);
    if (unwritten_.isEmpty())
        unwrittenBeginsLine_ = atLineStart;
    unwritten_ += added;
    WriteUnwritten();
}

void EventLog::SaveLog() {
    // A check that is still reading a big earlier file is left to a later run's start, so that
    // the close does not grow with the file; a new file already being written is finished.
    if (check_.joinable()) {
        checkOnly_.request_stop();
        check_.join();
    }
    if (path_.isEmpty())
        path_ = LogPath(); // never opened: where the working directory is now
    const int error = WriteUnwritten();
    FinishCheck();
    if (error != 0)
        FailLogWrite(error);
}

int EventLog::WriteUnwritten() {
    if (unwritten_.isEmpty() || path_.isEmpty())
        return 0;
    if (appendBlocked_) {
        if (const int error = RewriteEarlierLogFile(path_, earlier_)) {
            retry_.start();
            return error;
        }
        appendBlocked_ = false;
    }
    const AppendOutcome outcome =
        AppendToLogFile(path_, unwritten_, unwrittenBeginsLine_, rememberedEncoding_);
    if (outcome.error != 0) {
        if (!retry_.isActive())
            retry_.start();
        return outcome.error;
    }
    rememberedEncoding_ = outcome.encoding;
    if (earlierUnread_ && unreadEarlierSize_ < 0 && outcome.sizeBefore >= 0) {
        unreadEarlierSize_ = outcome.sizeBefore;
        unreadIdentity_ = outcome.identity;
    }
    unwritten_.clear();
    retry_.stop();
    return 0;
}

void EventLog::CheckEarlierFile() {
    earlierChecked_ = true;
    if (appendBlocked_) {
        // Nothing may be appended before the file is written anew: done now, whatever its size.
        if (RewriteEarlierLogFile(path_, earlier_) == 0)
            appendBlocked_ = false;
        return;
    }
    if (change_ == EarlierLogChange::LaterRun)
        return;
    if (earlier_.bytes->Size() <= kCheckAtOnceBytes) {
        (void)RewriteEarlierLogFile(path_, earlier_);
        return;
    }
    // A file made elsewhere shows in its first lines: its new file is then begun at once, and
    // the close waits for it, so that the change is made in this run.
    const bool needed = EarlierLogEndsNeedChange(earlier_);
    checkOnly_ = std::stop_source();
    check_ = std::jthread([path = path_, file = earlier_, stopCheck = checkOnly_.get_token(),
                           needed](const std::stop_token& stop) {
        (void)RewriteEarlierLogFile(path, file, stop, stopCheck, needed);
    });
}

void EventLog::FinishCheck() {
    if (check_.joinable())
        check_.join();
    // A big one is left to the next run's start, which checks it in the background.
    if (change_ == EarlierLogChange::LaterRun || !earlierUnread_ || earlierChecked_ ||
        unreadEarlierSize_ < 0 || unreadEarlierSize_ > kCheckAtOnceBytes)
        return;
    try {
        const OpenedLogFile file = OpenLogFile(path_, unreadEarlierSize_);
        earlierChecked_ = true;
        if (file.identity == unreadIdentity_)
            (void)RewriteEarlierLogFile(path_, file);
    } catch (const Error&) {
        // Still not readable: the change waits for a later close or a later run.
    }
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
        if (earlierUnread_) {
            // Not in the view: as much of the earlier file as can be read now, before this run's
            // first line in it.
            bool endsWithBreak = true;
            try {
                const OpenedLogFile file = OpenLogFile(path_, unreadEarlierSize_);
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
