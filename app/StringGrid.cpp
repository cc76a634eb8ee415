#include "app/StringGrid.h"

#include "app/CellDelegate.h"
#include "app/CellSelection.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

namespace zumir {
namespace {

constexpr int kPitch = GridHeader::kPitch;
constexpr int kLastDataRow = kTableRows - 1;
constexpr int kWheelStep = 120; // one notch of a common wheel
// The editing option: a typed character, Enter or F2, and a click on the current cell (which
// opens at once: the grid's double click cycles a type and never edits, so there is nothing to
// wait for, as SelectedClicked would).
constexpr QAbstractItemView::EditTriggers kEditingTriggers =
    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The character a key types, as the form library's key press sees it: Ctrl with a letter is the
// control character (Ctrl+V is 22); Alt combinations and keys that type nothing give none.
QChar TypedChar(const QKeyEvent& event) {
    const QString text = event.text();
    // Tab moves the focus and types nothing.
    if (text.isEmpty() || event.key() == Qt::Key_Delete || event.key() == Qt::Key_Tab ||
        event.key() == Qt::Key_Backtab ||
        (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return {};
    const QChar ch = text.front();
    if (!(event.modifiers() & Qt::ControlModifier) || ch.unicode() < 0x20)
        return ch;
    const char16_t upper = ch.toUpper().unicode();
    if (upper >= u'@' && upper <= u'_')
        return QChar(char16_t(upper - u'@'));
    return {};
}

} // namespace

StringGrid::StringGrid(AddressTableModel& model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setHorizontalHeader(new GridHeader(this));
    setModel(&model_);
    QItemSelectionModel* initial = selectionModel();
    selection_ = new CellSelection(
        &model_, [this](const QModelIndex& index) { return Offer(index); }, this);
    setSelectionModel(selection_);
    delete initial;
    delegate_ = new CellDelegate(this, this);
    setItemDelegate(delegate_);
    connect(delegate_, &CellDelegate::EditInputRefused, this, &StringGrid::EditInputRefused);
    connect(delegate_, &CellDelegate::NamePasteRefused, this, &StringGrid::NamePasteRefused);
    connect(delegate_, &CellDelegate::NamePasteShortened, this, &StringGrid::NamePasteShortened);

    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(ScrollPerItem);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setTabKeyNavigation(false);
    setAutoScroll(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setGridStyle(Qt::SolidLine);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kPitch);
    verticalHeader()->setDefaultSectionSize(kPitch);
    horizontalHeader()->viewport()->installEventFilter(this);
    // The model's row 0 is the header.
    setRowHidden(0, true);

    // The scroll range follows the shown rows at once, not when the view next lays itself out.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { updateGeometries(); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometries(); });
    SetColWidths(QList<int>(kTableColumns, 64));
    // The form library's grid starts on column 1 of row 1, unreported.
    selection_->Place(model_.index(1, kTypeColumn));
}

StringGrid::~StringGrid() {
    // An open editor goes with the viewport; no edit ends on the way.
    if (CellEditor* editor = OpenEditor())
        editor->removeEventFilter(this);
}

// ---- shape ----

int StringGrid::HeaderTop() const {
    return horizontalHeader()->geometry().top() - viewport()->geometry().top();
}

int StringGrid::TopRow() const {
    const int row = rowAt(0);
    return row < 0 ? verticalScrollBar()->value() + 1 : row;
}

int StringGrid::VisibleRowCount() const {
    return std::max(1, viewport()->height() / kPitch);
}

// The last row that may become current: rows beyond 512 are shown empty and take part in nothing.
int StringGrid::LastDataRow() const {
    return std::min(RowCount() - 1, kLastDataRow);
}

int StringGrid::ClampRow(int row) const {
    const int last = LastDataRow();
    return last < 1 ? last : std::clamp(row, 1, last);
}

bool StringGrid::IsDataCell(const QModelIndex& index) const {
    return index.isValid() && (model_.flags(index) & Qt::ItemIsSelectable);
}

QRect StringGrid::CellRect(int col, int row) const {
    if (col < 0 || col >= kTableColumns || row < 0 || row >= RowCount())
        return {};
    if (row == 0)
        return QRect(columnViewportPosition(col), HeaderTop(), columnWidth(col) - kLineWidth,
                     kRowHeight);
    // The view's rectangle of the cell, its grid line left out.
    const QRect rect = visualRect(model_.index(row, col));
    if (rect.isEmpty() || rect.top() < 0 || rect.top() >= viewport()->height())
        return {};
    return rect;
}

QModelIndex StringGrid::indexAt(const QPoint& pos) const {
    if (pos.x() < 0 || pos.y() < 0)
        return {};
    return QTableView::indexAt(pos);
}

QPoint StringGrid::CellAt(const QPoint& pos) const {
    if (pos.y() < 0) {
        const int col = pos.x() < 0 ? -1 : columnAt(pos.x());
        if (col >= 0 && pos.y() >= HeaderTop() && pos.y() < HeaderTop() + kPitch)
            return {col, 0};
        return {-1, -1};
    }
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.row() < 1)
        return {-1, -1};
    return {index.column(), index.row()};
}

QColor StringGrid::FaultFillColor() {
    return CellDelegate::FaultFillColor();
}

QColor StringGrid::FaultFrameColor() {
    return CellDelegate::FaultFrameColor();
}

void StringGrid::contextMenuEvent(QContextMenuEvent* event) {
    emit ContextMenuReport(event->globalPos());
    event->accept();
}

bool StringGrid::ShowCell(int col, int row) {
    const QModelIndex index = model_.index(row, col);
    if (!IsDataCell(index))
        return false;
    if (index != currentIndex() && !MoveCurrent(index))
        return false;
    ScrollToRow(row);
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
    return true;
}

void StringGrid::SetColWidths(const QList<int>& widths) {
    for (int c = 0; c < kTableColumns && c < widths.size(); ++c)
        setColumnWidth(c, widths[c] + kLineWidth);
}

void StringGrid::Redraw() {
    viewport()->update();
}

bool StringGrid::EditingOption() const {
    return editTriggers() != NoEditTriggers;
}

void StringGrid::SetEditingOption(bool on) {
    setEditTriggers(on ? kEditingTriggers : NoEditTriggers);
    if (!on)
        FinishEdit();
}

// ---- current cell, marked range ----

int StringGrid::Col() const {
    return currentIndex().column();
}

int StringGrid::Row() const {
    return currentIndex().row();
}

QRect StringGrid::MarkedRange() const {
    const QModelIndex current = currentIndex();
    QRect range;
    if (current.row() >= 1) {
        for (const QItemSelectionRange& part : selection_->selection())
            range |= QRect(QPoint(part.left(), part.top()), QPoint(part.right(), part.bottom()));
    }
    return range.isEmpty() ? QRect(current.column(), current.row(), 1, 1) : range;
}

QModelIndex StringGrid::FarCorner() const {
    const QModelIndex current = currentIndex();
    const QRect range = MarkedRange();
    const int col = current.column() == range.left() ? range.right() : range.left();
    const int row = current.row() == range.top() ? range.bottom() : range.top();
    return model_.index(row, col);
}

bool StringGrid::Offer(const QModelIndex& index) {
    bool canSelect = true;
    emit SelectCellReport(index.column(), index.row(), &canSelect);
    return canSelect;
}

bool StringGrid::MoveCurrent(const QModelIndex& index) {
    // The selection model offers the cell; on the way the view ends an edit of the cell left.
    selection_->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (currentIndex() != index)
        return false;
    ScrollToRow(index.row());
    viewport()->update();
    return true;
}

void StringGrid::MarkTo(const QModelIndex& corner) {
    const QModelIndex current = currentIndex();
    const QModelIndex topLeft = model_.index(std::min(current.row(), corner.row()),
                                             std::min(current.column(), corner.column()));
    const QModelIndex bottomRight = model_.index(std::max(current.row(), corner.row()),
                                                 std::max(current.column(), corner.column()));
    selection_->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
    // Keep the far corner in sight, as a move of the current cell would.
    ScrollToRow(corner.row());
    viewport()->update();
}

void StringGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // An edit in a row that goes ends first, stored like any other.
    if (const CellEditor* editor = OpenEditor(); editor && editor->Index().row() >= start)
        FinishEdit();
    const QModelIndex current = currentIndex();
    if (current.row() >= start) {
        // The current cell follows to the last row left, offered like any move; it must move
        // whatever the answer, as its row goes.
        const QModelIndex last = model_.index(std::min(start - 1, kLastDataRow), current.column());
        Offer(last);
        FinishEdit();
        selection_->Place(last);
        ScrollToRow(last.row());
    } else if (FarCorner().row() >= start) {
        selection_->Place(current);
    }
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void StringGrid::ScrollToRow(int row) {
    if (row < 1)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = TopRow();
    const int page = VisibleRowCount();
    if (row < top)
        bar->setValue(row - 1);
    else if (row >= top + page)
        bar->setValue(row - page);
}

QModelIndex StringGrid::Step(const QModelIndex& from, CursorAction action,
                             Qt::KeyboardModifiers modifiers) const {
    int col = from.column();
    int row = from.row();
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = ClampRow(row - 1);
        break;
    case MoveDown:
    case MoveNext:
        row = ClampRow(row + 1);
        break;
    case MoveLeft:
        col = std::max(int(kTypeColumn), col - 1);
        break;
    case MoveRight:
        col = std::min(kTableColumns - 1, col + 1);
        break;
    case MovePageUp:
        row = ClampRow(row - VisibleRowCount());
        break;
    case MovePageDown:
        row = ClampRow(row + VisibleRowCount());
        break;
    case MoveHome:
        if (ctrl)
            row = ClampRow(1);
        else
            col = kTypeColumn;
        break;
    case MoveEnd:
        if (ctrl)
            row = ClampRow(kTableRows);
        else
            col = kTableColumns - 1;
        break;
    }
    return model_.index(row, col);
}

QModelIndex StringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    return Step(currentIndex(), cursorAction, modifiers);
}

std::optional<QAbstractItemView::CursorAction> StringGrid::CursorActionOf(int key) {
    switch (key) {
    case Qt::Key_Up:
        return MoveUp;
    case Qt::Key_Down:
        return MoveDown;
    case Qt::Key_Left:
        return MoveLeft;
    case Qt::Key_Right:
        return MoveRight;
    case Qt::Key_PageUp:
        return MovePageUp;
    case Qt::Key_PageDown:
        return MovePageDown;
    case Qt::Key_Home:
        return MoveHome;
    case Qt::Key_End:
        return MoveEnd;
    default:
        return std::nullopt;
    }
}

bool StringGrid::Navigate(int key, Qt::KeyboardModifiers modifiers) {
    const std::optional<CursorAction> action = CursorActionOf(key);
    if (!action)
        return false;
    // With Shift the keys carry the range's far corner instead; an open edit ends first.
    const bool marking = modifiers & Qt::ShiftModifier;
    if (marking)
        FinishEdit();
    const QModelIndex to =
        marking ? Step(FarCorner(), *action, modifiers) : moveCursor(*action, modifiers);
    if (*action == MovePageUp || *action == MovePageDown) {
        // The page scrolls with the current cell, as far as it can.
        const int page = VisibleRowCount();
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      (*action == MovePageDown ? page : -page));
    }
    // No data row to go to, or no move: the current cell is brought into sight.
    const bool moves = to.row() >= 1 && (marking || to != currentIndex());
    if (!moves)
        ScrollToRow(Row());
    else if (marking)
        MarkTo(to);
    else
        MoveCurrent(to);
    return true;
}

// ---- mouse ----

void StringGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    dragging_ = false;
    if (!IsDataCell(index)) {
        // Fixed cells and the empty area do nothing; an open editor keeps the keyboard.
        if (CellEditor* editor = OpenEditor())
            editor->setFocus(Qt::MouseFocusReason);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        FinishEdit();
        dragging_ = true;
        MarkTo(index);
        return;
    }
    // While editing is on, a click on the current cell edits it, the cursor where it was clicked.
    if (index == currentIndex() && EditingOption() && (model_.flags(index) & Qt::ItemIsEditable)) {
        if (!OpenEditor())
            edit(index, EditKeyPressed, nullptr);
        if (CellEditor* editor = OpenEditor()) {
            editor->setFocus(Qt::MouseFocusReason);
            editor->setCursorPosition(editor->cursorPositionAt(editor->mapFrom(viewport(), pos)));
        }
        return;
    }
    dragging_ = true;
    // Also a click on the current cell is offered again while editing is off.
    MoveCurrent(index);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging marks a range from the cell pressed, which stays current.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (IsDataCell(index) && index != FarCorner()) {
        FinishEdit();
        MarkTo(index);
    }
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit DblClickReport();
}

void StringGrid::wheelEvent(QWheelEvent* event) {
    // As the form library's grid: each notch moves the current cell one row, not the view.
    wheelRemainder_ += event->angleDelta().y();
    while (std::abs(wheelRemainder_) >= kWheelStep) {
        const int step = wheelRemainder_ > 0 ? -1 : 1;
        wheelRemainder_ += step * kWheelStep;
        const int row = ClampRow(Row() + step);
        if (row >= 1 && row != Row())
            MoveCurrent(model_.index(row, Col()));
    }
    event->accept();
}

// ---- keyboard ----

bool StringGrid::ReportKey(QChar& key) {
    emit KeyPressReport(&key);
    return !key.isNull();
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    if (CellEditor* editor = OpenEditor()) {
        // The keyboard belongs to the open editor. A key the editor left unused comes up here
        // from it and goes no further.
        if (editor->hasFocus()) {
            event->ignore();
            return;
        }
        editor->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(editor, event);
        return;
    }
    if (Navigate(event->key(), event->modifiers()))
        return;
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
        emit DeleteReport();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        edit(currentIndex(), EditKeyPressed, nullptr);
        return;
    }
    QChar key = TypedChar(*event);
    if (key.isNull()) {
        event->ignore();
        return;
    }
    if (!ReportKey(key))
        return;
    if (IsEnter(event->key())) {
        edit(currentIndex(), EditKeyPressed, nullptr);
        return;
    }
    // A character (or a backspace) opens the editor and replaces the text; a space while no
    // editor may open does nothing of the grid's own.
    if (key.unicode() >= 0x20 || key == u'\b') {
        forwardingKey_ = true;
        QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), QString(key));
        edit(currentIndex(), AnyKeyPressed, &typed);
        forwardingKey_ = false;
    }
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    // Past the item view's own handling, which would pick a current cell of its choice.
    QAbstractScrollArea::focusInEvent(event); // NOLINT(bugprone-parent-virtual-call)
    viewport()->update();
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event); // NOLINT(bugprone-parent-virtual-call)
    const CellEditor* editor = OpenEditor();
    if (editor && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason && QApplication::focusWidget() != editor)
        FinishEdit();
    viewport()->update();
}

// ---- editing ----

CellEditor* StringGrid::OpenEditor() const {
    return delegate_->OpenEditor();
}

void StringGrid::SetKeyboardCompanion(QWidget* companion) {
    delegate_->SetKeyboardCompanion(companion);
}

QLineEdit* StringGrid::Editor() const {
    return OpenEditor();
}

void StringGrid::FinishEdit() {
    if (CellEditor* editor = OpenEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void StringGrid::commitData(QWidget* editor) {
    auto* cell = qobject_cast<CellEditor*>(editor);
    if (!cell || !cell->Index().isValid())
        return;
    const QPersistentModelIndex index = cell->Index();
    const QString text = cell->text();
    QTableView::commitData(editor);
    emit SetEditTextReport(index.column(), index.row(), text);
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    auto* cell = qobject_cast<CellEditor*>(editor);
    if (!cell || cell != OpenEditor())
        return;
    const QPersistentModelIndex index = cell->Index();
    const QString before = cell->Before();
    QTableView::closeEditor(editor, hint);
    viewport()->update();
    if (index.isValid())
        emit EditFinished(index.column(), index.row(), before,
                          model_.Text(index.column(), index.row()));
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport()) {
        // The header row is part of the grid: a double click there is the grid's.
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit DblClickReport();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            if (CellEditor* editor = OpenEditor())
                editor->setFocus(Qt::MouseFocusReason);
            return true;
        }
        return false;
    }
    if (CellEditor* editor = OpenEditor(); editor && watched == editor)
        return EditorEvent(*editor, event);
    return QTableView::eventFilter(watched, event);
}

bool StringGrid::EditorEvent(CellEditor& editor, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The editor's own paste, checked for a name.
        if (key->matches(QKeySequence::Paste))
            return false;
        if (QChar ch = TypedChar(*key); !forwardingKey_ && !ch.isNull() && !ReportKey(ch))
            return true;
        if (IsEnter(key->key())) {
            FinishEdit();
            return true;
        }
        // Tab leaves the grid as a whole, never back onto the grid that holds the editor.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            FinishEdit();
            focusNextPrevChild(key->key() == Qt::Key_Tab &&
                               !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (editor.LeavesCell(*key)) {
            Navigate(key->key(), key->modifiers());
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit DblClickReport();
        return false;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A context menu or another window taking the keyboard leaves the editor open; so does
        // a click on the grid itself, which decides by the cell clicked.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            QApplication::focusWidget() != this)
            FinishEdit();
        return false;
    }
    default:
        return false;
    }
}

} // namespace zumir
