#include "model/TableFind.h"

#include "model/ConfigImage.h"
#include "model/IntegerText.h"

#include <algorithm>
#include <array>

namespace zumir {

namespace {

// The columns looked in, in the order a row is read.
constexpr std::array<int, 2> kFoundColumns = {kAddressColumn, kNameColumn};

// The number a text of decimal digits alone spells; nothing for any other text.
std::optional<std::int32_t> DecimalNumber(QStringView text) {
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return TryStrToInt(text);
}

} // namespace

bool CellMatches(int col, QStringView cellText, QStringView wanted) {
    const QStringView text = wanted.trimmed();
    if (text.isEmpty())
        return false;
    if (col == kNameColumn)
        return cellText.contains(text, Qt::CaseInsensitive);
    if (col == kAddressColumn) {
        const std::optional<std::int32_t> number = DecimalNumber(text);
        return number && TryStrToInt(cellText) == number;
    }
    return false;
}

std::optional<CellPosition> FindNextMatch(const CellStore& cells, int rowCount,
                                          const QString& wanted, CellPosition after) {
    const int rows = std::clamp(rowCount, 0, kRowCount);
    if (rows == 0 || wanted.trimmed().isEmpty())
        return std::nullopt;
    // Cells are counted in reading order from the first address; `after` is the last one tried.
    const int perRow = int(kFoundColumns.size());
    const int total = rows * perRow;
    int start = -1;
    if (after.row >= 1 && after.row <= rows) {
        // The cells looked in at or left of after's column; a cell between them counts as the one
        // on its left, a cell left of the address as the one before the address.
        const auto before = std::count_if(kFoundColumns.begin(), kFoundColumns.end(),
                                          [&](int col) { return col <= after.col; });
        start = (after.row - 1) * perRow + int(before) - 1;
    }
    for (int step = 1; step <= total; ++step) {
        const int cell = ((start + step) % total + total) % total;
        const CellPosition position{kFoundColumns[std::size_t(cell % perRow)], cell / perRow + 1};
        if (CellMatches(position.col, cells.Text(position.col, position.row), wanted))
            return position;
    }
    return std::nullopt;
}

} // namespace zumir
