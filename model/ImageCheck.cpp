/*
 * Inspects a raw image without altering it, on two levels: the first fault that rules it out, and
 * a list of values that are merely unusual. The list can be reduced by what another image already
 * holds, and both kinds of finding are turned into text here. The stored address count feeds both
 * levels and also decides how many rows are examined.
 */
#include "model/ImageCheck.h"

#include "model/AddressTable.h"
#include "model/CellCheck.h"
#include "model/NameCharacters.h"
#include "model/RowTypes.h"

#include <algorithm>

namespace zumir {
namespace {

std::uint8_t At(const ImageBytes& image, int offset) {
    return image[static_cast<std::size_t>(offset)];
}

// A byte as two upper-case hexadecimal digits.
QString Hex(int byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper();
}

QString AddressCountOutsideText(int count) {
    return QStringLiteral("количество адресов %1 вне 1…512").arg(count);
}

bool CountInRange(int count) {
    return count >= kMinAddressCount && count <= kMaxAddressCount;
}

} // namespace

QString ImageFaultText(const ImageFault& fault) {
    switch (fault.kind) {
    case ImageFault::Kind::ControlByte:
        return QStringLiteral("контрольный байт 0x%1, а должен быть 0x34").arg(Hex(fault.value));
    case ImageFault::Kind::AddressCount:
        return AddressCountOutsideText(fault.value);
    }
    return {};
}

int StoredAddressCount(const ImageBytes& image) {
    // Low byte first: bytes 0x2C and 0x01 give 44 + 256 = 300.
    return image[kAddressCountOffset] + 256 * image[kAddressCountOffset + 1];
}

std::optional<ImageFault> FindImageFault(const ImageBytes& image) {
    using Kind = ImageFault::Kind;
    // The control byte is tested first, so an image with both faults reports only this one.
    if (image[kControlByteOffset] != kControlByteValue)
        return ImageFault{Kind::ControlByte, image[kControlByteOffset]};
    if (const int count = StoredAddressCount(image); !CountInRange(count))
        return ImageFault{Kind::AddressCount, count};
    return std::nullopt;
}

std::vector<UnusualValue> FindUnusualValues(const ImageBytes& image) {
    using Kind = UnusualValue::Kind;
    std::vector<UnusualValue> found;
    const int count = StoredAddressCount(image);
    if (!CountInRange(count))
        found.push_back({Kind::AddressCount, 0, count});
    // An address count outside the range is listed, yet rows are still examined: UsedRows brings 0
    // up to 1, so row 1 is checked.
    for (int row = 1; row <= UsedRows(count); ++row) {
        const std::uint8_t type = At(image, TypeCodeOffset(row));
        if (type >= kTypeNameCount)
            found.push_back({Kind::TypeCode, row, type});
        // Every byte is a line 1..256 for the types that have one; type 2 is encoded with 0.
        if (const std::uint8_t line = At(image, LineCodeOffset(row));
            type < kTypeNameCount && !HasLine(type) && line != 0)
            found.push_back({Kind::LineCode, row, line});
        // The name ends at its first zero byte; what follows it means nothing.
        const auto firstOfRow = static_cast<std::ptrdiff_t>(found.size());
        for (int i = 0; i < kNameSize && At(image, NameOffset(row) + i) != 0; ++i) {
            const std::uint8_t byte = At(image, NameOffset(row) + i);
            const UnusualValue value{Kind::NameByte, row, byte};
            // The search starts at this row's first finding, so the same byte in another row is
            // listed again. The start is kept as an index because push_back may invalidate
            // iterators. If 0x09 is no name byte, the name bytes 09 41 09 00 give one entry.
            if (!IsNameByte(byte) &&
                std::find(found.begin() + firstOfRow, found.end(), value) == found.end())
                found.push_back(value);
        }
    }
    return found;
}

std::vector<UnusualValue> UnusualValuesNotHeld(const ImageBytes& image,
                                               const std::optional<ImageBytes>& held) {
    std::vector<UnusualValue> values = FindUnusualValues(image);
    if (!held)
        return values;
    const std::vector<UnusualValue> kept = FindUnusualValues(*held);
    // Equality covers kind, row and value: byte 0x09 in the name of row 3 is dropped only if row 3
    // of held has it too, at whatever position in the name.
    std::erase_if(values, [&](const UnusualValue& value) {
        return std::find(kept.begin(), kept.end(), value) != kept.end();
    });
    return values;
}

QString UnusualValueText(const UnusualValue& value) {
    switch (value.kind) {
    case UnusualValue::Kind::AddressCount:
        return AddressCountOutsideText(value.value);
    case UnusualValue::Kind::TypeCode:
        return QStringLiteral("строка %1: код типа %2").arg(value.row).arg(value.value);
    // FindUnusualValues reports a line byte only for a known type without a line, so the type's
    // name can be fixed here and the value need not carry the code.
    case UnusualValue::Kind::LineCode:
        return QStringLiteral("строка %1: у типа «%2» байт линии %3")
            .arg(value.row)
            .arg(TypeNames[2])
            .arg(value.value);
    case UnusualValue::Kind::NameByte:
        return QStringLiteral("строка %1: в имени байт 0x%2").arg(value.row).arg(Hex(value.value));
    }
    return {};
}

QStringList UnusualValueLines(const std::vector<UnusualValue>& values, int limit) {
    QStringList lines;
    const auto total = static_cast<qsizetype>(values.size());
    // With 25 values, a limit of 10 gives ten texts and a closing line counting the other 15, so
    // the result can be one line longer than the limit. A negative limit acts like 0.
    const qsizetype shown = limit > 0 ? std::min<qsizetype>(total, limit) : total;
    for (qsizetype i = 0; i < shown; ++i)
        lines << UnusualValueText(values[static_cast<std::size_t>(i)]);
    if (shown < total)
        lines << QStringLiteral("… и ещё %1").arg(total - shown);
    return lines;
}

} // namespace zumir
