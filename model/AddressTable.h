#pragma once
// The rules of the address table: its defaults, the shown rows, the selection record with the
// editing rule and type cycling. Display-free: they act on the configuration document.
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <QString>
#include <cstdint>

namespace zumir {

// The cell the grid last reported as selected; 0, 0 until the first report.
struct SelectionRecord {
    std::int32_t SelectedCol = 0;
    std::int32_t SelectedRow = 0;
};

constexpr int kMinAddressCount = 1;
constexpr int kMaxAddressCount = 512;

// The address count field's reading of its text: the integer it spells, also outside 1..512;
// a text that spells no integer reads as 1.
int AddressCountFromText(const QString& text);
// The address count field's text for a value set from outside (a decoding, a reset, rows
// inserted or removed, undo): brought into 1..512, as decimal.
QString AddressCountText(int value);

// What the reset writes into row row's (1..512) cell of column col: the row's number, no type,
// the row's number modulo 256 as its address, line 1 and a blank name.
QString DefaultCellText(int col, int row);
// The type code under a new row's "--" (an inserted row's; the reset leaves the codes as they
// are): code 0, which carries a line.
constexpr std::uint8_t kDefaultTypeCode = 0;

void ResetTable(ConfigDocument& window);
// On every change report of the address count field: row count = value + 1.
void ApplyAddressCount(ConfigDocument& window);
// The selection report: records the cell and switches editing for it. The cell may always be
// selected, so the grid's permission is left as it is.
void SelectCell(ConfigDocument& window, SelectionRecord& selection, std::int32_t col,
                std::int32_t row);
void CycleRowType(ConfigDocument& window, const SelectionRecord& selection, RowTypeStore& rowTypes,
                  const ImageBytes& image);

} // namespace zumir
