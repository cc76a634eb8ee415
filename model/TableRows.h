#pragma once
// Rows of the address table inserted and removed as a spreadsheet does it: the rows below move
// (their cells, their types and their lines in the image, so that type cycling still finds each
// row's own line), the address count follows, and the button numbers stay row numbers.
// Display-free: they act on the configuration document.
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

namespace zumir {

// Whether a row can go in above row: a shown data row, and a count below 512.
bool CanInsertTableRow(ConfigDocument& window, int row);
// A row as the reset leaves it goes in above row; the rows from there on move down one, the last
// of the 512 drops off; the count grows by one.
void InsertTableRow(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image, int row);

// Whether rows first..last can go: shown data rows, and at least one row stays.
bool CanRemoveTableRows(ConfigDocument& window, int first, int last);
// Rows first..last go; the rows below move up, rows as the reset leaves them fill the end; the
// count shrinks by their number.
void RemoveTableRows(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image, int first,
                     int last);

} // namespace zumir
