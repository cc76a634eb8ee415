#include "app/MemoLogView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace zumir {
namespace {

// Where the last `lines` lines of text[0, end) begin: 0, or just after a line break.
qsizetype StartOfLastLines(QStringView text, qsizetype end, int lines) {
    int breaks = 0;
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (text[i] == u'\n' && ++breaks > lines)
            return i + 1;
    }
    return 0;
}

} // namespace

MemoLogView::MemoLogView(QPlainTextEdit* memo) : memo_(memo) {
    // The operator can select and copy the log, with the mouse or the keyboard, but not change it.
    memo_->setReadOnly(true);
    memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Vertical scroll bar only; long lines wrap on the screen, the text keeps them whole.
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // An undo history would only hold a second copy of the log.
    memo_->document()->setUndoRedoEnabled(false);
    // The memo moves its scroll bar without telling when it follows the cursor (Ctrl+Home), but
    // every scroll asks for a repaint. Queued: the memo is still at work when it tells.
    const auto reachedTop = [this] {
        if (HasOlderLines() && memo_->verticalScrollBar()->value() == 0)
            ShowOlderLines();
    };
    connect(memo_, &QPlainTextEdit::updateRequest, this, reachedTop, Qt::QueuedConnection);
    connect(memo_->verticalScrollBar(), &QScrollBar::valueChanged, this, reachedTop,
            Qt::QueuedConnection);
}

QString MemoLogView::Text() const {
    QString text;
    text.reserve(olderSize_ + memo_->document()->characterCount() +
                 memo_->document()->blockCount());
    ForEachPiece([&](QStringView piece) { text.append(piece); });
    return text;
}

void MemoLogView::ForEachPiece(const std::function<void(QStringView)>& sink) const {
    constexpr qsizetype kPieceSize = 64 * 1024;
    for (qsizetype at = 0; at < olderSize_;) {
        qsizetype size = qMin(kPieceSize, olderSize_ - at);
        // The pieces are encoded one by one: a character of two units stays in one piece.
        if (at + size < olderSize_ && older_[at + size - 1].isHighSurrogate())
            --size;
        sink(QStringView(older_).mid(at, size));
        at += size;
    }
    // Paragraphs are gathered into pieces: one call per line would cost more than the copying.
    QString piece;
    piece.reserve(kPieceSize + 256);
    for (QTextBlock block = memo_->document()->firstBlock(); block.isValid();) {
        piece.append(block.text());
        block = block.next();
        if (block.isValid())
            piece.append(u"\r\n");
        if (piece.size() >= kPieceSize) {
            sink(piece);
            piece.resize(0);
        }
    }
    if (!piece.isEmpty())
        sink(piece);
}

void MemoLogView::SetText(const QString& text) {
    const qsizetype split = StartOfLastLines(text, text.size(), kLinesPerPortion);
    older_ = split > 0 ? text : QString(); // shared, not copied
    olderSize_ = split;
    memo_->setPlainText(split > 0 ? QStringView(text).mid(split).toString() : text);
    ShowEnd();
}

void MemoLogView::Clear() {
    older_.clear();
    olderSize_ = 0;
    memo_->clear();
}

bool MemoLogView::AtLineStart() const {
    // The older lines all end with a break, so the memo's last paragraph decides. Its length
    // counts its closing separator: 1 means it holds no text.
    return memo_->document()->lastBlock().length() == 1;
}

void MemoLogView::Append(const QString& text) {
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    ShowEnd();
}

void MemoLogView::ShowOlderLines() {
    if (olderSize_ == 0 || showingOlder_)
        return;
    showingOlder_ = true;
    const qsizetype split = StartOfLastLines(older_, olderSize_, kLinesPerPortion);
    const int blocksBefore = memo_->document()->blockCount();
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::Start);
    // Ends with a break, so it becomes whole paragraphs in front of the first one.
    cursor.insertText(QStringView(older_).mid(split, olderSize_ - split).toString());
    olderSize_ = split;
    if (olderSize_ == 0)
        older_.clear();
    // The line that was at the top stays at the top.
    const int added = memo_->document()->blockCount() - blocksBefore;
    memo_->verticalScrollBar()->setValue(
        memo_->document()->findBlockByNumber(added).firstLineNumber());
    showingOlder_ = false;
}

void MemoLogView::ShowEnd() {
    memo_->moveCursor(QTextCursor::End);
}

} // namespace zumir
