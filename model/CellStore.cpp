#include "model/CellStore.h"

namespace zumir {

const QString& CellStore::Text(int col, int row) const {
    static const QString empty;
    return Contains(col, row) ? cells_[row][col] : empty;
}

void CellStore::SetText(int col, int row, const QString& text) {
    if (Contains(col, row))
        cells_[row][col] = text;
}

} // namespace zumir
