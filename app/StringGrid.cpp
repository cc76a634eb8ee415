#include "app/StringGrid.h"

#include "model/CellStore.h"

#include <QAbstractTableModel>
#include <QHeaderView>

namespace zumir {

class StringGrid::Model : public QAbstractTableModel {
public:
    explicit Model(CellStore& cells) : cells_(cells) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kTableColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return cells_.Text(index.column(), index.row());
    }
    void SetRows(int rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    int rows_ = 5;
    CellStore& cells_;
};

StringGrid::StringGrid(CellStore& cells, QWidget* parent)
    : QTableView(parent), model_(new Model(cells)) {
    model_->setParent(this);
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
}

StringGrid::~StringGrid() = default;

int StringGrid::RowCount() const { return model_->rows_; }
void StringGrid::SetRowCount(int rows) { model_->SetRows(rows); }
bool StringGrid::EditingOption() const { return editing_; }
void StringGrid::SetEditingOption(bool on) { editing_ = on; }
void StringGrid::SetColWidths(const QList<int>& widths) {
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
}
void StringGrid::Redraw() { viewport()->update(); }

} // namespace zumir
