#include "model/CellStore.h"

namespace zumir {

CellStore TableCellStore;

const QString& CellStore::Text(int col, int row) const {
    static const QString empty;
    return Contains(col, row) ? cells_[row][col] : empty;
}

void CellStore::SetText(int col, int row, const QString& text) {
    if (!Contains(col, row))
        return;
    // Listeners hear of every write, also one that stores the same text: an open editor on the
    // cell takes the text again, all selected.
    cells_[row][col] = text;
    if (listener_)
        listener_(col, row);
}

} // namespace zumir
