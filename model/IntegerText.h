#pragma once
// The platform's text-to-integer conversion, used wherever a cell or field must hold an integer.
#include <QString>
#include <cstdint>
#include <optional>

namespace zumir {

// Optional leading blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "0x" (also "X", "0X"). Nothing may follow. The value must fit 32 bits signed; up to
// eight hexadecimal digits are taken as their 32-bit two's complement.
std::optional<std::int32_t> TryStrToInt(QStringView text);

// As TryStrToInt; any other text throws Error "Значение «<text>» не является целым числом.".
std::int32_t StrToInt(const QString& text);

} // namespace zumir
