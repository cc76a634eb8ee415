/*
 * Shifts rows of the table by copying them one at a time over their neighbours, then resets the
 * freed rows, sets the new count and redraws. Both operations move rows through to kRowCount, not
 * just the shown ones, so rows hidden by a small count keep their order. Each checks its own
 * condition first and does nothing if it fails.
 */
#include "model/TableRows.h"

#include "model/AddressTable.h"
#include "model/ImageFields.h"

#include <algorithm>

namespace zumir {
namespace {

constexpr int kMovedColumns[] = {kTypeColumn, kAddressColumn, kLineColumn, kNameColumn};

// Row to takes row from's cells, type and line.
void CopyRow(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image, int from, int to) {
    AddressTableModel& cells = window.Cells();
    for (const int col : kMovedColumns)
        cells.SetText(col, to, cells.Text(col, from));
    rowTypes[to] = rowTypes[from];
    image[LineCodeOffset(to)] = image[LineCodeOffset(from)];
}

// The row as the reset writes it, with the type code and line of a new row.
void DefaultRow(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image, int row) {
    AddressTableModel& cells = window.Cells();
    for (const int col : kMovedColumns)
        cells.SetText(col, row, DefaultCellText(col, row));
    rowTypes[row] = kDefaultTypeCode;
    image[LineCodeOffset(row)] = 0;
}

int ShownCount(ConfigDocument& window) {
    return UsedRows(window.AddressCountValue());
}

} // namespace

bool CanInsertTableRow(ConfigDocument& window, int row) {
    const int count = ShownCount(window);
    // At the full count the row pushed off the end would be a shown one.
    return count < kMaxAddressCount && row >= 1 && row <= count;
}

void InsertTableRow(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image, int row) {
    if (!CanInsertTableRow(window, row))
        return;
    const int count = ShownCount(window);
    // Runs from the bottom up so that each row is copied before it is overwritten; the other
    // direction would spread one row over all those below it.
    for (int to = kRowCount; to > row; --to)
        CopyRow(window, rowTypes, image, to - 1, to);
    DefaultRow(window, rowTypes, image, row);
    window.SetAddressCountValue(count + 1);
    window.RedrawTable();
}

bool CanRemoveTableRows(ConfigDocument& window, int first, int last) {
    const int count = ShownCount(window);
    // With a count of 3, rows 1..2 may go (2 < 3), but rows 1..3 may not.
    return first >= 1 && first <= last && last <= count && last - first + 1 < count;
}

void RemoveTableRows(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image, int first,
                     int last) {
    if (!CanRemoveTableRows(window, first, last))
        return;
    const int count = ShownCount(window);
    const int removed = last - first + 1;
    // Runs from the top down, as the rows move up. Removing rows 3..4 copies 5 to 3 first and 512
    // to 510 last, which leaves 511 and 512 to be reset.
    for (int to = first; to + removed <= kRowCount; ++to)
        CopyRow(window, rowTypes, image, to + removed, to);
    for (int row = kRowCount - removed + 1; row <= kRowCount; ++row)
        DefaultRow(window, rowTypes, image, row);
    window.SetAddressCountValue(count - removed);
    window.RedrawTable();
}

} // namespace zumir
