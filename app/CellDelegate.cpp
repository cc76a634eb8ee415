#include "app/CellDelegate.h"

#include "app/GridHeader.h"
#include "model/AddressTableModel.h"
#include "model/NameCharacters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QValidator>
#include <algorithm>
#include <memory>

namespace zumir {
namespace {

constexpr int kFaultFrameWidth = 2;

} // namespace

// Refuses an edit that brings a character a name cannot keep (the editor then beeps, as for an
// 11th character). A text that already held such characters (from a settings file) may still be
// edited: only a change that adds one is refused.
class NameCharacterValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The editor's text as accepted now.
    void Accepted(const QString& text) { allowed_ = CountUnstorableNameCharacters(text); }
    State validate(QString& input, int& /*pos*/) const override {
        return CountUnstorableNameCharacters(input) > allowed_ ? Invalid : Acceptable;
    }

private:
    qsizetype allowed_ = 0;
};

// ---- the editor ----

CellEditor::CellEditor(const QModelIndex& index, QWidget* parent)
    : QLineEdit(parent), index_(index) {
    setFrame(false);
    before_ = index.data(Qt::EditRole).toString();
    if (index.column() == kNameColumn) {
        nameValidator_ = new NameCharacterValidator(this);
        setValidator(nameValidator_);
        connect(this, &QLineEdit::textChanged, this,
                [this](const QString& text) { nameValidator_->Accepted(text); });
    }
    connect(this, &QLineEdit::inputRejected, this, [this] {
        QApplication::beep();
        emit InputRefused();
    });
}

void CellEditor::Show(const QString& text) {
    constexpr int kNoLimit = 32767; // the editor's own default
    const int limit = AddressTableModel::EditLimit(index_.column());
    // The limit first: the editor cuts a text longer than its limit. Set only when it changes:
    // the editor puts its text again then, moving the cursor.
    const int wanted = limit > 0 ? std::max(limit, int(text.size())) : kNoLimit;
    if (maxLength() != wanted)
        setMaxLength(wanted);
    if (nameValidator_)
        nameValidator_->Accepted(text);
    setText(text);
    selectAll();
}

bool CellEditor::LeavesCell(const QKeyEvent& key) const {
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selEnd = hasSelectedText() ? selStart + int(selectedText().size()) : selStart;
    const int length = int(text().size());
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Left:
        return selStart == 0 && (selEnd == 0 || selEnd == length);
    case Qt::Key_Right:
        return (selStart == 0 || selEnd == selStart) && selEnd == length;
    case Qt::Key_Home:
    case Qt::Key_End:
        return key.modifiers() & Qt::ControlModifier;
    default:
        return false;
    }
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        PasteChecked();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CellEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The editor's own menu, its paste going the way the paste keys go.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The toolkit names its items by their text only: "&Paste", translated, then the shortcut.
    const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions()) {
        if (!action->text().startsWith(pasteText))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, &CellEditor::PasteChecked);
    }
    menu->exec(event->globalPos());
    event->accept();
}

void CellEditor::PasteChecked() {
    if (isReadOnly())
        return;
    if (index_.column() != kNameColumn) {
        paste();
        return;
    }
    // A cell copied from a spreadsheet ends in a line break, which is no part of the name.
    QString text = QGuiApplication::clipboard()->text();
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    const int row = index_.row();
    if (const QString refused = FirstUnstorableNameCharacter(text); !refused.isEmpty()) {
        QApplication::beep();
        emit PasteRefused(row, refused);
        return;
    }
    const qsizetype replaced = hasSelectedText() ? selectedText().size() : 0;
    const qsizetype wanted = this->text().size() - replaced + text.size();
    const QPointer<CellEditor> self(this);
    insert(text);
    // The editor cut what went beyond the name's limit (and beeped); the cell has the rest.
    if (self && this->text().size() < wanted)
        emit PasteShortened(row, this->text());
}

// ---- the delegate ----

CellDelegate::CellDelegate(QObject* editorEvents, QObject* parent)
    : QStyledItemDelegate(parent), editorEvents_(editorEvents) {}

QColor CellDelegate::FaultFillColor() {
    // A light red: grey 0.84 against the white of the other cells.
    return QColor(0xFF, 0xC8, 0xC8);
}

QColor CellDelegate::FaultFrameColor() {
    // A dark red: grey 0.27, plain against the fill, the white cells and the highlight.
    return QColor(0xC0, 0x00, 0x00);
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const QRect& rect = option.rect;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QPalette& pal = option.palette;
    if (index.column() == kNumberColumn) {
        GridHeader::PaintFixedCell(*painter, rect, pal, text);
        return;
    }
    const bool faulty = index.data(AddressTableModel::CellFaultRole).toBool();
    const bool edited = open_ && open_->Index() == index;
    QColor textColor = pal.color(QPalette::Text);
    if ((option.state & QStyle::State_Selected) && !edited) {
        // The view or its editor has the keyboard, or the companion that works on the view.
        const QWidget* focus = QApplication::focusWidget();
        const auto holds = [focus](const QWidget* widget) {
            return widget && focus && (focus == widget || widget->isAncestorOf(focus));
        };
        const bool focused = holds(option.widget) || holds(companion_.data());
        const auto group = focused ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(rect, pal.color(group, QPalette::Highlight));
        textColor = pal.color(group, QPalette::HighlightedText);
    } else if (faulty) {
        painter->fillRect(rect, FaultFillColor());
        textColor = Qt::black;
    } else {
        painter->fillRect(rect, pal.color(QPalette::Base));
    }
    // The frame shows on a marked cell too.
    if (faulty) {
        painter->setPen(QPen(FaultFrameColor(), kFaultFrameWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -1, -1));
    }
    painter->setPen(textColor);
    painter->drawText(rect.adjusted(GridHeader::kTextMargin, 0, -GridHeader::kTextMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                    const QModelIndex& index) const {
    auto* editor = new CellEditor(index, parent);
    editor->installEventFilter(editorEvents_);
    // Every change the operator makes is stored at once.
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<CellDelegate*>(this)->commitData(editor); });
    connect(editor, &CellEditor::InputRefused, this, &CellDelegate::EditInputRefused);
    connect(editor, &CellEditor::PasteRefused, this, &CellDelegate::NamePasteRefused);
    connect(editor, &CellEditor::PasteShortened, this, &CellDelegate::NamePasteShortened);
    open_ = editor;
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // When the editor opens, and when another writer writes the cell under it.
    if (auto* cell = qobject_cast<CellEditor*>(editor); cell && !storing_)
        cell->Show(index.data(Qt::EditRole).toString());
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    const auto* cell = qobject_cast<CellEditor*>(editor);
    if (!cell || index.data(Qt::EditRole).toString() == cell->text())
        return;
    storing_ = true;
    model->setData(index, cell->text());
    storing_ = false;
}

void CellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& /*index*/) const {
    editor->setGeometry(
        option.rect.adjusted(0, 0, -GridHeader::kLineWidth, -GridHeader::kLineWidth));
}

void CellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (open_ == editor)
        open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool CellDelegate::eventFilter(QObject* /*watched*/, QEvent* /*event*/) {
    return false;
}

} // namespace zumir
