#pragma once
// The log view Memo1 as the event log's LogView.
#include "log/EventLog.h"

#include <QObject>

class QPlainTextEdit;
class QTextBlock;

namespace zumir {

// The log text's lines are the memo's paragraphs: the text is the paragraphs joined by CR LF, and
// it ends with a break exactly when the last paragraph is empty. A line longer than
// kParagraphLength is shown as several paragraphs, each but the last marked as going on in the
// next: the text (and the file) keep it whole, and laying it out costs no more than its pieces.
//
// A text document costs some 200 bytes and a few microseconds per paragraph, so a log of years
// (hundreds of thousands of lines) cannot sit in the memo whole without slowing the start by
// seconds. The memo therefore holds the newest lines; the older ones (in the file, or in memory
// for a text set whole) move into the memo a portion at a time as the operator scrolls to its
// top. The log's text is always the older lines followed by the memo's.
class MemoLogView : public QObject, public LogView {
    Q_OBJECT

public:
    // Lines the memo takes from a loaded text at once, and with each scroll to its top.
    static constexpr int kLinesPerPortion = zumir::kLinesPerPortion;
    // Characters of a line that one paragraph shows at most.
    static constexpr int kParagraphLength = 1000;

    // Sets the memo up as the log's view: read-only, wrapping, vertical scroll bar only.
    explicit MemoLogView(QPlainTextEdit* memo);
    void SetText(const QString& text) override;
    bool AtLineStart() const override;
    void Append(const QString& text) override;

    // Moves the next portion of older lines into the top of the memo, keeping the lines in sight
    // where they are. Throws Error when the file cannot be read.
    void ShowOlderLines();

protected:
    void SetHeld(const QString& text) override;
    void ForEachHeldPiece(const std::function<void(QStringView)>& sink) const override;

private:
    // Leaves the insertion point at the end, with the newest line in sight.
    void ShowEnd();

    QPlainTextEdit* memo_;
    bool showingOlder_ = false;
};

} // namespace zumir
