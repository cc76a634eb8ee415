/*
 * Turns a range of address table cells into tab-separated text and writes such text back into the
 * table. Pasting has two passes: the first checks the values with the CSV parsers and collects
 * them, the second writes them, so a refused paste leaves the table as it was. Row types are kept
 * in a store apart from the cells' texts, so a pasted type goes into both. Whether a row has a
 * line depends on its type, which is why the type is settled before the line in either pass.
 */
#include "files/TablePaste.h"

#include "files/CsvTable.h"
#include "model/AddressTable.h"
#include "model/ImageFields.h"
#include "model/NameCharacters.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace zumir {
namespace {

const QString kUnsetType = QStringLiteral("--");

QString ColumnName(int col) {
    switch (col) {
    case kTypeColumn:
        return QStringLiteral("Тип");
    case kAddressColumn:
        return QStringLiteral("Адрес");
    case kLineColumn:
        return QStringLiteral("Линия");
    default:
        return QStringLiteral("Имя");
    }
}

// One trailing break ends the last row and adds none; a second one counts as a further row with
// one empty value. Empty text also gives one row with one empty value, so the block is never
// without rows. Rows may differ in length.
QList<QStringList> SplitBlock(const QString& text) {
    QString body = text;
    // CR LF pairs go first; replacing lone CRs first would turn each pair into two breaks and add
    // empty rows.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    if (body.endsWith(u'\n'))
        body.chop(1);
    QList<QStringList> rows;
    for (const QString& line : body.split(u'\n'))
        rows.append(line.split(u'\t'));
    return rows;
}

// Column name and reason are put in by one arg call, so a "%2" or "%3" inside a pasted value
// quoted in the reason is not taken for a place to fill.
PasteFault Refused(int row, int col, const QString& reason) {
    return {row, col,
            QStringLiteral("Вставка не выполнена: строка %1, столбец «%2»: %3")
                .arg(row)
                .arg(ColumnName(col), reason)};
}

// A checked value of one pasted cell.
struct PastedCell {
    int col = 0;
    int row = 0;
    QString text;          // what the cell is to show
    std::uint8_t type = 0; // for the type column
};

} // namespace

// Both ends of the range are included. The tab goes before a cell, not after it, so empty cells
// keep their column and SplitBlock gets back as many values as were copied.
QString TableRangeText(const AddressTableModel& cells, const QRect& range) {
    QString text;
    for (int row = range.top(); row <= range.bottom(); ++row) {
        for (int col = range.left(); col <= range.right(); ++col) {
            if (col > range.left())
                text += u'\t';
            text += cells.Text(col, row);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

PasteFault PasteTableText(ConfigDocument& window, RowTypeStore& rowTypes, const ImageBytes& image,
                          int col, int row, const QString& text) {
    const QList<QStringList> block = SplitBlock(text);
    if (col < kTypeColumn || col >= kTableColumns || row < 1 || row > kRowCount)
        return Refused(row, kTypeColumn, QStringLiteral("вставлять можно только в ячейки таблицы"));

    // Every value is checked before any is written.
    std::vector<PastedCell> cells;
    int lastRow = row - 1;
    for (qsizetype r = 0; r < block.size(); ++r) {
        const int tableRow = row + static_cast<int>(r);
        const QStringList& values = block[r];
        if (tableRow > kRowCount)
            return Refused(tableRow, col,
                           QStringLiteral("в таблице не может быть больше 512 строк"));
        // Value c lands in column col + c, so the first one past the table is number kTableColumns
        // - col, the one quoted in the refusal.
        if (col + values.size() - 1 >= kTableColumns)
            return Refused(tableRow, kNameColumn,
                           QStringLiteral("значение «%1» правее последнего столбца")
                               .arg(values[kTableColumns - col]));
        lastRow = tableRow;
        // The row's type as it will be: pasted in this row, or as it is.
        std::optional<std::uint8_t> type;
        // The type column is the leftmost, so a type pasted in this row is known by the time its
        // line is checked.
        for (qsizetype c = 0; c < values.size(); ++c) {
            const int tableCol = col + static_cast<int>(c);
            const QString& value = values[c];
            PastedCell cell{tableCol, tableRow, {}, 0};
            CsvFault fault;
            switch (tableCol) {
            case kTypeColumn: {
                bool unset = false;
                const std::optional<std::uint8_t> code = ParseCsvType(value, unset);
                if (!code) {
                    fault = {CsvFaultKind::Type, 0, value, {}};
                    break;
                }
                type = *code;
                cell.type = *code;
                // Only the text tells an unset type from a set one; the code is stored either way.
                cell.text = unset ? kUnsetType : TypeCellText(*code);
                break;
            }
            case kAddressColumn:
                if (const std::optional<int> address = ParseCsvNumber(value, 0, 255))
                    cell.text = QString::number(*address);
                else
                    fault = {CsvFaultKind::Address, 0, value, {}};
                break;
            case kLineColumn:
                // For a type without a line the pasted value is dropped, not refused, whatever it
                // holds.
                if (!HasLine(type.value_or(rowTypes[tableRow]))) {
                    cell.text.clear();
                } else if (const std::optional<int> line = ParseCsvNumber(value, 1, 256)) {
                    cell.text = QString::number(*line);
                } else {
                    fault = {CsvFaultKind::Line, 0, value, {}};
                }
                break;
            default:
                if (const QString bad = FirstUnstorableNameCharacter(value); !bad.isEmpty())
                    fault = {CsvFaultKind::NameCharacter, 0, value, bad};
                else if (value.size() > kNameLimit)
                    fault = {CsvFaultKind::NameLength, 0, value, {}};
                else
                    cell.text = value;
                break;
            }
            // The first fault, going row by row from the left, ends the paste while nothing has
            // been written yet.
            if (fault.kind != CsvFaultKind::None)
                return Refused(tableRow, tableCol, CsvFaultReason(fault));
            cells.push_back(cell);
        }
    }

    // The rows pasted are shown.
    if (lastRow > window.AddressCountValue())
        window.SetAddressCountValue(lastRow);
    AddressTableModel& model = window.Cells();
    // Rows count from 1, hence the extra element. The marks need a loop of their own: a row's type
    // cell comes before its line cell, so while writing the type it would not yet be known whether
    // a line follows.
    std::vector<bool> lineWritten(kRowCount + 1, false);
    for (const PastedCell& cell : cells)
        if (cell.col == kLineColumn)
            lineWritten[static_cast<std::size_t>(cell.row)] = true;
    for (const PastedCell& cell : cells) {
        if (cell.col == kTypeColumn) {
            // Pasting a lone type into row 5 changes its stored type, its line text and its type
            // text. When a line was pasted too, that checked value is written by its own cell
            // instead.
            rowTypes[cell.row] = cell.type;
            // A type without its line pasted: the line as type cycling gives it.
            if (!lineWritten[static_cast<std::size_t>(cell.row)])
                model.SetText(kLineColumn, cell.row, RowLineText(image, cell.row, cell.type));
        }
        model.SetText(cell.col, cell.row, cell.text);
    }
    window.RedrawTable();
    // A default PasteFault tells the caller that the whole block was written.
    return {};
}

} // namespace zumir
