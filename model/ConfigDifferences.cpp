/*
 * Compares two configuration images field by field and words the differences for display.
 * DiffChanges lists the fields of the whole configuration first, under row 0, then the table rows
 * in ascending order. Both sides are compared as display texts, so a change is reported when what
 * the reader would see differs. DiffChangeText makes one line of a change, and DiffChangeLines
 * makes the list, cut to a limit.
 */
#include "ConfigDifferences.h"

#include "model/AddressTable.h"
#include "model/ImageCheck.h"
#include "model/ImageFields.h"
#include "model/PrintableText.h"
#include "model/RowTypes.h"

#include <algorithm>

namespace zumir {
namespace {

// Stands both for a row beyond the count and for a row whose type has no line.
const QString kAbsent = QStringLiteral("—");

// A row's texts, or none beyond the count.
struct ShownRow {
    bool present = false;
    RowText text;
};

ShownRow RowOf(const ImageBytes& image, int row) {
    return {true, RowTextOf(image, row)};
}

} // namespace

QString YesNoText(bool set) {
    return set ? QStringLiteral("да") : QStringLiteral("нет");
}

RowText RowTextOf(const ImageBytes& image, int row, bool printable) {
    const std::uint8_t code = RowTypeCode(image, row);
    const QString name = RowName(image, row);
    return {TypeCellText(code), QString::number(RowAddress(image, row)),
            RowLineText(image, row, code), printable ? Printable(name) : name};
}

std::vector<DiffChange> DiffChanges(const Configuration& a, const Configuration& b,
                                    DiffScope scope) {
    std::vector<DiffChange> changes;
    auto field = [&](int row, const QString& name, const QString& from, const QString& to,
                     bool named = false) {
        if (from != to)
            changes.push_back({row, name, from, to, named});
    };
    const ImageBytes& x = a.image;
    const ImageBytes& y = b.image;
    field(0, kAddressCountLabel, QString::number(StoredAddressCount(x)),
          QString::number(StoredAddressCount(y)));
    // An image without console fields has nothing to compare here, so one such side drops these
    // fields altogether.
    if (a.hasConsoleFields && b.hasConsoleFields) {
        field(0, kSecondPresentLabel, YesNoText(SecondConsolePresent(x)),
              YesNoText(SecondConsolePresent(y)));
        field(0, kThisSecondLabel, YesNoText(ThisConsoleSecond(x)),
              YesNoText(ThisConsoleSecond(y)));
        // The button count is compared for the shown scope alone.
        if (scope == DiffScope::Shown)
            field(0, kButtonCountLabel, QString::number(ButtonCount(x)),
                  QString::number(ButtonCount(y)));
    }

    const int rowsA = UsedRows(StoredAddressCount(x));
    const int rowsB = UsedRows(StoredAddressCount(y));
    auto line = [](const ShownRow& shown) {
        return shown.present && !shown.text.line.isEmpty() ? shown.text.line : kAbsent;
    };
    auto plain = [](const ShownRow& shown, const QString& value) {
        return shown.present ? value : kAbsent;
    };
    // Runs to the longer table, so added and removed rows are reported too. With 3 rows against 5,
    // rows 4 and 5 have an absent "from" side, and their type, address and name are each listed as
    // a change from the dash.
    for (int row = 1; row <= std::max(rowsA, rowsB); ++row) {
        const ShownRow from = row <= rowsA ? RowOf(x, row) : ShownRow{};
        const ShownRow to = row <= rowsB ? RowOf(y, row) : ShownRow{};
        // Presence is compared besides the text because a name may itself be "—", which would
        // otherwise equal the mark of an absent row.
        auto rowField = [&](const QString& name, const QString& was, const QString& is,
                            bool named) {
            // A row beyond the count has no name at all, which differs from an empty one.
            if (was != is || from.present != to.present)
                changes.push_back({row, name, was, is, named, !from.present, !to.present});
        };
        rowField(QStringLiteral("Тип"), plain(from, from.text.type), plain(to, to.text.type),
                 false);
        rowField(QStringLiteral("Адрес"), plain(from, from.text.address),
                 plain(to, to.text.address), false);
        // Compared by text alone, unlike the other columns: a row without a line and an absent row
        // both show the dash, and a change from dash to dash would tell the reader nothing.
        if (line(from) != line(to))
            changes.push_back({row, QStringLiteral("Линия"), line(from), line(to), false,
                               !from.present, !to.present});
        rowField(QStringLiteral("Имя"), plain(from, from.text.name), plain(to, to.text.name), true);
    }
    return changes;
}

QString DiffChangeText(const DiffChange& change) {
    // Names are quoted, so that one of blanks is seen; the dash of an absent row is not.
    auto value = [&](const QString& text, bool absent) {
        return change.named && !absent ? QStringLiteral("«%1»").arg(text) : text;
    };
    const QString prefix =
        change.row == 0 ? QString() : QStringLiteral("строка %1: ").arg(change.row);
    // All four texts go in with a single arg call, so a "%1" inside a name is not taken for a
    // place marker. A name "A" in an added row 4 gives "строка 4: Имя: — → «A»".
    return QStringLiteral("%1%2: %3 → %4")
        .arg(prefix, change.field, value(change.from, change.fromAbsent),
             value(change.to, change.toAbsent));
}

QStringList DiffChangeLines(const std::vector<DiffChange>& changes, int limit) {
    QStringList lines;
    const auto total = static_cast<qsizetype>(changes.size());
    // A limit of 0 or less means no limit.
    const qsizetype shown = limit > 0 ? std::min<qsizetype>(total, limit) : total;
    for (qsizetype i = 0; i < shown; ++i)
        lines << DiffChangeText(changes[static_cast<std::size_t>(i)]);
    // The closing line comes on top of the limit: 10 changes with limit 3 give three lines and "…
    // и ещё 7", four in all.
    if (shown < total)
        lines << QStringLiteral("… и ещё %1").arg(total - shown);
    return lines;
}

} // namespace zumir
