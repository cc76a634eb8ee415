#pragma once
// The two conversions between the configuration image and the window.
#include "model/ConfigImage.h"
#include "model/RowTypes.h"
#include "model/TableWindow.h"

#include <QString>

namespace zumir {

// Shows the image: address count, rows 1..512, type codes, both check boxes, the button count.
// Fails on no byte value.
void DecodeImage(const ImageBytes& image, RowTypeStore& rowTypes, TableWindow& window);

// The numbers a row of the configuration may hold.
constexpr std::int32_t kHighestAddress = 255;
constexpr std::int32_t kHighestLine = 256;

// Fills bytes 0..6661 from the window. The first address or line cell that holds no integer
// throws the conversion Error at once, leaving what was written before it. So does, within the
// address count, an address outside 0..255 or a line outside 1..256 (rows of type 0 and 1), with
// a message that names the value, its row and column, and the range. Rows beyond the count are
// stored modulo 256.
void EncodeImage(ImageBytes& image, const RowTypeStore& rowTypes, TableWindow& window);

// Row row's name (1..512) as a decoding shows it: the field's bytes up to the first zero, taken
// from the code page.
QString NameFromImage(const ImageBytes& image, int row);

} // namespace zumir
