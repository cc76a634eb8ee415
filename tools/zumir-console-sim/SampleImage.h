#pragma once
// The image the simulator answers with when it is given no settings file.
#include "model/ConfigImage.h"

#include <QString>

namespace zumir::sim {

struct SampleRow {
    int row;
    std::uint8_t type;
    std::uint8_t address;
    int line; // 1..256; ignored for type 2
    const char16_t* name;
};

// Five named addresses of every type; the rest of the rows as a fresh console holds them.
inline constexpr SampleRow kSampleRows[] = {
    {1, 0, 1, 1, u"Вход"},       {2, 1, 2, 2, u"Склад"},    {3, 2, 10, 1, u"Цифр.АУ-1"},
    {4, 0, 200, 256, u"Охрана"}, {5, 1, 255, 3, u"Пост 5"},
};
inline constexpr int kSampleAddressCount = 5;
inline constexpr int kSampleButtonCount = 12;

// The sample: the rows above, a second console present, 12 buttons, the control byte, and a
// counting pattern in the bytes after the fields, which a console keeps for itself.
ImageBytes SampleImage();

} // namespace zumir::sim
