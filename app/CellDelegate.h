#pragma once
// How the grid paints and edits a cell, as a Qt item delegate: the fault mark from the model's
// roles, the number column in the fixed cells' look, and an editor per edit that takes the cell's
// text all selected (setEditorData, also when another writer changes the cell under it) and
// stores every change the operator makes at once (setModelData, asked for by each edit of its
// text). The name editor keeps out characters a name cannot hold and checks a paste whole.
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

namespace zumir {

class NameCharacterValidator;

// The line editor of one edit: the cell it edits and the text the cell held when it opened.
class CellEditor : public QLineEdit {
    Q_OBJECT

public:
    CellEditor(const QModelIndex& index, QWidget* parent);

    const QPersistentModelIndex& Index() const { return index_; }
    // The cell's text when the editor opened.
    const QString& Before() const { return before_; }
    // Puts the cell's text in, all selected, whatever characters it holds; the column's limit
    // grows to a longer text, which stays until the operator shortens it.
    void Show(const QString& text);
    // Whether the key leaves the cell rather than moving in the text: the vertical ones always,
    // the horizontal ones at the edge of the text, Ctrl+Home/End to the first or last row.
    bool LeavesCell(const QKeyEvent& key) const;
    // The paste of the paste keys and of the editor's menu: into a name, checked whole first.
    void PasteChecked();

signals:
    // Input beyond the column's limit or a character a name cannot hold was refused, with the beep.
    void InputRefused();
    // A paste into a name was refused whole for this character, with the beep.
    void PasteRefused(int row, const QString& character);
    // A paste into a name was cut at the name's limit; text is what the name now holds.
    void PasteShortened(int row, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPersistentModelIndex index_;
    QString before_;
    // Keeps characters a name cannot hold out of a name; none for the other columns.
    NameCharacterValidator* nameValidator_ = nullptr;
};

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // editorEvents filters the events of every editor (the view's rules for the keys and the
    // focus that leave a cell).
    CellDelegate(QObject* editorEvents, QObject* parent);

    // The mark of a cell that would stop a save or a write: a light fill under a dark frame, which
    // reads in grey scale too.
    static QColor FaultFillColor();
    static QColor FaultFrameColor();

    // The editor of the edit now open, or null.
    CellEditor* OpenEditor() const { return open_; }

    // A widget that works on the table from beside it (the find bar): while it has the keyboard,
    // the marked cells show as plainly as while the table has it.
    void SetKeyboardCompanion(QWidget* companion) { companion_ = companion; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

signals:
    void EditInputRefused();
    void NamePasteRefused(int row, const QString& character);
    void NamePasteShortened(int row, const QString& text);

protected:
    // The editor's keys and focus are the view's to decide (editorEvents), not the defaults that
    // commit on Tab and close on Escape.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* editorEvents_;
    mutable QPointer<CellEditor> open_;
    QPointer<QWidget> companion_;
    // The editor's own change is being stored: the write the model reports back is not put into
    // the editor again.
    mutable bool storing_ = false;
};

} // namespace zumir
