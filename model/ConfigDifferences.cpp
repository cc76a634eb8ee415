#include "ConfigDifferences.h"

#include "model/AddressTable.h"
#include "model/ImageCheck.h"
#include "model/ImageFields.h"
#include "model/PrintableText.h"
#include "model/RowTypes.h"

#include <algorithm>

namespace zumir {
namespace {

const QString kAbsent = QStringLiteral("—");

// A row as the window's table shows it after a decoding; absent beyond the count.
struct RowText {
    bool present = false;
    QString type;
    QString address;
    QString line;
    QString name;
};

RowText RowOf(const ImageBytes& image, int row) {
    const std::uint8_t code = RowTypeCode(image, row);
    return {true, TypeCellText(code), QString::number(RowAddress(image, row)),
            RowLineText(image, row, code), Printable(RowName(image, row))};
}

QString YesNo(bool set) {
    return set ? QStringLiteral("да") : QStringLiteral("нет");
}

} // namespace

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
    field(0, QStringLiteral("Количество адресов"), QString::number(StoredAddressCount(x)),
          QString::number(StoredAddressCount(y)));
    if (a.hasConsoleFields && b.hasConsoleFields) {
        field(0, QStringLiteral("Наличие 2-ого пульта"), YesNo(SecondConsolePresent(x)),
              YesNo(SecondConsolePresent(y)));
        field(0, QStringLiteral("Данный пульт 2-й"), YesNo(ThisConsoleSecond(x)),
              YesNo(ThisConsoleSecond(y)));
        if (scope == DiffScope::Shown)
            field(0, QStringLiteral("Количество кнопок"), QString::number(ButtonCount(x)),
                  QString::number(ButtonCount(y)));
    }

    const int rowsA = UsedRows(StoredAddressCount(x));
    const int rowsB = UsedRows(StoredAddressCount(y));
    auto line = [](const RowText& text) {
        return text.present && !text.line.isEmpty() ? text.line : kAbsent;
    };
    auto plain = [](const RowText& text, const QString& value) {
        return text.present ? value : kAbsent;
    };
    for (int row = 1; row <= std::max(rowsA, rowsB); ++row) {
        const RowText from = row <= rowsA ? RowOf(x, row) : RowText{};
        const RowText to = row <= rowsB ? RowOf(y, row) : RowText{};
        auto rowField = [&](const QString& name, const QString& was, const QString& is,
                            bool named) {
            // A row beyond the count has no name at all, which differs from an empty one.
            if (was != is || from.present != to.present)
                changes.push_back({row, name, was, is, named, !from.present, !to.present});
        };
        rowField(QStringLiteral("Тип"), plain(from, from.type), plain(to, to.type), false);
        rowField(QStringLiteral("Адрес"), plain(from, from.address), plain(to, to.address), false);
        if (line(from) != line(to))
            changes.push_back({row, QStringLiteral("Линия"), line(from), line(to), false,
                               !from.present, !to.present});
        rowField(QStringLiteral("Имя"), plain(from, from.name), plain(to, to.name), true);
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
    return QStringLiteral("%1%2: %3 → %4")
        .arg(prefix, change.field, value(change.from, change.fromAbsent),
             value(change.to, change.toAbsent));
}

QStringList DiffChangeLines(const std::vector<DiffChange>& changes, int limit) {
    QStringList lines;
    const auto total = static_cast<qsizetype>(changes.size());
    const qsizetype shown = limit > 0 ? std::min<qsizetype>(total, limit) : total;
    for (qsizetype i = 0; i < shown; ++i)
        lines << DiffChangeText(changes[static_cast<std::size_t>(i)]);
    if (shown < total)
        lines << QStringLiteral("… и ещё %1").arg(total - shown);
    return lines;
}

} // namespace zumir
