#include "model/AddressTable.h"

#include "model/ImageFields.h"
#include "model/IntegerText.h"

#include <algorithm>
#include <climits>

namespace zumir {

int AddressCountFromText(const QString& text) {
    return TryStrToInt(text).value_or(kMinAddressCount);
}

QString AddressCountText(int value) {
    return QString::number(std::clamp(value, kMinAddressCount, kMaxAddressCount));
}

QString DefaultCellText(int col, int row) {
    switch (col) {
    case kNumberColumn:
        return QString::number(row);
    case kTypeColumn:
        return QStringLiteral("--");
    case kAddressColumn:
        // The address the console receives for the row: its number modulo 256, so that a table
        // the program set up itself always passes its checks (row 256 shows 0, row 300 shows 44).
        return QString::number(row % 256);
    case kLineColumn:
        return LineText(0);
    case kNameColumn:
        return QStringLiteral(" ");
    default:
        return {};
    }
}

void ResetTable(ConfigDocument& window) {
    // A changed text reports itself, which already shows the header and row 1.
    window.SetAddressCountValue(kMinAddressCount);
    window.SetButtonCountText(QStringLiteral("--"));
    ApplyAddressCount(window);

    AddressTableModel& cells = window.Cells();
    for (int row = 1; row <= kRowCount; ++row)
        for (int col = kNumberColumn; col < kTableColumns; ++col)
            cells.SetText(col, row, DefaultCellText(col, row));
    cells.SetText(kNumberColumn, 0, QStringLiteral("Кнопка"));
    cells.SetText(kTypeColumn, 0, QStringLiteral("Тип"));
    cells.SetText(kAddressColumn, 0, QStringLiteral("Адрес"));
    cells.SetText(kLineColumn, 0, QStringLiteral("Линия"));
    cells.SetText(kNameColumn, 0, QStringLiteral("Имя"));
}

void ApplyAddressCount(ConfigDocument& window) {
    // The field may spell any 32-bit value while it is being edited; the header row is added
    // without overflowing.
    const long long rows = static_cast<long long>(window.AddressCountValue()) + 1;
    window.SetRowCount(static_cast<int>(std::min<long long>(rows, INT_MAX)));
}

void SelectCell(ConfigDocument& window, SelectionRecord& selection, std::int32_t col,
                std::int32_t row) {
    selection.SelectedCol = col;
    selection.SelectedRow = row;
    // Only the address, line and name columns are edited in place; the type changes by cycling.
    window.SetEditingOption(col > kTypeColumn);
}

void CycleRowType(ConfigDocument& window, const SelectionRecord& selection, RowTypeStore& rowTypes,
                  const ImageBytes& image) {
    const std::int32_t row = selection.SelectedRow;
    if (selection.SelectedCol != kTypeColumn || row < 1 || row > kRowCount)
        return;
    // Any code above 2 (a decoded image may bring one) steps to 0, as 255 + 1 does on 8 bits.
    std::uint8_t code = static_cast<std::uint8_t>(rowTypes[row] + 1);
    if (code >= kTypeNameCount)
        code = 0;
    rowTypes[row] = code;

    AddressTableModel& cells = window.Cells();
    cells.SetText(kTypeColumn, row, TypeNames[code]);
    // The line comes from the image as last decoded or encoded, never from the cell's text.
    cells.SetText(kLineColumn, row, RowLineText(image, row, code));
}

} // namespace zumir
