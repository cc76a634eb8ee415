/*
 * Turns bytes of a configuration image into the line and name texts of a table row, and a line
 * number back into its stored byte.
 */
#include "model/ImageFields.h"

#include "model/RowTypes.h"
#include "platform/AnsiCodePage.h"

#include <cstring>

namespace zumir {

QString LineText(std::uint8_t lineCode) {
    return QString::number(int{lineCode} + 1);
}

std::uint8_t LineCodeOf(std::int32_t line) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(line) - 1U);
}

QString RowLineText(const ImageBytes& image, int row, std::uint8_t typeCode) {
    return HasLine(typeCode) ? LineText(RowLineCode(image, row)) : QString();
}

QString RowName(const ImageBytes& image, int row) {
    const char* field = reinterpret_cast<const char*>(image.data() + NameOffset(row));
    const void* zero = std::memchr(field, 0, kNameSize);
    // A name that fills its field has no zero, so kNameSize bounds it.
    const qsizetype length = zero ? static_cast<const char*>(zero) - field : kNameSize;
    return FromAnsi(field, length);
}

} // namespace zumir
