/*
 * Decides whether an address or line cell can be encoded and words the refusal for the operator.
 * FindCellFault returns the first fault it meets, carrying the cell's position and text, and
 * CellFaultText and CellFaultTip turn that into Russian messages. The check and both messages take
 * their bounds from LowestValue and HighestValue, so the range shown is the range enforced.
 */
#include "model/CellCheck.h"

#include "model/IntegerText.h"
#include "model/RowTypes.h"

#include <algorithm>

namespace zumir {
namespace {

QString ColumnName(int col) {
    // Every column but the address one gets the line column's name; FindCellFault reports no
    // others.
    return col == kAddressColumn ? QStringLiteral("Адрес") : QStringLiteral("Линия");
}

} // namespace

std::int32_t LowestValue(int col) {
    return col == kLineColumn ? 1 : 0;
}

std::int32_t HighestValue(int col) {
    return col == kLineColumn ? kHighestLine : kHighestAddress;
}

std::optional<CellFault> FindCellFault(const QString& text, int col, int row, std::uint8_t typeCode,
                                       int usedRows) {
    if (row < 1 || row >= kTableRows)
        return std::nullopt;
    // A line cell whose type has no line passes whatever its text.
    if (col != kAddressColumn && !(col == kLineColumn && HasLine(typeCode)))
        return std::nullopt;
    const std::optional<std::int32_t> value = TryStrToInt(text);
    if (!value)
        return CellFault{CellFault::Kind::NotInteger, col, row, text};
    // The range binds used rows alone, while the integer test above binds all data rows. With
    // usedRows 10, address "300" is a fault in row 10 but not in row 12, where "abc" still is.
    if (row <= usedRows && (*value < LowestValue(col) || *value > HighestValue(col)))
        return CellFault{CellFault::Kind::OutOfRange, col, row, text};
    return std::nullopt;
}

QString CellFaultText(const CellFault& fault) {
    const QString where = QStringLiteral("Значение «%1» в строке %2, столбце «%3», ")
                              .arg(fault.text)
                              .arg(fault.row)
                              .arg(ColumnName(fault.col));
    if (fault.kind == CellFault::Kind::NotInteger)
        return where + QStringLiteral("не является целым числом.");
    return where + QStringLiteral("вне допустимого диапазона: от %1 до %2.")
                       .arg(LowestValue(fault.col))
                       .arg(HighestValue(fault.col));
}

QString CellFaultTip(const CellFault& fault) {
    const QString what = fault.kind == CellFault::Kind::NotInteger
                             ? QStringLiteral("Не целое число.")
                             : QStringLiteral("Вне допустимого диапазона.");
    return what + QStringLiteral(" %1: целое число от %2 до %3.")
                      .arg(ColumnName(fault.col))
                      .arg(LowestValue(fault.col))
                      .arg(HighestValue(fault.col));
}

} // namespace zumir
