/*
 * Looks for the first fault of an image and words it for the operator. The search goes from the
 * fields outside the table to the rows, and the order matters: each check makes the next one
 * meaningful, the count bounding the rows and the type code deciding what the line byte may be.
 * The result carries only kind, row and value; the text is built from it separately, so a caller
 * can test an image without showing anything.
 */
#include "model/ImageCheck.h"

#include "model/AddressTable.h"
#include "model/NameCharacters.h"
#include "model/RowTypes.h"

namespace zumir {
namespace {

std::uint8_t At(const ImageBytes& image, int offset) {
    return image[static_cast<std::size_t>(offset)];
}

// A byte as two upper-case hexadecimal digits.
QString Hex(int byte) {
    // Padded to two digits: 9 gives "09", 152 gives "98".
    return QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper();
}

} // namespace

QString ImageFaultText(const ImageFault& fault) {
    switch (fault.kind) {
    case ImageFault::Kind::ControlByte:
        return QStringLiteral("контрольный байт 0x%1, а должен быть 0x34").arg(Hex(fault.value));
    case ImageFault::Kind::AddressCount:
        return QStringLiteral("количество адресов %1 вне 1…512").arg(fault.value);
    case ImageFault::Kind::TypeCode:
        return QStringLiteral("строка %1: код типа %2, а допустимы 0, 1 и 2")
            .arg(fault.row)
            .arg(fault.value);
    case ImageFault::Kind::LineCode:
        return QStringLiteral("строка %1: у типа «Цифр. АУ» нет линии, а байт линии %2")
            .arg(fault.row)
            .arg(fault.value);
    case ImageFault::Kind::NameByte:
        return QStringLiteral("строка %1: в имени байт 0x%2, не буква кодовой страницы 1251")
            .arg(fault.row)
            .arg(Hex(fault.value));
    }
    // The switch has no default and names every kind; only a value outside the enumeration gets
    // here, and its text is empty.
    return {};
}

// Low byte first: bytes 0x01, 0x01 give 1 + 256 = 257.
int StoredAddressCount(const ImageBytes& image) {
    return image[kAddressCountOffset] + 256 * image[kAddressCountOffset + 1];
}

std::optional<ImageFault> FindImageFault(const ImageBytes& image) {
    using Kind = ImageFault::Kind;
    if (image[kControlByteOffset] != kControlByteValue)
        return ImageFault{Kind::ControlByte, 0, image[kControlByteOffset]};
    const int count = StoredAddressCount(image);
    // Must come before the row loop, which uses the count to compute offsets into the image.
    if (count < kMinAddressCount || count > kMaxAddressCount)
        return ImageFault{Kind::AddressCount, 0, count};
    for (int row = 1; row <= count; ++row) {
        const std::uint8_t type = At(image, TypeCodeOffset(row));
        // Checked before the line byte, because HasLine answers false for every code above 1: an
        // unknown code 7 would otherwise be reported as a line fault.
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
