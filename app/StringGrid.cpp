#include "app/StringGrid.h"

#include "model/NameCharacters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace zumir {
namespace {

constexpr int kPitch = StringGrid::kRowHeight + StringGrid::kLineWidth;
constexpr int kLastDataRow = kTableRows - 1;
constexpr int kTextMargin = 2;
constexpr int kWheelStep = 120; // one notch of a common wheel
constexpr int kFaultFrameWidth = 2;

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

// A fixed cell (the header row, the number column): raised, in the button colour.
void PaintFixedCell(QPainter& painter, const QRect& rect, const QPalette& pal,
                    const QString& text) {
    painter.fillRect(rect, pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// The header row: the model's row 0, drawn as the grid's fixed cells with the line below.
class HeaderRow : public QHeaderView {
public:
    explicit HeaderRow(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), kPitch}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const QRect cell(rect.left(), rect.top(), rect.width() - StringGrid::kLineWidth,
                         StringGrid::kRowHeight);
        PaintFixedCell(*painter, cell, palette(),
                       model()->headerData(logicalIndex, Qt::Horizontal).toString());
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.left(), cell.bottom() + 1, rect.right(), cell.bottom() + 1);
        painter->drawLine(cell.right() + 1, rect.top(), cell.right() + 1, rect.bottom());
    }
};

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

// Paints the cells (the fault mark from the model's roles) and lends the view the grid's one
// editor, set up for the column: the name's limit and its characters. The editor's keys and focus
// go to the grid's rules, not the view's defaults.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(StringGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect& rect = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QPalette& pal = option.palette;
        if (index.column() == kNumberColumn) {
            PaintFixedCell(*painter, rect, pal, text);
            return;
        }
        const bool faulty = index.data(AddressTableModel::CellFaultRole).toBool();
        const bool edited =
            grid_.editorOpen_ && index.column() == grid_.editCol_ && index.row() == grid_.editRow_;
        QColor textColor = pal.color(QPalette::Text);
        if ((option.state & QStyle::State_Selected) && !edited) {
            const bool focused = grid_.hasFocus() || grid_.editor_->hasFocus();
            const auto group = focused ? QPalette::Active : QPalette::Inactive;
            painter->fillRect(rect, pal.color(group, QPalette::Highlight));
            textColor = pal.color(group, QPalette::HighlightedText);
        } else if (faulty) {
            painter->fillRect(rect, StringGrid::FaultFillColor());
            textColor = Qt::black;
        } else {
            painter->fillRect(rect, pal.color(QPalette::Base));
        }
        // The frame shows on a marked cell too.
        if (faulty) {
            painter->setPen(QPen(StringGrid::FaultFrameColor(), kFaultFrameWidth));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(1, 1, -1, -1));
        }
        painter->setPen(textColor);
        painter->drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                          const QModelIndex& /*index*/) const override {
        if (grid_.editor_->parentWidget() != parent)
            grid_.editor_->setParent(parent);
        return grid_.editor_;
    }
    void setEditorData(QWidget* /*editor*/, const QModelIndex& /*index*/) const override {
        grid_.EditedCellWritten();
    }
    // The grid stores every change as it is made.
    void setModelData(QWidget* /*editor*/, QAbstractItemModel* /*model*/,
                      const QModelIndex& /*index*/) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& /*index*/) const override {
        editor->setGeometry(
            option.rect.adjusted(0, 0, -StringGrid::kLineWidth, -StringGrid::kLineWidth));
    }
    // The one editor stays for the next edit.
    void destroyEditor(QWidget* editor, const QModelIndex& /*index*/) const override {
        editor->hide();
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        return grid_.EditorEvent(event);
    }

private:
    StringGrid& grid_;
};

StringGrid::StringGrid(AddressTableModel& model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setHorizontalHeader(new HeaderRow(this));
    setModel(&model_);
    setItemDelegate(new CellDelegate(*this));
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
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->viewport()->installEventFilter(this);
    // The model's row 0 is the header.
    setRowHidden(0, true);

    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    nameValidator_ = new NameCharacterValidator(editor_);
    connect(editor_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (editor_->validator() == nameValidator_)
            nameValidator_->Accepted(text);
    });
    connect(editor_, &QLineEdit::textEdited, this, &StringGrid::OnEditorEdited);
    connect(editor_, &QLineEdit::inputRejected, this, [this] {
        QApplication::beep();
        emit EditInputRefused();
    });

    connect(&model_, &QAbstractItemModel::rowsInserted, this, &StringGrid::OnShownRowsChanged);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &StringGrid::OnShownRowsChanged);
    SetColWidths(QList<int>(kTableColumns, 64));
    ShowSelection();
}

StringGrid::~StringGrid() {
    // The editor goes with the viewport, before the delegate: no edit ends on the way.
    editorOpen_ = false;
    editor_->removeEventFilter(itemDelegate());
    editor_->removeEventFilter(this);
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

bool StringGrid::IsDataCell(int col, int row) const {
    return model_.flags(model_.index(row, col)) & Qt::ItemIsSelectable;
}

bool StringGrid::CanEdit(int col, int row) const {
    return editing_ && (model_.flags(model_.index(row, col)) & Qt::ItemIsEditable);
}

QString StringGrid::CellText(int col, int row) const {
    return model_.Text(col, row);
}

QRect StringGrid::CellRect(int col, int row) const {
    if (col < 0 || col >= kTableColumns || row < 0 || row >= RowCount())
        return {};
    const int left = columnViewportPosition(col);
    const int width = columnWidth(col) - kLineWidth;
    if (row == 0)
        return QRect(left, HeaderTop(), width, kRowHeight);
    const int top = rowViewportPosition(row);
    if (isRowHidden(row) || top < 0 || top >= viewport()->height())
        return {};
    return QRect(left, top, width, kRowHeight);
}

QPoint StringGrid::CellAt(const QPoint& pos) const {
    const int col = pos.x() < 0 ? -1 : columnAt(pos.x());
    if (col < 0)
        return {-1, -1};
    if (pos.y() < 0) {
        if (pos.y() >= HeaderTop() && pos.y() < HeaderTop() + kPitch)
            return {col, 0};
        return {-1, -1};
    }
    const int row = rowAt(pos.y());
    if (row < 1)
        return {-1, -1};
    return {col, row};
}

QColor StringGrid::FaultFillColor() {
    // A light red: grey 0.84 against the white of the other cells.
    return QColor(0xFF, 0xC8, 0xC8);
}

QColor StringGrid::FaultFrameColor() {
    // A dark red: grey 0.27, plain against the fill, the white cells and the highlight.
    return QColor(0xC0, 0x00, 0x00);
}

bool StringGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint cell = CellAt(help->pos());
        const QString tip =
            model_.data(model_.index(cell.y(), cell.x()), Qt::ToolTipRole).toString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport(), CellRect(cell.x(), cell.y()));
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

void StringGrid::contextMenuEvent(QContextMenuEvent* event) {
    emit ContextMenuReport(event->globalPos());
    event->accept();
}

bool StringGrid::ShowCell(int col, int row) {
    if (!IsDataCell(col, row))
        return false;
    if ((col != col_ || row != row_) && !MoveCurrent(col, row))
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

void StringGrid::SetEditingOption(bool on) {
    if (on == editing_)
        return;
    editing_ = on;
    if (!on && editorOpen_)
        CloseEditor();
}

// ---- row count, current cell, marked range ----

void StringGrid::ShowSelection() {
    QItemSelectionModel* selection = selectionModel();
    const QRect range = MarkedRange();
    const QModelIndex current = model_.index(row_, col_);
    if (range.top() >= 1 && range.bottom() < RowCount())
        selection->select(QItemSelection(model_.index(range.top(), range.left()),
                                         model_.index(range.bottom(), range.right())),
                          QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
    if (current.isValid() && row_ >= 1)
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    viewport()->update();
}

void StringGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // An edit in a row that goes ends first, stored like any other.
    if (editorOpen_ && editRow_ >= start)
        CloseEditor();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void StringGrid::OnShownRowsChanged() {
    // The scroll range follows at once, not when the view next lays itself out.
    updateGeometries();
    if (row_ > LastDataRow()) {
        // The current cell follows to the last shown row, offered like any move; it must move
        // whatever the answer, as its row is gone.
        const int row = LastDataRow();
        bool canSelect = true;
        emit SelectCellReport(col_, row, &canSelect);
        if (editorOpen_)
            CloseEditor();
        row_ = row;
        anchorCol_ = col_;
        anchorRow_ = row_;
        ScrollToRow(row_);
    } else if (anchorRow_ > LastDataRow()) {
        anchorCol_ = col_;
        anchorRow_ = row_;
    }
    ShowSelection();
}

bool StringGrid::MoveCurrent(int col, int row) {
    bool canSelect = true;
    emit SelectCellReport(col, row, &canSelect);
    if (!canSelect)
        return false;
    // The new cell is offered before the old editor's final text is reported.
    if (editorOpen_ && (col != editCol_ || row != editRow_))
        CloseEditor();
    col_ = col;
    row_ = row;
    anchorCol_ = col;
    anchorRow_ = row;
    ScrollToRow(row_);
    ShowSelection();
    return true;
}

QRect StringGrid::MarkedRange() const {
    return QRect(QPoint(std::min(col_, anchorCol_), std::min(row_, anchorRow_)),
                 QPoint(std::max(col_, anchorCol_), std::max(row_, anchorRow_)));
}

bool StringGrid::MarksRange(Qt::KeyboardModifiers modifiers) const {
    return modifiers & Qt::ShiftModifier;
}

void StringGrid::MoveAnchor(int col, int row) {
    anchorCol_ = col;
    anchorRow_ = row;
    // Keep the far corner in sight, as a move of the current cell would.
    ScrollToRow(row);
    ShowSelection();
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

bool StringGrid::Navigate(int key, Qt::KeyboardModifiers modifiers) {
    // With Shift the keys carry the range's far corner instead; an open edit ends first.
    const bool marking = MarksRange(modifiers);
    if (marking && editorOpen_)
        CloseEditor();
    int col = marking ? anchorCol_ : col_;
    int row = marking ? anchorRow_ : row_;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Up:
        row = ClampRow(row - 1);
        break;
    case Qt::Key_Down:
        row = ClampRow(row + 1);
        break;
    case Qt::Key_Left:
        col = std::max(1, col - 1);
        break;
    case Qt::Key_Right:
        col = std::min(kTableColumns - 1, col + 1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = VisibleRowCount();
        const int step = key == Qt::Key_PageDown ? page : -page;
        row = ClampRow(row + step);
        // The page scrolls with the current cell, as far as it can.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
        break;
    }
    case Qt::Key_Home:
        if (ctrl)
            row = ClampRow(1);
        else
            col = 1;
        break;
    case Qt::Key_End:
        if (ctrl)
            row = ClampRow(kTableRows);
        else
            col = kTableColumns - 1;
        break;
    default:
        return false;
    }
    if (marking) {
        if (row >= 1)
            MoveAnchor(col, row);
    } else if (row >= 1 && (col != col_ || row != row_))
        MoveCurrent(col, row);
    else
        ScrollToRow(row_);
    return true;
}

// ---- mouse ----

void StringGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint cell = CellAt(event->position().toPoint());
    dragging_ = false;
    if (!IsDataCell(cell.x(), cell.y())) {
        // Fixed cells and the empty area do nothing; an open editor keeps the keyboard.
        if (editorOpen_)
            editor_->setFocus(Qt::MouseFocusReason);
        return;
    }
    if (MarksRange(event->modifiers())) {
        if (editorOpen_)
            CloseEditor();
        dragging_ = true;
        MoveAnchor(cell.x(), cell.y());
        return;
    }
    if (cell.x() == col_ && cell.y() == row_ && CanEdit(col_, row_)) {
        OpenEditor();
        editor_->setCursorPosition(
            editor_->cursorPositionAt(editor_->mapFrom(viewport(), event->position().toPoint())));
        return;
    }
    dragging_ = true;
    // Also a click on the current cell is offered again while editing is off.
    MoveCurrent(cell.x(), cell.y());
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging marks a range from the cell pressed, which stays current.
    const QPoint cell = CellAt(event->position().toPoint());
    if (!IsDataCell(cell.x(), cell.y()))
        return;
    if (cell.x() != anchorCol_ || cell.y() != anchorRow_) {
        if (editorOpen_)
            CloseEditor();
        MoveAnchor(cell.x(), cell.y());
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
        const int row = ClampRow(row_ + step);
        if (row >= 1 && row != row_)
            MoveCurrent(col_, row);
    }
    event->accept();
}

// ---- keyboard ----

bool StringGrid::ReportKey(QChar& key) {
    emit KeyPressReport(&key);
    return !key.isNull();
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    if (editorOpen_) {
        // The keyboard belongs to the open editor. A key the editor left unused comes up here
        // from it and goes no further.
        if (editor_->hasFocus()) {
            event->ignore();
            return;
        }
        editor_->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(editor_, event);
        return;
    }
    if (Navigate(event->key(), event->modifiers()))
        return;
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
        emit DeleteReport();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        if (CanEdit(col_, row_))
            OpenEditor();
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
        if (CanEdit(col_, row_))
            OpenEditor();
        return;
    }
    // A character (or a backspace) opens the editor and replaces the text; a space while no
    // editor may open does nothing of the grid's own.
    if ((key.unicode() >= 0x20 || key == u'\b') && CanEdit(col_, row_)) {
        OpenEditor();
        forwardingKey_ = true;
        QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), QString(key));
        QCoreApplication::sendEvent(editor_, &typed);
        forwardingKey_ = false;
    }
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (editorOpen_ && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason && QApplication::focusWidget() != editor_)
        CloseEditor();
    viewport()->update();
}

// ---- editor ----

void StringGrid::OpenEditor() {
    if (editorOpen_ || !CanEdit(col_, row_))
        return;
    editorOpen_ = true;
    editCol_ = col_;
    editRow_ = row_;
    editBefore_ = CellText(editCol_, editRow_);
    // The view places the editor over the cell and keeps it there while the rows scroll.
    if (!edit(model_.index(editRow_, editCol_), AllEditTriggers, nullptr)) {
        editorOpen_ = false;
        return;
    }
    editor_->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void StringGrid::FinishEdit() {
    if (editorOpen_)
        CloseEditor();
}

void StringGrid::CloseEditor() {
    if (!editorOpen_)
        return;
    editorOpen_ = false;
    const int col = editCol_;
    const int row = editRow_;
    const QString text = editor_->text();
    if (editor_->hasFocus())
        setFocus(Qt::OtherFocusReason);
    closeEditor(editor_, QAbstractItemDelegate::NoHint);
    editor_->hide();
    viewport()->update();
    StoreFromEditor(col, row, text);
    emit SetEditTextReport(col, row, text);
    emit EditFinished(col, row, editBefore_, CellText(col, row));
}

void StringGrid::LimitEditor(const QString& text) {
    constexpr int kNoLimit = 32767; // the editor's own default
    const int limit = AddressTableModel::EditLimit(editCol_);
    // Set only when it changes: the editor puts its text again then, moving the cursor.
    const int wanted = limit > 0 ? std::max(limit, int(text.size())) : kNoLimit;
    if (editor_->maxLength() != wanted)
        editor_->setMaxLength(wanted);
}

void StringGrid::ShowInEditor(const QString& text) {
    // The limit first: the editor cuts a text longer than its limit. The text itself always goes
    // in, whatever characters it holds.
    LimitEditor(text);
    nameValidator_->Accepted(text);
    editor_->setValidator(editCol_ == kNameColumn ? nameValidator_ : nullptr);
    editor_->setText(text);
    editor_->selectAll();
}

void StringGrid::EditedCellWritten() {
    // Another writer wrote the edited cell (or the editor opens): the editor shows its text, all
    // selected.
    if (editorOpen_ && !storing_)
        ShowInEditor(CellText(editCol_, editRow_));
}

void StringGrid::OnEditorEdited(const QString& text) {
    if (!editorOpen_)
        return;
    const int col = editCol_;
    const int row = editRow_;
    StoreFromEditor(col, row, text);
    emit SetEditTextReport(col, row, text);
}

void StringGrid::StoreFromEditor(int col, int row, const QString& text) {
    if (CellText(col, row) == text)
        return;
    storing_ = true;
    model_.setData(model_.index(row, col), text);
    storing_ = false;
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
            if (editorOpen_)
                editor_->setFocus(Qt::MouseFocusReason);
            return true;
        }
        return false;
    }
    if (watched == editor_ && event->type() == QEvent::ContextMenu) {
        ShowEditorMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

bool StringGrid::EditorEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            PasteIntoEditor();
            return true;
        }
        if (QChar ch = TypedChar(*key); !forwardingKey_ && !ch.isNull() && !ReportKey(ch))
            return true;
        if (IsEnter(key->key())) {
            CloseEditor();
            return true;
        }
        // Tab leaves the grid as a whole, never back onto the grid that holds the editor.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            CloseEditor();
            focusNextPrevChild(key->key() == Qt::Key_Tab &&
                               !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Keys that leave the cell: the vertical ones always, the horizontal ones at the edge
        // of the text, Ctrl+Home/End to the first or last row.
        const int selStart =
            editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
        const int selEnd =
            editor_->hasSelectedText() ? selStart + int(editor_->selectedText().size()) : selStart;
        const int length = int(editor_->text().size());
        bool leave = false;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            leave = true;
            break;
        case Qt::Key_Left:
            leave = selStart == 0 && (selEnd == 0 || selEnd == length);
            break;
        case Qt::Key_Right:
            leave = (selStart == 0 || selEnd == selStart) && selEnd == length;
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            leave = key->modifiers() & Qt::ControlModifier;
            break;
        default:
            break;
        }
        if (leave) {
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
        if (editorOpen_ && reason != Qt::PopupFocusReason &&
            reason != Qt::ActiveWindowFocusReason && QApplication::focusWidget() != this)
            CloseEditor();
        return false;
    }
    default:
        return false;
    }
}

void StringGrid::ShowEditorMenu(const QPoint& globalPos) {
    // The editor's own menu, its paste going the way the paste keys go.
    const std::unique_ptr<QMenu> menu(editor_->createStandardContextMenu());
    // The toolkit names its items by their text only: "&Paste", translated, then the shortcut.
    const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions()) {
        if (!action->text().startsWith(pasteText))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, &StringGrid::PasteIntoEditor);
    }
    menu->exec(globalPos);
}

void StringGrid::PasteIntoEditor() {
    if (editor_->isReadOnly())
        return;
    if (!editorOpen_ || editCol_ != kNameColumn) {
        editor_->paste();
        return;
    }
    // A cell copied from a spreadsheet ends in a line break, which is no part of the name.
    QString text = QGuiApplication::clipboard()->text();
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    const int row = editRow_;
    if (const QString refused = FirstUnstorableNameCharacter(text); !refused.isEmpty()) {
        QApplication::beep();
        emit NamePasteRefused(row, refused);
        return;
    }
    const QString before = editor_->text();
    const qsizetype replaced = editor_->hasSelectedText() ? editor_->selectedText().size() : 0;
    const qsizetype wanted = before.size() - replaced + text.size();
    editor_->insert(text);
    // The editor cut what went beyond the name's limit (and beeped); the cell has the rest.
    if (editorOpen_ && editor_->text().size() < wanted)
        emit NamePasteShortened(row, editor_->text());
}

} // namespace zumir
