#pragma once
// The address table's grid: a table view of the table model with the behaviour the table relies
// on that a table view does not have of its own. Row 0 (the model's header row) is the view's
// horizontal header, column 0 a column that is never current nor edited. The current cell changes
// only after it has been offered through SelectCellReport. What is shown and which cells hold
// what are the model's; the current cell, the marked range, the editing option, the keyboard and
// the editor are the grid's own.
#include "model/AddressTableModel.h"

#include <QColor>
#include <QList>
#include <QTableView>

class QLineEdit;

namespace zumir {

class NameCharacterValidator;

class StringGrid : public QTableView {
    Q_OBJECT

public:
    static constexpr int kMaxShownRows = AddressTableModel::kMaxShownRows;
    static constexpr int kRowHeight = 24;
    static constexpr int kLineWidth = 1;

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
    // goEditing: whether an editor may open on the current cell. Switching it off closes one.
    bool EditingOption() const { return editing_; }
    void SetEditingOption(bool on);
    void SetColWidths(const QList<int>& widths);
    void Redraw();

    // The current cell; column 1, row 1 until it first moves.
    int Col() const { return col_; }
    int Row() const { return row_; }
    // The first data row below the header.
    int TopRow() const;
    // Data rows that fit wholly below the header.
    int VisibleRowCount() const;
    bool EditorMode() const { return editorOpen_; }
    // The marked range, corners as (column, row): the current cell alone unless the operator
    // marked more by dragging or with Shift and a click or the arrow keys.
    QRect MarkedRange() const;
    // The cell editor; hidden while no cell is edited.
    QLineEdit* Editor() const { return editor_; }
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

    // The mark of a cell that would stop a save or a write: a light fill under a dark frame, which
    // reads in grey scale too.
    static QColor FaultFillColor();
    static QColor FaultFrameColor();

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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    friend class CellDelegate;

    int LastDataRow() const;
    int ClampRow(int row) const;
    bool IsDataCell(int col, int row) const;
    bool CanEdit(int col, int row) const;
    // Offers the cell, then makes it current; false when refused.
    bool MoveCurrent(int col, int row);
    // Range marking: moves the range's far corner; the current cell stays and nothing is offered.
    void MoveAnchor(int col, int row);
    bool MarksRange(Qt::KeyboardModifiers modifiers) const;
    // Navigation of the keyboard and the wheel; true when the key was one of them.
    bool Navigate(int key, Qt::KeyboardModifiers modifiers);
    // Scrolls the least that brings a data row into sight.
    void ScrollToRow(int row);
    // Shows the current cell and the marked range through the view's selection.
    void ShowSelection();
    void OpenEditor();
    void CloseEditor();
    // The editor's events, through the delegate: true when the grid took the event.
    bool EditorEvent(QEvent* event);
    void OnEditorEdited(const QString& text);
    // The editor takes no more than the column's limit, or the text put into it when that is
    // longer.
    void LimitEditor(const QString& text);
    // Puts the cell's text into the open editor, all selected.
    void ShowInEditor(const QString& text);
    // The model wrote the edited cell: unless the grid itself stored it, the editor takes it.
    void EditedCellWritten();
    void StoreFromEditor(int col, int row, const QString& text);
    QString CellText(int col, int row) const;
    void OnShownRowsChanged();
    // Offers a typed character to KeyPressReport; false when a handler swallowed it.
    bool ReportKey(QChar& key);
    // The editor's paste (keys or its context menu): into a name, checked whole first.
    void PasteIntoEditor();
    void ShowEditorMenu(const QPoint& globalPos);
    // The vertical offset of the header row from the viewport's top (negative: above it).
    int HeaderTop() const;

    AddressTableModel& model_;
    bool editing_ = false;
    int col_ = 1;
    int row_ = 1;
    int anchorCol_ = 1;
    int anchorRow_ = 1;
    bool dragging_ = false;
    int wheelRemainder_ = 0;

    QLineEdit* editor_ = nullptr;
    // Keeps characters a name cannot hold out of the name editor; off for the other columns.
    NameCharacterValidator* nameValidator_ = nullptr;
    bool editorOpen_ = false;
    int editCol_ = 0;
    int editRow_ = 0;
    QString editBefore_;         // the cell's text when the editor opened
    bool storing_ = false;       // the grid itself writes the editor's text to the cell
    bool forwardingKey_ = false; // a key already reported is handed on to the editor
};

} // namespace zumir
