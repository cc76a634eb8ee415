/*
 * Keeps the table's texts behind a bounds check, so callers may pass any column and row.
 */
#include "model/CellStore.h"

namespace zumir {

const QString& CellStore::Text(int col, int row) const {
    // Static, so the returned reference stays valid after the call.
    static const QString empty;
    return Contains(col, row) ? cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]
                              : empty;
}

void CellStore::SetText(int col, int row, const QString& text) {
    if (Contains(col, row))
        cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
}

} // namespace zumir
