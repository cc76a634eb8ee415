#include "app/MemoLogView.h"

#include "app/HandlerGuard.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace zumir {
namespace {

// The state of a paragraph whose line goes on in the next one.
constexpr int kGoesOn = 1;

bool GoesOn(const QTextBlock& block) {
    return block.userState() == kGoesOn;
}

// The length of the next paragraph's share of a line: at most `room` characters, a character of
// two units kept whole.
qsizetype ShareOf(QStringView rest, qsizetype room) {
    if (rest.size() <= room)
        return rest.size();
    if (room > 0 && rest[room - 1].isHighSurrogate() && rest[room].isLowSurrogate())
        --room;
    return room;
}

// A text with CR LF breaks as paragraphs: the texts joined by '\n' for the document, and the
// numbers (from 0) of the paragraphs that go on in the next.
struct Paragraphs {
    QString plain;
    std::vector<int> goingOn;
    int count = 1;
};

Paragraphs Split(QStringView text, int length) {
    Paragraphs out;
    out.plain.reserve(text.size() + text.size() / length + 1);
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = text.indexOf(kLogLineBreak, at);
        QStringView line = text.mid(at, (end < 0 ? text.size() : end) - at);
        for (;;) {
            const qsizetype share = ShareOf(line, length);
            out.plain.append(line.left(share));
            line = line.mid(share);
            if (line.isEmpty())
                break;
            out.goingOn.push_back(out.count - 1);
            out.plain.append(u'\n');
            ++out.count;
        }
        if (end < 0)
            return out;
        out.plain.append(u'\n');
        ++out.count;
        at = end + kLogLineBreak.size();
    }
}

// Ends the cursor's paragraph, which goes on in the new one or not.
void NewParagraph(QTextCursor& cursor, bool goesOn) {
    cursor.insertBlock();
    cursor.block().previous().setUserState(goesOn ? kGoesOn : -1);
    cursor.block().setUserState(-1);
}

void MarkGoingOn(QTextDocument* document, int first, const Paragraphs& paragraphs) {
    QTextBlock block = document->findBlockByNumber(first);
    size_t next = 0;
    for (int i = 0; i < paragraphs.count && block.isValid(); ++i, block = block.next()) {
        const bool goesOn = next < paragraphs.goingOn.size() && paragraphs.goingOn[next] == i;
        if (goesOn)
            ++next;
        block.setUserState(goesOn ? kGoesOn : -1);
    }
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
            RunHandler(memo_->window(), [this] { ShowOlderLines(); });
    };
    connect(memo_, &QPlainTextEdit::updateRequest, this, reachedTop, Qt::QueuedConnection);
    connect(memo_->verticalScrollBar(), &QScrollBar::valueChanged, this, reachedTop,
            Qt::QueuedConnection);
}

void MemoLogView::SetText(const QString& text) {
    const qsizetype split = MemoryOlderText::PortionStart(text, text.size());
    if (split == 0)
        Show(nullptr, text);
    else
        Show(std::make_unique<MemoryOlderText>(text, split), text.mid(split));
}

void MemoLogView::SetHeld(const QString& text) {
    const Paragraphs paragraphs = Split(text, kParagraphLength);
    memo_->setPlainText(paragraphs.plain);
    MarkGoingOn(memo_->document(), 0, paragraphs);
    ShowEnd();
}

void MemoLogView::ForEachHeldPiece(const std::function<void(QStringView)>& sink) const {
    // Paragraphs are gathered into pieces: one call per line would cost more than the copying.
    constexpr qsizetype kPieceSize = qsizetype{64} * 1024;
    QString piece;
    piece.reserve(kPieceSize + kParagraphLength + 2);
    for (QTextBlock block = memo_->document()->firstBlock(); block.isValid();) {
        piece.append(block.text());
        const bool goesOn = GoesOn(block);
        block = block.next();
        if (block.isValid() && !goesOn)
            piece.append(kLogLineBreak);
        if (piece.size() >= kPieceSize) {
            sink(piece);
            piece.resize(0);
        }
    }
    if (!piece.isEmpty())
        sink(piece);
}

bool MemoLogView::AtLineStart() const {
    // The older lines end before the memo's; its last paragraph decides. Its length counts its
    // closing separator: 1 means it holds no text (a paragraph that goes on is never followed
    // by an empty one).
    return memo_->document()->lastBlock().length() == 1;
}

void MemoLogView::Append(const QString& text) {
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    qsizetype filled = cursor.block().length() - 1;
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = text.indexOf(kLogLineBreak, at);
        QStringView line = QStringView(text).mid(at, (end < 0 ? text.size() : end) - at);
        while (!line.isEmpty()) {
            qsizetype share = ShareOf(line, kParagraphLength - filled);
            if (share == 0) {
                // The paragraph is full: the line goes on in a new one.
                NewParagraph(cursor, true);
                filled = 0;
                share = ShareOf(line, kParagraphLength);
            }
            cursor.insertText(line.left(share).toString());
            filled += share;
            line = line.mid(share);
        }
        if (end < 0)
            break;
        NewParagraph(cursor, false);
        filled = 0;
        at = end + kLogLineBreak.size();
    }
    ShowEnd();
}

void MemoLogView::ShowOlderLines() {
    if (!HasOlderLines() || showingOlder_)
        return;
    showingOlder_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{showingOlder_};
    const QString portion = Older()->TakeNewest();
    // A portion that ends inside a line: its last paragraph goes on in the memo's first.
    const bool endsWithBreak = portion.endsWith(kLogLineBreak);
    Paragraphs paragraphs = Split(
        QStringView(portion).chopped(endsWithBreak ? kLogLineBreak.size() : 0), kParagraphLength);
    if (!endsWithBreak)
        paragraphs.goingOn.push_back(paragraphs.count - 1);

    QTextDocument* document = memo_->document();
    const int firstState = document->firstBlock().userState();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(paragraphs.plain + u'\n');
    MarkGoingOn(document, 0, paragraphs);
    document->findBlockByNumber(paragraphs.count).setUserState(firstState);
    // The line that was at the top stays at the top.
    memo_->verticalScrollBar()->setValue(
        document->findBlockByNumber(paragraphs.count).firstLineNumber());
}

void MemoLogView::ShowEnd() {
    memo_->moveCursor(QTextCursor::End);
}

} // namespace zumir
