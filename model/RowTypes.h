#pragma once
// The type code of each table row, and the names of the three types.
#include "model/ConfigImage.h"

#include <QString>
#include <array>
#include <cstdint>

namespace zumir {

// Indexed by row number 1..512; index 0 is unused. The only source of a row's type.
using RowTypeStore = PositionArray<std::uint8_t, kRowCount + 1>;

constexpr int kTypeNameCount = 3;
extern const std::array<QString, kTypeNameCount> TypeNames;

// The text of a type cell for any code. Codes above 2 (only a decoded image brings them) get a
// text that shows the unknown code; nothing reads past TypeNames.
QString TypeCellText(std::uint8_t code);

// Codes 0 and 1 carry a line number; every other code has none.
constexpr bool HasLine(std::uint8_t code) {
    return code <= 1;
}

} // namespace zumir
