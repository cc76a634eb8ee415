/*
 * Copies rows 1..512 whatever the address count, so an edit in a row beyond the count also makes
 * two copies unequal.
 */
#include "model/EditedContent.h"

namespace zumir {

EditedContent TakeEditedContent(TableWindow& window, const RowTypeStore& rowTypes) {
    EditedContent content;
    content.addressCount = window.AddressCountValue();
    const AddressTableModel& cells = window.Cells();
    content.cells.reserve(qsizetype{kRowCount} * 3);
    for (int row = 1; row <= kRowCount; ++row)
        for (const int col : {kAddressColumn, kLineColumn, kNameColumn})
            content.cells.append(cells.Text(col, row));
    // The types come from the store and not from the type cells, whose text is left out.
    content.rowTypes = rowTypes;
    content.thisConsoleSecond = window.ThisConsoleSecondChecked();
    content.secondConsolePresent = window.SecondConsolePresentChecked();
    return content;
}

} // namespace zumir
