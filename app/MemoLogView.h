#pragma once
// The log view Memo1 as the event log's LogView.
#include "log/EventLog.h"

#include <QObject>

class QPlainTextEdit;

namespace zumir {

// The log text's lines are the memo's paragraphs: the text is the paragraphs joined by CR LF, and
// it ends with a break exactly when the last paragraph is empty.
//
// A text document costs some 200 bytes and a few microseconds per paragraph, so a log of years
// (hundreds of thousands of lines) cannot sit in the memo whole without slowing the start by
// seconds. The memo therefore holds the newest lines; the older ones stay as one plain text in
// front of them and move into the memo a portion at a time as the operator scrolls to its top.
// The log's text is always the older lines followed by the memo's.
class MemoLogView : public QObject, public LogView {
    Q_OBJECT

public:
    // Lines the memo takes from a loaded text at once, and with each scroll to its top.
    static constexpr int kLinesPerPortion = 5000;

    // Sets the memo up as the log's view: read-only, wrapping, vertical scroll bar only.
    explicit MemoLogView(QPlainTextEdit* memo);
    QString Text() const override;
    void SetText(const QString& text) override;
    void Clear() override;
    bool AtLineStart() const override;
    void Append(const QString& text) override;
    void ForEachPiece(const std::function<void(QStringView)>& sink) const override;

    // Lines of the log not yet in the memo (0 when the memo holds it whole).
    bool HasOlderLines() const { return olderSize_ > 0; }
    // Moves the next portion of older lines into the top of the memo, keeping the lines in sight
    // where they are.
    void ShowOlderLines();

private:
    // Leaves the insertion point at the end, with the newest line in sight.
    void ShowEnd();

    QPlainTextEdit* memo_;
    // The older lines are older_[0, olderSize_): whole lines, each with its CR LF. older_ may
    // share the loaded text and reach beyond them.
    QString older_;
    qsizetype olderSize_ = 0;
    bool showingOlder_ = false;
};

} // namespace zumir
