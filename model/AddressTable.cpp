#include "model/AddressTable.h"

#include "model/IntegerText.h"

namespace zumir {

SelectionRecord Selection;

int AddressCountFromText(const QString& text) {
    return TryStrToInt(text).value_or(kMinAddressCount);
}

void ResetTable(TableWindow&) {}
void ApplyAddressCount(TableWindow& window) { window.SetRowCount(window.AddressCountValue() + 1); }
void SelectCell(TableWindow&, SelectionRecord&, std::int32_t, std::int32_t) {}
void CycleRowType(TableWindow&, const SelectionRecord&, RowTypeStore&, const ImageBytes&) {}
void LimitName(TableWindow&, std::int32_t, std::int32_t, const QString&) {}

} // namespace zumir
