#pragma once
// What an image holds that decides how it may be sent: the faults that make it no configuration
// at all, and the values the program would never make itself. A console's well-formed answer is
// its own configuration whatever it holds; these only name what it holds, and decide what a write
// asks or refuses before anything is sent.
#include "model/ConfigImage.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace zumir {

// What makes an image no configuration for a console: refused before anything is sent.
struct ImageFault {
    enum class Kind {
        // The byte at offset 6658 is not 0x34.
        ControlByte,
        // The address count is outside 1..512.
        AddressCount,
    };
    Kind kind = Kind::ControlByte;
    // The value found: the byte, or the address count.
    int value = 0;
};

// The fault of the image, or none.
std::optional<ImageFault> FindImageFault(const ImageBytes& image);

// The fault in the operator's words, without a full stop ("количество адресов 0 вне 1…512"): the
// same text wherever an image is refused.
QString ImageFaultText(const ImageFault& fault);

// A value the program's own editing never makes, as a console or a file may hold it.
struct UnusualValue {
    enum class Kind {
        // The address count is outside 1..512 (row 0).
        AddressCount,
        // A row's type code is above 2.
        TypeCode,
        // A row of type 2, which has no line, holds a line byte other than 0. (What a code above
        // 2 keeps there is unknown: its type code is named.)
        LineCode,
        // A row's name holds a byte that is no character of a name (a control code, or 0x98,
        // which Windows-1251 leaves without a letter); each such byte value once per row.
        NameByte,
    };
    Kind kind = Kind::TypeCode;
    // The row 1..512; 0 for the address count.
    int row = 0;
    // The byte, or the address count.
    int value = 0;

    bool operator==(const UnusualValue&) const = default;
};

// Every unusual value of the image, the address count first, then row by row. Only the rows in
// use (the count brought into 1..512) are looked at: the rows beyond it are carried along but
// mean nothing to the console.
std::vector<UnusualValue> FindUnusualValues(const ImageBytes& image);

// The values of image that held does not hold in the same place; all of them without held.
std::vector<UnusualValue> UnusualValuesNotHeld(const ImageBytes& image,
                                               const std::optional<ImageBytes>& held);

// The value in the operator's words: "строка 2: код типа 3", "строка 4: у типа «Цифр. АУ» байт
// линии 77", "строка 5: в имени байт 0x09", "количество адресов 0 вне 1…512".
QString UnusualValueText(const UnusualValue& value);

// The values' texts, at most limit of them, then "… и ещё N" for the rest; every one with a
// limit of 0.
QStringList UnusualValueLines(const std::vector<UnusualValue>& values, int limit = 0);

// How many lines the log gives the unusual values of a console's answer or a loaded file.
constexpr int kUnusualValueLogLines = 10;

// The address count as stored, 0..65535.
int StoredAddressCount(const ImageBytes& image);

} // namespace zumir
