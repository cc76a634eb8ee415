#pragma once
// The cells of the address table that would stop a save or a console write, and what the operator
// is told about each. The encoding refuses exactly these cells; the table marks them meanwhile.
#include "model/CellStore.h"
#include "model/ImageFields.h"
#include "platform/Error.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace zumir {

// The numbers a row of the configuration may hold.
constexpr std::int32_t kHighestAddress = 255;
constexpr std::int32_t kHighestLine = 256;

struct CellFault {
    enum class Kind {
        // The text spells no integer: the cell cannot be encoded at all.
        NotInteger,
        // An integer outside the column's range, in a row the console uses.
        OutOfRange,
    };
    Kind kind = Kind::NotInteger;
    int col = kAddressColumn;
    int row = 1;
    QString text;
};

// The allowed values of the address and line columns: 0..255 and 1..256.
std::int32_t LowestValue(int col);
std::int32_t HighestValue(int col);

// The fault of one cell as the encoding reads it, or none. The address cell of every row 1..512 is
// read, the line cell of a row whose type has a line; the ranges hold within the rows the console
// uses (usedRows). Other cells (the type, the name, the header) have no such fault.
std::optional<CellFault> FindCellFault(const QString& text, int col, int row, std::uint8_t typeCode,
                                       int usedRows);

// The error box's text: "Значение «abc» в строке 4, столбце «Адрес», не является целым числом."
QString CellFaultText(const CellFault& fault);
// The cell's tooltip: what is wrong and the values the column allows.
QString CellFaultTip(const CellFault& fault);

// The error that ends an encoding at a faulty cell: the message, and the cell to show the
// operator afterwards.
class CellError : public Error {
public:
    explicit CellError(const CellFault& fault)
        : Error(CellFaultText(fault)), col_(fault.col), row_(fault.row) {}
    int Col() const { return col_; }
    int Row() const { return row_; }

private:
    int col_;
    int row_;
};

} // namespace zumir
