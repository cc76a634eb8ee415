#pragma once
// The fields of a configuration image read as the table shows them: each rule that turns a byte
// of the image into what the operator sees (or back) is written here once, for the window's
// decoding, the CSV table, a paste, type cycling and the command-line tool alike.
#include "model/ConfigImage.h"

#include <QString>
#include <algorithm>
#include <cstdint>

namespace zumir {

// The rows the console uses for an address count (the field's value, or the count an image
// stores): at least one, at most 512.
constexpr int UsedRows(int addressCount) {
    return std::clamp(addressCount, 1, kRowCount);
}

// Row row's (1..512) fields.
constexpr std::uint8_t RowTypeCode(const ImageBytes& image, int row) {
    return image[TypeCodeOffset(row)];
}
constexpr std::uint8_t RowAddress(const ImageBytes& image, int row) {
    return image[AddressOffset(row)];
}
constexpr std::uint8_t RowLineCode(const ImageBytes& image, int row) {
    return image[LineCodeOffset(row)];
}

// A line as the table shows it: the stored code plus one (code 0 is line 1, 255 is line 256).
QString LineText(std::uint8_t lineCode);
// The code a line number is stored as: its low 8 bits minus one ("1" gives 0, "256" gives 255).
std::uint8_t LineCodeOf(std::int32_t line);
// Row row's line cell for a row of type typeCode: its line as LineText shows it, or the empty
// text for a type without a line.
QString RowLineText(const ImageBytes& image, int row, std::uint8_t typeCode);
// Row row's name as a decoding shows it: the field's bytes up to the first zero, taken from the
// code page.
QString RowName(const ImageBytes& image, int row);

// The flags and the button count.
constexpr bool SecondConsolePresent(const ImageBytes& image) {
    return image[kSecondConsolePresentOffset] != 0;
}
constexpr bool ThisConsoleSecond(const ImageBytes& image) {
    return image[kThisConsoleSecondOffset] != 0;
}
constexpr std::uint8_t ButtonCount(const ImageBytes& image) {
    return image[kButtonCountOffset];
}

} // namespace zumir
