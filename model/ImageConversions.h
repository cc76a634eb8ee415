#pragma once
// The two conversions between the configuration image and the window.
#include "model/CellCheck.h"
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <QString>

namespace zumir {

// Shows the image: address count, rows 1..512, type codes, both check boxes, the button count.
// Fails on no byte value.
void DecodeImage(const ImageBytes& image, RowTypeStore& rowTypes, ConfigDocument& window);

// Fills bytes 0..6661 from the window, for the console: the button count byte is 0, as the
// console expects. The first cell that FindCellFault refuses (an address or line cell that holds
// no integer; within the address count an address outside 0..255 or a line outside 1..256, rows
// of type 0 and 1) throws CellError at once, leaving what was written before it. Rows beyond the
// count are stored modulo 256. The line byte of a row of type 2 is 0; that of a row whose code is
// above 2 is left as the image holds it, since what such a type keeps there is the console's.
void EncodeImage(ImageBytes& image, const RowTypeStore& rowTypes, ConfigDocument& window);

// The button count the window shows (Edit1, from the last read or load): 0 for "--" or any text
// that is no count 0..255.
std::uint8_t ShownButtonCount(const ConfigDocument& window);

// What a settings file keeps: EncodeImage, with the button count the window shows.
void EncodeImageForFile(ImageBytes& image, const RowTypeStore& rowTypes, ConfigDocument& window);

} // namespace zumir
