#pragma once
// Whether an image is a configuration the console may be given: what the window's encoding
// produces, checked before anything is sent.
#include "model/ConfigImage.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace zumir {

struct ImageFault {
    enum class Kind {
        // The byte at offset 6658 is not 0x34.
        ControlByte,
        // The address count is outside 1..512.
        AddressCount,
        // A row's type code is above 2.
        TypeCode,
        // A row without a line (type 2) holds a line byte other than 0.
        LineCode,
        // A row's name holds a byte that is no character of a name (a control code, or 0x98,
        // which Windows-1251 leaves without a letter).
        NameByte,
    };
    Kind kind = Kind::ControlByte;
    // The row 1..512 at fault; 0 for the fields outside the table.
    int row = 0;
    // The value found: the byte, or the address count.
    int value = 0;
};

// The first fault of the image, or none. Only the rows within the address count are checked:
// the rows beyond it are carried along but mean nothing to the console.
std::optional<ImageFault> FindImageFault(const ImageBytes& image);

// The fault in the operator's words, without a full stop ("строка 3: в имени байт 0x09, не буква
// кодовой страницы 1251"): the same text wherever an image is refused.
QString ImageFaultText(const ImageFault& fault);

// The address count as stored, 0..65535.
int StoredAddressCount(const ImageBytes& image);

} // namespace zumir
