#pragma once
// The address table's grid: a view over the cell store with the behaviour the table relies on.
#include <QTableView>

namespace zumir {

class CellStore;

class StringGrid : public QTableView {
    Q_OBJECT

public:
    StringGrid(CellStore& cells, QWidget* parent = nullptr);
    ~StringGrid() override;

    int RowCount() const;
    void SetRowCount(int rows);
    bool EditingOption() const;
    void SetEditingOption(bool on);
    void SetColWidths(const QList<int>& widths);
    void Redraw();

signals:
    // Before the current cell changes; the handler may refuse by clearing *canSelect.
    void SelectCellReport(int col, int row, bool* canSelect);
    void DblClickReport();
    void KeyPressReport(QChar* key);
    void SetEditTextReport(int col, int row, const QString& value);

private:
    class Model;
    Model* model_;
    bool editing_ = false;
};

} // namespace zumir
