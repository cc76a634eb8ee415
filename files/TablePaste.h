#pragma once
// The address table as the clipboard of a spreadsheet holds it: tab-separated cells, CR LF after
// each row. A marked range copies as such text; such a block pastes at a cell, checked as a CSV
// load checks its fields (CsvTable), whole before anything changes.
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <QRect>
#include <QString>

namespace zumir {

// The cells of columns left..right of rows top..bottom (a range as (column, row) corners), types
// as the table shows them (their names).
QString TableRangeText(const AddressTableModel& cells, const QRect& range);

// Why a paste was refused: the first faulty value and where it would have gone.
struct PasteFault {
    int row = 0;
    int col = 0;
    QString message; // the operator's text, naming the value
    bool Ok() const { return message.isEmpty(); }
};

// Pastes the block with its first cell at (col, row): each value goes into the column it covers
// (type, address, line, name; the number column takes nothing). Rows beyond the address count
// raise it (512 at most). A type pasted without a line takes its line as type cycling does (from
// the image); a type without a line empties the line. Nothing is changed when any value is faulty:
// the fault names the first one. One trailing line break (a spreadsheet adds it) is no row.
PasteFault PasteTableText(ConfigDocument& window, RowTypeStore& rowTypes, const ImageBytes& image,
                          int col, int row, const QString& text);

} // namespace zumir
