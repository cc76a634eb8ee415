#pragma once
// The rules of the address table: its defaults, the shown rows, the selection record with the
// editing rule and type cycling. Display-free: they act through TableWindow.
#include "model/ConfigImage.h"
#include "model/RowTypes.h"
#include "model/TableWindow.h"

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

void ResetTable(TableWindow& window);
// On every change report of the address count field: row count = value + 1.
void ApplyAddressCount(TableWindow& window);
// The selection report: records the cell and switches editing for it. The cell may always be
// selected, so the grid's permission is left as it is.
void SelectCell(TableWindow& window, SelectionRecord& selection, std::int32_t col,
                std::int32_t row);
void CycleRowType(TableWindow& window, const SelectionRecord& selection, RowTypeStore& rowTypes,
                  const ImageBytes& image);

} // namespace zumir
