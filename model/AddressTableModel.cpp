/*
 * Serves cell texts from the store to views and takes changes back. Row 0 doubles as the
 * horizontal header. A cell's fault is not stored: data() works it out on each request from the
 * text, the row's type and the count of shown rows. Operator edits enter through setData(), bound
 * by flags(), while SetText() skips that check; both write the store first and signal views
 * afterwards.
 */
#include "model/AddressTableModel.h"

#include "model/CellCheck.h"

#include <algorithm>
#include <optional>

namespace zumir {
namespace {

// A code without a line: the line cell is not read.
constexpr std::uint8_t kNoLineType = 2;

} // namespace

AddressTableModel::AddressTableModel(CellStore& cells, QObject* parent)
    : QAbstractTableModel(parent), cells_(cells) {}

int AddressTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int AddressTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTableColumns;
}

bool AddressTableModel::IsShown(const QModelIndex& index) const {
    // Turns away indexes of other models and ones left over from rows since removed.
    return index.isValid() && index.model() == this &&
           hasIndex(index.row(), index.column(), index.parent());
}

bool AddressTableModel::IsDataCell(int col, int row) const {
    // Both limits leave out the header: with 5 rows shown the last data row is 4, with 10000 shown
    // it is 512.
    const int lastDataRow = std::min(shownRows_ - 1, kTableRows - 1);
    return col > kNumberColumn && col < kTableColumns && row >= 1 && row <= lastDataRow;
}

QVariant AddressTableModel::data(const QModelIndex& index, int role) const {
    if (!IsShown(index))
        return {};
    if (role == CellFaultRole || role == Qt::ToolTipRole)
        return FaultData(index, role);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return cells_.Text(index.column(), index.row());
}

QVariant AddressTableModel::FaultData(const QModelIndex& index, int role) const {
    const int col = index.column();
    const int row = index.row();
    if (!IsDataCell(col, row))
        return {};
    // The rows shown are the address count's; the encoding reads the count the same way.
    const std::uint8_t type = rowTypes_ ? (*rowTypes_)[row] : kNoLineType;
    const std::optional<CellFault> fault =
        FindCellFault(cells_.Text(col, row), col, row, type, UsedRows(shownRows_ - 1));
    if (!fault)
        return role == CellFaultRole ? QVariant(false) : QVariant();
    return role == CellFaultRole ? QVariant(true) : QVariant(CellFaultTip(*fault));
}

bool AddressTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The text is stored as typed, even one that spells no number; data() then reports the fault.
    cells_.SetText(index.column(), index.row(), value.toString());
    // Naming no roles marks all of them as changed, so views read the fault and tooltip again too.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags AddressTableModel::flags(const QModelIndex& index) const {
    if (!IsShown(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!IsDataCell(index.column(), index.row()))
        return result;
    return result | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant AddressTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kTableColumns ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cells_.Text(section, 0);
}

void AddressTableModel::SetText(int col, int row, const QString& text) {
    if (!CellStore::Contains(col, row))
        return;
    cells_.SetText(col, row, text);
    // A row not shown has no index; a view reads it when the row is inserted.
    if (row < shownRows_) {
        const QModelIndex cell = index(row, col);
        emit dataChanged(cell, cell);
    }
    // headerData() takes its text from row 0, and a header view follows this signal, not
    // dataChanged.
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, col, col);
}

void AddressTableModel::SetShownRows(int rows) {
    rows = std::clamp(rows, 1, kMaxShownRows);
    if (rows > shownRows_) {
        // From 5 rows to 8, rows 5 to 7 are inserted. The count must change between the begin and
        // end calls, or views lose step with the model.
        beginInsertRows({}, shownRows_, rows - 1);
        shownRows_ = rows;
        endInsertRows();
    } else if (rows < shownRows_) {
        // Only the view's rows go: the store keeps their texts, which show again when the count
        // grows.
        beginRemoveRows({}, rows, shownRows_ - 1);
        shownRows_ = rows;
        endRemoveRows();
    }
}

} // namespace zumir
