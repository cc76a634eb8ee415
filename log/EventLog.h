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

// The encoding found by the last OpenLog (Ansi when it loaded no file); SaveLog writes in it.
LogEncoding RememberedLogEncoding();

// The view the log functions write to. The window binds Memo1 at creation.
void BindLogView(LogView* view);
LogView* BoundLogView();

// Empties the view, loads "log.txt" from the working directory when it exists (remembering its
// encoding), then adds the separator, the date line and the timed entry line. Throws Error when
// the file exists but cannot be read.
void OpenLog();
// A timed line: the time text directly followed by the message.
void LogEvent(const QString& message);
// A plain line.
void LogLine(const QString& text);
// Writes the view's whole text to "log.txt" in the remembered encoding. Throws Error on failure,
// leaving an earlier file whole (where the folder refuses a new file beside it, the file is
// written over in place instead).
void SaveLog();

} // namespace zumir
