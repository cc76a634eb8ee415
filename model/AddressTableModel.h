#pragma once
// The address table as a Qt table model over the cell store: what every view shows and edits,
// and the one writer the table's rules use, so that each write reaches every view.
//
// Model rows are table rows: row 0 is the header row, as the grid shows it. The rows shown are
// the address count plus the header; rows beyond 512 are shown empty and take part in nothing.
// The columns are the five of TableColumn, kNumberColumn to kNameColumn.
#include "model/CellStore.h"
#include "model/RowTypes.h"

#include <QAbstractTableModel>

namespace zumir {

class AddressTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // A count typed into the address field may spell any 32-bit value; no more rows than this are
    // shown (header included). Rows beyond 512 are empty anyway.
    static constexpr int kMaxShownRows = 10000;
    // The grid's row count before the start-up reset sets it.
    static constexpr int kInitialShownRows = 5;

    // A shown cell that would stop a save or a console write (FindCellFault, for the rows shown as
    // the console's) answers true to this role and gives its Russian explanation as its tooltip
    // (Qt::ToolTipRole). Every other cell answers neither.
    static constexpr int CellFaultRole = Qt::UserRole + 1;

    explicit AddressTableModel(CellStore& cells, QObject* parent = nullptr);

    // The row types the line cells are checked by (a row whose type has no line has no line to
    // check); without them, only the address cells are checked. They outlive the model, and each
    // change of a row's type comes with a write of its line cell, which views hear of.
    void CheckRowTypes(const RowTypeStore* rowTypes) { rowTypes_ = rowTypes; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The operator's edit: refused for a cell that flags() does not call editable.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Data cells (columns 1..4 of shown rows 1..512) are selectable and editable. The header row,
    // the number column and rows beyond 512 are neither. Whether an editor may open on a cell now
    // is the view's editing option, which the selection rule switches (off for the type column).
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The header row's texts (row 0) as the horizontal header.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The rules' access, to any of the 513 rows whether shown or not. Every write is told to the
    // views of a shown cell, also one that stores the same text: an open editor on the cell takes
    // the text again, all selected.
    const QString& Text(int col, int row) const { return cells_.Text(col, row); }
    void SetText(int col, int row, const QString& text);

    // The most characters an editor lets the operator give the column's cells (the name column's
    // 10), or 0 for no limit. A longer text put there otherwise stays until the operator edits it.
    static int EditLimit(int col) { return col == kNameColumn ? kNameLimit : 0; }

    // Bounded to 1..kMaxShownRows; views hear of it as rows inserted or removed.
    void SetShownRows(int rows);
    bool IsDataCell(int col, int row) const;

private:
    bool IsShown(const QModelIndex& index) const;
    QVariant FaultData(const QModelIndex& index, int role) const;

    CellStore& cells_;
    const RowTypeStore* rowTypes_ = nullptr;
    int shownRows_ = kInitialShownRows;
};

} // namespace zumir
