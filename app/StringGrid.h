#pragma once
// The address table's grid: Qt's table view of the table model, with the few behaviours of the
// form library's grid that the table relies on and an item view lacks. Row 0 (the model's header
// row) is the view's horizontal header, column 0 a column that is never current nor edited.
//
// The current cell and the marked range are the selection model's (CellSelection), which offers
// every move through SelectCellReport first; the keys move the current cell through moveCursor.
// Editing goes through the edit triggers (the editing option) and the delegate (CellDelegate),
// whose editor stores each change as it is made; tooltips are the model's. Added here: the wheel
// moves the current cell, range marking keeps the current cell where it is, a double click
// anywhere and every typed character are reported (type cycling), and an editor closes as the
// form library's does.
#include "app/GridHeader.h"
#include "model/AddressTableModel.h"

#include <QColor>
#include <QList>
#include <QTableView>

#include <optional>

class QLineEdit;

namespace zumir {

class CellDelegate;
class CellEditor;
class CellSelection;

class StringGrid : public QTableView {
    Q_OBJECT

public:
    static constexpr int kMaxShownRows = AddressTableModel::kMaxShownRows;
    static constexpr int kRowHeight = GridHeader::kRowHeight;
    static constexpr int kLineWidth = GridHeader::kLineWidth;

    // The model outlives the grid.
    explicit StringGrid(AddressTableModel& model, QWidget* parent = nullptr);
    ~StringGrid() override;
    StringGrid(const StringGrid&) = delete;
    StringGrid& operator=(const StringGrid&) = delete;

    AddressTableModel& Model() const { return model_; }

    // Rows shown, header row included.
    int RowCount() const { return model_.rowCount(); }
    // Shows rows 0..rows - 1 (bounded to 1..kMaxShownRows). A current cell beyond the new last
    // data row moves to the same column of that row, offered first like any other move.
    void SetRowCount(int rows) { model_.SetShownRows(rows); }
    // goEditing: whether an editor may open on the current cell (the view's edit triggers).
    // Switching it off closes one.
    bool EditingOption() const;
    void SetEditingOption(bool on);
    void SetColWidths(const QList<int>& widths);
    void Redraw();

    // The current cell; column 1, row 1 until it first moves.
    int Col() const;
    int Row() const;
    // The first data row below the header.
    int TopRow() const;
    // Data rows that fit wholly below the header.
    int VisibleRowCount() const;
    bool EditorMode() const { return Editor() != nullptr; }
    // The marked range, corners as (column, row): the current cell alone unless the operator
    // marked more by dragging or with Shift and a click or the arrow keys.
    QRect MarkedRange() const;
    // The editor of the edit now open; null while no cell is edited.
    QLineEdit* Editor() const;
    // Where a cell lies in the viewport (the header row lies above it); an empty rectangle for a
    // cell not on screen.
    QRect CellRect(int col, int row) const;
    // The cell under a viewport point: {-1, -1} outside every shown cell.
    QPoint CellAt(const QPoint& pos) const;
    // Makes a data cell current (offered like any move), scrolls it into view and gives the grid
    // the keyboard, so that F2 edits it. False for a cell that is not shown or was refused.
    bool ShowCell(int col, int row);
    // Ends an open edit as moving away would: the editor's text is stored and reported.
    void FinishEdit();

    // The cell under a viewport point; none above or left of the viewport (the header row, whose
    // clicks are the grid's own), where the view would name a row scrolled out of sight.
    QModelIndex indexAt(const QPoint& pos) const override;

    static QColor FaultFillColor();
    static QColor FaultFrameColor();
    // While companion (the find bar) has the keyboard, the current cell shows as while the grid
    // has it.
    void SetKeyboardCompanion(QWidget* companion);

signals:
    // Before the current cell changes; the handler may refuse by clearing *canSelect.
    void SelectCellReport(int col, int row, bool* canSelect);
    // A double click of the left button anywhere on the grid, its editor included.
    void DblClickReport();
    // Every typed character, the grid's or its editor's; a handler may swallow it by setting 0.
    void KeyPressReport(QChar* key);
    // Every change the operator makes to the editor's text, and the editor's closing; the cell
    // already holds the text.
    void SetEditTextReport(int col, int row, const QString& value);
    // An edit has ended: the cell held before when the editor opened and holds after now
    // (reported also when nothing changed).
    void EditFinished(int col, int row, const QString& before, const QString& after);
    // The editor refused input beyond the column's limit (with the system's beep): a typed
    // character, or the end of a pasted text.
    void EditInputRefused();
    // A paste into a name was refused whole: the pasted text holds a character a name cannot keep
    // (with the system's beep).
    void NamePasteRefused(int row, const QString& character);
    // A paste into a name was cut at the name's 10 characters; text is what the name now holds.
    void NamePasteShortened(int row, const QString& text);
    // Delete was pressed while no editor is open.
    void DeleteReport();
    // The context menu was asked for (right click or the menu key) while no editor is open.
    void ContextMenuReport(const QPoint& globalPos);

protected:
    // The keys' moves within the data cells: the arrows, the page keys, Home and End (with Ctrl,
    // to the first or last row).
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    // The editor's text is stored, then reported.
    void commitData(QWidget* editor) override;
    // The edit is reported as finished once its editor has gone.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    int LastDataRow() const;
    int ClampRow(int row) const;
    bool IsDataCell(const QModelIndex& index) const;
    // The cell a key's move reaches from the cell given.
    QModelIndex Step(const QModelIndex& from, CursorAction action,
                     Qt::KeyboardModifiers modifiers) const;
    // Offers the cell through SelectCellReport: whether it may become current.
    bool Offer(const QModelIndex& index);
    // Offers the cell, then makes it current, marked alone; false when refused.
    bool MoveCurrent(const QModelIndex& index);
    // The marked range's corner across from the current cell.
    QModelIndex FarCorner() const;
    // Range marking: the range from the current cell to the one given; nothing is offered.
    void MarkTo(const QModelIndex& corner);
    // The move a key makes, if it is one of the keys that move.
    static std::optional<CursorAction> CursorActionOf(int key);
    // Navigation of the keyboard; true when the key was one of it.
    bool Navigate(int key, Qt::KeyboardModifiers modifiers);
    // Scrolls the least that brings a data row into sight.
    void ScrollToRow(int row);
    CellEditor* OpenEditor() const;
    // The editor's events: true when the grid took the event.
    bool EditorEvent(CellEditor& editor, QEvent* event);
    // Offers a typed character to KeyPressReport; false when a handler swallowed it.
    bool ReportKey(QChar& key);
    // The vertical offset of the header row from the viewport's top (negative: above it).
    int HeaderTop() const;

    AddressTableModel& model_;
    CellSelection* selection_ = nullptr;
    CellDelegate* delegate_ = nullptr;
    bool dragging_ = false;
    int wheelRemainder_ = 0;
    bool forwardingKey_ = false; // a key already reported is handed on to the editor
};

} // namespace zumir
