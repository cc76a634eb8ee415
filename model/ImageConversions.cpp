#include "model/ImageConversions.h"

#include "model/CellCheck.h"
#include "model/ImageCheck.h"
#include "model/ImageFields.h"
#include "model/IntegerText.h"
#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zumir {
namespace {

// The low 8 bits of a 32-bit value in two's complement: "300" gives 44, "-1" gives 255.
std::uint8_t LowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

// The cell's integer; a cell that would configure something else than typed (no integer, or a
// value the console cannot hold in a row it uses) ends the encoding there.
std::int32_t CellValue(const AddressTableModel& cells, int col, int row, std::uint8_t typeCode,
                       int usedRows) {
    const QString& text = cells.Text(col, row);
    if (const std::optional<CellFault> fault = FindCellFault(text, col, row, typeCode, usedRows))
        throw CellError(*fault);
    return TryStrToInt(text).value_or(0);
}

void StoreName(ImageBytes& image, int row, const QString& name) {
    const QByteArray bytes = ToAnsi(name);
    const qsizetype length = std::min<qsizetype>(bytes.size(), kNameSize);
    std::uint8_t* field = image.data() + NameOffset(row);
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(length));
    std::memset(field + length, 0, static_cast<std::size_t>(kNameSize - length));
}

} // namespace

void DecodeImage(const ImageBytes& image, RowTypeStore& rowTypes, ConfigDocument& window) {
    // The field bounds the count and shows the rows through its change report.
    window.SetAddressCountValue(StoredAddressCount(image));

    AddressTableModel& cells = window.Cells();
    for (int row = 1; row <= kRowCount; ++row) {
        const std::uint8_t code = RowTypeCode(image, row);
        rowTypes[row] = code;
        cells.SetText(kTypeColumn, row, TypeCellText(code));
        cells.SetText(kAddressColumn, row, QString::number(RowAddress(image, row)));
        cells.SetText(kLineColumn, row, RowLineText(image, row, code));
    }
    for (int row = 1; row <= kRowCount; ++row)
        cells.SetText(kNameColumn, row, RowName(image, row));
    window.RedrawTable();

    window.SetSecondConsolePresentChecked(SecondConsolePresent(image));
    window.SetThisConsoleSecondChecked(ThisConsoleSecond(image));
    window.SetButtonCountText(QString::number(ButtonCount(image)));
}

void EncodeImage(ImageBytes& image, const RowTypeStore& rowTypes, ConfigDocument& window) {
    // Every byte is stored as soon as it is known: a failing cell leaves exactly what came before.
    const int countValue = window.AddressCountValue();
    const auto count = static_cast<std::uint32_t>(countValue);
    image[kAddressCountOffset] = static_cast<std::uint8_t>(count & 0xFF);
    image[kAddressCountOffset + 1] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
    // The rows the console uses. Those beyond keep the reset's numbering (addresses up to 512),
    // take part in nothing and are stored as before.
    const int usedRows = UsedRows(countValue);

    const AddressTableModel& cells = window.Cells();
    for (int row = 1; row <= kRowCount; ++row) {
        const std::uint8_t code = rowTypes[row];
        image[TypeCodeOffset(row)] = code;
        image[AddressOffset(row)] = LowByte(CellValue(cells, kAddressColumn, row, code, usedRows));
        // Line n is kept as n - 1; a row without a line never has its cell read. What a code
        // above 2 does with the byte the program does not know: it stays as the console (or the
        // file) gave it.
        if (HasLine(code))
            image[LineCodeOffset(row)] =
                LineCodeOf(CellValue(cells, kLineColumn, row, code, usedRows));
        else if (code < kTypeNameCount)
            image[LineCodeOffset(row)] = 0;
    }
    for (int row = 1; row <= kRowCount; ++row)
        StoreName(image, row, cells.Text(kNameColumn, row));

    image[kSecondConsolePresentOffset] = window.SecondConsolePresentChecked() ? 1 : 0;
    image[kThisConsoleSecondOffset] = window.ThisConsoleSecondChecked() ? 1 : 0;
    image[kButtonCountOffset] = 0;
    image[kControlByteOffset] = kControlByteValue;
}

std::uint8_t ShownButtonCount(const ConfigDocument& window) {
    const std::optional<std::int32_t> count = TryStrToInt(window.ButtonCountText());
    return count && *count >= 0 && *count <= 255 ? static_cast<std::uint8_t>(*count) : 0;
}

void EncodeImageForFile(ImageBytes& image, const RowTypeStore& rowTypes, ConfigDocument& window) {
    EncodeImage(image, rowTypes, window);
    image[kButtonCountOffset] = ShownButtonCount(window);
}

} // namespace zumir
