#pragma once
// The event log: the text of the log view, carried across runs in "log.txt".
#include "log/LogCodec.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace zumir {

// The log view (Memo1 in the window). The log is its text and nothing else; every line break in
// it is CR LF.
class LogView {
public:
    virtual ~LogView() = default;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void Clear() = 0;
    // True when the text is empty or ends with a line break.
    virtual bool AtLineStart() const = 0;
    // Inserts at the end of the text, leaving the insertion point after it.
    virtual void Append(const QString& text) = 0;
    // Hands the text to sink in pieces, in order; together they are Text(). Lets a big log be
    // written out without another whole copy of it.
    virtual void ForEachPiece(const std::function<void(QStringView)>& sink) const { sink(Text()); }
};

// A view that keeps the text in memory, for display-free use.
class TextLogView : public LogView {
public:
    QString Text() const override { return text_; }
    void SetText(const QString& text) override { text_ = text; }
    void Clear() override { text_.clear(); }
    bool AtLineStart() const override { return text_.isEmpty() || text_.endsWith(u'\n'); }
    void Append(const QString& text) override { text_ += text; }

private:
    QString text_;
};

// The log of the run: its lines go into the view, and "log.txt" carries them across runs. The
// window owns it, over Memo1.
class EventLog {
public:
    explicit EventLog(LogView& view) : view_(view) {}
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    LogView& View() { return view_; }
    const LogView& View() const { return view_; }

    // The encoding found by the last OpenLog (Ansi when it loaded no file); SaveLog writes in it.
    LogEncoding RememberedLogEncoding() const { return rememberedEncoding_; }

    // Empties the view, loads "log.txt" from the working directory when it exists (remembering
    // its encoding), then adds the separator, the date line and the timed entry line. Throws
    // Error when the file exists but cannot be read.
    void OpenLog();
    // The same with another timed entry line: the command-line tool names its command there.
    void OpenLog(const QString& entryMessage);
    // A timed line: the time text directly followed by the message.
    void LogEvent(const QString& message);
    // A plain line.
    void LogLine(const QString& text);
    // Writes the view's whole text to "log.txt" in the remembered encoding. Throws Error on
    // failure, leaving an earlier file whole: it is never written over in place.
    void SaveLog();

private:
    LogView& view_;
    LogEncoding rememberedEncoding_ = LogEncoding::Ansi;
    // A "log.txt" that existed at start but could not be loaded still holds every earlier run's
    // lines. The save must not replace them with this run's alone: it takes the file's text once
    // it can be read and writes it in front of the view's.
    bool earlierFileUnread_ = false;
    bool earlierTextTaken_ = false;
    QString earlierText_;
};

} // namespace zumir
