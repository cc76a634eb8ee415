#pragma once
// The table's find bar: a line under the address table, shown while the operator looks for a
// name or an address (Ctrl+F opens it, Escape hides it). Enter makes the next cell that answers
// the text current, through the table's own way of moving the current cell; when none answers,
// the bar says "Не найдено".
#include "model/TableFind.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace zumir {

class FindBar : public QWidget {
    Q_OBJECT

public:
    // What the bar needs of the table: its cells, how many data rows it shows, its current cell,
    // and the move of the current cell to a found one (false when the table refused the move).
    struct Table {
        const CellStore* cells = nullptr;
        std::function<int()> shownRows;
        std::function<CellPosition()> current;
        std::function<bool(CellPosition)> makeCurrent;
    };

    // The bar takes its place under `view` (the table's widget, a sibling of the bar): while it
    // is shown the view is shorter by the bar's height, and the bar follows the view's bottom
    // edge and width. Hidden at first.
    FindBar(Table table, QWidget* view, QWidget* parent);

    // Shows the bar (if hidden) and gives its text field the keyboard, the text all selected.
    void Open();
    // Hides the bar, gives the view its height back and the keyboard to the view.
    void Close();
    // Moves the current cell to the next one that answers the text; false when none does.
    bool FindNext();

    QLineEdit* TextField() const { return text_; }
    // What the bar says of the text: empty, or "Не найдено".
    QString StatusText() const;

    static const QString kNotFoundText;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Keeps the bar under the view while the view moves or changes size (a window that grows).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowStatus(bool found);

    Table table_;
    QWidget* view_;
    QLineEdit* text_;
    QLabel* status_;
    QToolButton* closeButton_;
};

} // namespace zumir
