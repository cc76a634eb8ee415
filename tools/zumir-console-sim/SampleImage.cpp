/*
 * Builds the default image in one pass: a zeroed array takes the address count, low byte first,
 * then the listed rows, the console fields and a pattern in the tail.
 */
#include "SampleImage.h"

#include "platform/AnsiCodePage.h"

#include <algorithm>

namespace zumir::sim {
namespace {

std::uint8_t& At(ImageBytes& image, int offset) {
    return image[static_cast<std::size_t>(offset)];
}

} // namespace

ImageBytes SampleImage() {
    ImageBytes image{};
    image[kAddressCountOffset] = kSampleAddressCount & 0xFF;
    image[kAddressCountOffset + 1] = kSampleAddressCount >> 8;
    for (const SampleRow& r : kSampleRows) {
        At(image, TypeCodeOffset(r.row)) = r.type;
        At(image, AddressOffset(r.row)) = r.address;
        At(image, LineCodeOffset(r.row)) = r.type <= 1 ? static_cast<std::uint8_t>(r.line - 1) : 0;
        // Cut after encoding, so the limit counts bytes; a shorter name keeps zeros behind it.
        const QByteArray name = ToAnsi(QString::fromUtf16(r.name)).left(kNameSize);
        std::copy(name.begin(), name.end(), image.begin() + NameOffset(r.row));
    }
    image[kControlByteOffset] = kControlByteValue;
    image[kSecondConsolePresentOffset] = 1;
    image[kThisConsoleSecondOffset] = 0;
    image[kButtonCountOffset] = kSampleButtonCount;
    for (std::size_t i = kUnusedOffset; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return image;
}

} // namespace zumir::sim
