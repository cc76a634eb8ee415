#include "model/ImageCheck.h"

#include "model/AddressTable.h"
#include "model/NameCharacters.h"
#include "model/RowTypes.h"

namespace zumir {
namespace {

std::uint8_t At(const ImageBytes& image, int offset) {
    return image[static_cast<std::size_t>(offset)];
}

} // namespace

int StoredAddressCount(const ImageBytes& image) {
    return image[kAddressCountOffset] + 256 * image[kAddressCountOffset + 1];
}

std::optional<ImageFault> FindImageFault(const ImageBytes& image) {
    using Kind = ImageFault::Kind;
    if (image[kControlByteOffset] != kControlByteValue)
        return ImageFault{Kind::ControlByte, 0, image[kControlByteOffset]};
    const int count = StoredAddressCount(image);
    if (count < kMinAddressCount || count > kMaxAddressCount)
        return ImageFault{Kind::AddressCount, 0, count};
    for (int row = 1; row <= count; ++row) {
        const std::uint8_t type = At(image, TypeCodeOffset(row));
        if (type >= kTypeNameCount)
            return ImageFault{Kind::TypeCode, row, type};
        // Every byte is a line 1..256 for the types that have one; the others are encoded as 0.
        const std::uint8_t line = At(image, LineCodeOffset(row));
        if (!HasLine(type) && line != 0)
            return ImageFault{Kind::LineCode, row, line};
        // The name ends at its first zero byte; what follows it means nothing.
        for (int i = 0; i < kNameSize && At(image, NameOffset(row) + i) != 0; ++i)
            if (const std::uint8_t byte = At(image, NameOffset(row) + i); !IsNameByte(byte))
                return ImageFault{Kind::NameByte, row, byte};
    }
    return std::nullopt;
}

} // namespace zumir
