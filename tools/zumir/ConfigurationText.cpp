/*
 * Renders one configuration image in two forms: aligned text lines and a JSON object. Both walk
 * the rows from 1 up to the same limit and take their cells from RowTextOf, so they cover the same
 * rows. Where the configuration lacks the console's own fields, the text shows a dash and the JSON
 * a null, and the image is not asked for those values.
 */
#include "ConfigurationText.h"

#include "model/AddressTable.h"
#include "model/ImageCheck.h"
#include "model/ImageFields.h"
#include "model/PrintableText.h"
#include "model/RowTypes.h"
#include "platform/AnsiCodePage.h"
#include "platform/NativePath.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

namespace zumir::cli {
namespace {

const QString kAbsent = QStringLiteral("—");

// The rows the window shows for the stored count.
int ShownRows(const ImageBytes& image) {
    return UsedRows(StoredAddressCount(image));
}

// Pads on the right and never cuts: a text of 3 characters at width 5 gains 2 blanks, while one
// longer than the width gives a negative difference, raised to 0, and comes back whole.
QString Padded(const QString& text, qsizetype width) {
    return text + QString(std::max<qsizetype>(0, width - text.size()), u' ');
}

} // namespace

QStringList ShowLines(const Configuration& configuration) {
    const ImageBytes& image = configuration.image;
    QStringList lines;
    lines << QStringLiteral("%1: %2").arg(kAddressCountLabel).arg(StoredAddressCount(image));
    if (configuration.hasConsoleFields) {
        lines << QStringLiteral("%1: %2").arg(kSecondPresentLabel,
                                              YesNoText(SecondConsolePresent(image)));
        lines << QStringLiteral("%1: %2").arg(kThisSecondLabel,
                                              YesNoText(ThisConsoleSecond(image)));
        lines << QStringLiteral("%1: %2").arg(kButtonCountLabel).arg(ButtonCount(image));
    } else {
        lines << QStringLiteral("%1: %2").arg(kSecondPresentLabel, kAbsent)
              << QStringLiteral("%1: %2").arg(kThisSecondLabel, kAbsent)
              << QStringLiteral("%1: %2").arg(kButtonCountLabel, kAbsent);
    }

    const int rows = ShownRows(image);
    std::vector<std::array<QString, 5>> table;
    // The titles go in as an ordinary row, so the width pass below counts them too and no column
    // gets narrower than its title.
    table.push_back({QStringLiteral("Кнопка"), QStringLiteral("Тип"), QStringLiteral("Адрес"),
                     QStringLiteral("Линия"), QStringLiteral("Имя")});
    for (int row = 1; row <= rows; ++row) {
        const RowText text = RowTextOf(image, row);
        table.push_back({QString::number(row), text.type, text.address, text.line, text.name});
    }
    // Four widths serve five columns, as the name comes last and needs no padding. With "Адрес"
    // (5) as the widest cell of its column, each cell there fills 5 + 2 = 7 places.
    std::array<qsizetype, 4> widths{};
    for (const auto& cells : table)
        for (std::size_t col = 0; col < widths.size(); ++col)
            widths[col] = std::max(widths[col], cells[col].size());
    for (const auto& cells : table) {
        QString line;
        for (std::size_t col = 0; col < widths.size(); ++col)
            line += Padded(cells[col], widths[col] + 2);
        line += cells[4];
        // No blanks at the end of a row whose name is empty.
        while (line.endsWith(u' '))
            line.chop(1);
        lines << line;
    }
    return lines;
}

QJsonObject ConfigurationJson(const Configuration& configuration) {
    const ImageBytes& image = configuration.image;
    QJsonObject object;
    object[QStringLiteral("addressCount")] = StoredAddressCount(image);
    const bool known = configuration.hasConsoleFields;
    // A default QJsonValue is null, so the key stays in the object and a reader can tell "not
    // known" from false.
    object[QStringLiteral("secondConsolePresent")] =
        known ? QJsonValue(SecondConsolePresent(image)) : QJsonValue();
    object[QStringLiteral("thisConsoleSecond")] =
        known ? QJsonValue(ThisConsoleSecond(image)) : QJsonValue();
    object[QStringLiteral("buttonCount")] =
        known ? QJsonValue(int{ButtonCount(image)}) : QJsonValue();
    QJsonArray rows;
    for (int row = 1; row <= ShownRows(image); ++row) {
        const RowText text = RowTextOf(image, row, false);
        QJsonObject cells;
        cells[QStringLiteral("button")] = row;
        cells[QStringLiteral("type")] = text.type;
        cells[QStringLiteral("address")] = text.address.toInt();
        // An empty line text has to become null here, since toInt would turn it into 0, which
        // reads like a real line number.
        cells[QStringLiteral("line")] = text.line.isEmpty() ? QJsonValue() : text.line.toInt();
        cells[QStringLiteral("name")] = text.name;
        rows.append(cells);
    }
    object[QStringLiteral("rows")] = rows;
    return object;
}

} // namespace zumir::cli
