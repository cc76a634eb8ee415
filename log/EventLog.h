#pragma once
// The event log: the text of the log view, carried across runs in "log.txt".
#include "log/EarlierLogFile.h"
#include "log/LogCodec.h"
#include "log/LogFile.h"
#include "log/LogText.h"

#include <QString>
#include <QStringView>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

namespace zumir {

// The log view (Memo1 in the window). The log is its text and nothing else; every line break in
// it is CR LF. A view need not hold the whole text: the earlier log's older part stays in the
// file until the view takes it, a portion at a time.
class LogView {
public:
    virtual ~LogView() = default;

    // The whole text: the older text the view does not hold, then its own.
    QString Text() const;
    // Hands the whole text to sink in pieces, in order, never splitting a character of two
    // units. Lets a big log be written out without another whole copy of it. Throws Error when
    // the older text cannot be read.
    void ForEachPiece(const std::function<void(QStringView)>& sink) const;

    // Shows the text alone.
    virtual void SetText(const QString& text) { Show(nullptr, text); }
    // Shows `newest`, with `older` (which may be null) in front of it.
    void Show(std::unique_ptr<OlderLogText> older, const QString& newest);
    void Clear() { Show(nullptr, QString()); }
    // True when the text is empty or ends with a line break.
    virtual bool AtLineStart() const = 0;
    // Inserts at the end of the text, leaving the insertion point after it.
    virtual void Append(const QString& text) = 0;
    // Whether some of the text is not yet held by the view.
    bool HasOlderLines() const { return older_ && !older_->Empty(); }

protected:
    // The text the view holds itself.
    virtual void SetHeld(const QString& text) = 0;
    virtual void ForEachHeldPiece(const std::function<void(QStringView)>& sink) const = 0;
    OlderLogText* Older() const { return older_.get(); }

private:
    std::unique_ptr<OlderLogText> older_;
};

// A view that keeps its text in memory, for display-free use.
class TextLogView : public LogView {
public:
    bool AtLineStart() const override { return text_.isEmpty() || text_.endsWith(u'\n'); }
    void Append(const QString& text) override { text_ += text; }

protected:
    void SetHeld(const QString& text) override { text_ = text; }
    void ForEachHeldPiece(const std::function<void(QStringView)>& sink) const override {
        sink(text_);
    }

private:
    QString text_;
};

// The log of the run: its lines go into the view and, each as it is logged, to the end of
// "log.txt", so that a run that is killed keeps every line it logged. The window owns it, over
// Memo1.
class EventLog {
public:
    explicit EventLog(LogView& view, EarlierLogChange change = EarlierLogChange::ThisRun);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    LogView& View() { return view_; }
    const LogView& View() const { return view_; }

    // The encoding found by the last OpenLog (Ansi when it loaded no file), or the one of the
    // file the lines went to since; lines are written in it.
    LogEncoding RememberedLogEncoding() const { return rememberedEncoding_; }

    // Binds the log to "log.txt" in the working directory, removes temporary files that runs
    // killed while saving left beside it, empties the view and shows the newest lines of the file
    // when it exists (remembering its encoding), then adds the separator, the date line and the
    // timed entry line. When the file exists but cannot be read (held by another program for
    // longer than a second, no rights), the start lines are still logged, kept in memory until
    // the file can be had, and then Error is thrown: lines logged afterwards go after the
    // earlier lines too.
    void OpenLog();
    // The same with another timed entry line: the command-line tool names its command there.
    void OpenLog(const QString& entryMessage);
    // A timed line: the time text directly followed by the message.
    void LogEvent(const QString& message);
    // A plain line. Its characters that could break it or steer what shows it are written
    // escaped (Printable), so that it stays one line. It is appended to the file at once; when it
    // cannot be, it is kept with the other lines not yet written and tried again.
    void LogLine(const QString& text);
    // Makes sure that every line is in the file, and that the earlier file's one change (its
    // breaks made CR LF) is done where it has been found to be needed; a big earlier file that
    // the background check has not read to its end by now is checked again at the next start.
    // Throws Error when lines cannot be written; they are kept for a later try, and the file as
    // it was.
    void SaveLog();
    // Writes the whole log text (the earlier lines as far as they can be read, and this run's) in
    // the remembered encoding to a new file in folder (made when missing), named namePrefix and
    // the date and time. Returns its path. Throws Error.
    QString SaveCopy(const QString& folder, const QString& namePrefix = QStringLiteral("log_"));

    // Lines logged that are not yet in the file.
    bool HasUnwrittenLines() const { return !unwritten_.isEmpty(); }
    // The errno value that kept them out at the last try (a folder of that name, a full disk, a
    // folder that takes no file), 0 when every line is in the file.
    int UnwrittenError() const { return unwritten_.isEmpty() ? 0 : writeError_; }
    // The file the lines go to ("log.txt" where OpenLog found the working directory); empty
    // before it.
    const QString& FilePath() const { return path_; }

private:
    void LogStartLines(const QString& entryMessage);
    // Appends the lines not yet written; returns 0 or the errno value that stopped them.
    int WriteUnwritten();
    LogView& view_;
    LogEncoding rememberedEncoding_ = LogEncoding::Ansi;
    // "log.txt" in the working directory of OpenLog; empty before it.
    QString path_;
    // Lines logged but not yet in the file, as the view took them.
    QString unwritten_;
    bool unwrittenBeginsLine_ = true;
    int writeError_ = 0;
    // The file as it was before this run, and its one change.
    EarlierLogFile earlier_;
    QTimer retry_;
};

} // namespace zumir
