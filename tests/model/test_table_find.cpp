// The find rule of the address table: which cells answer a text, and which one comes next.
#include "model/CellStore.h"
#include "model/TableFind.h"

#include <QTest>

using namespace zumir;

// Lets the test data tables hold a CellPosition as a column and QFETCH read it back. The macro has
// to stand at global scope, before the type's first use as a column.
Q_DECLARE_METATYPE(zumir::CellPosition)

namespace {

// Rows 1..6 as a read might leave them; every later row has address 0 and the default name.
CellStore SampleTable() {
    CellStore cells;
    // The searches below depend on these values. "склад" is in the names of rows 1, 4 and 6. "5"
    // equals the address of rows 1 and 5 and is part of the name of row 3, while address 105 in
    // row 4 contains it without being equal.
    const struct {
        const char16_t* address;
        const char16_t* name;
    } rows[] = {
        {u"5", u"Склад 1"},   {u"17", u"Вход"}, {u"12", u"КПП 5"},
        {u"105", u"СКЛАД-2"}, {u"5", u"Proxy"}, {u"7a", u"склад Ёлка"},
    };
    // Runs on through both loops: the first leaves it at 7, where the second begins to fill the
    // rest of the table.
    int row = 1;
    for (const auto& r : rows) {
        cells.SetText(kAddressColumn, row, QString::fromUtf16(r.address));
        cells.SetText(kNameColumn, row, QString::fromUtf16(r.name));
        ++row;
    }
    for (; row <= 512; ++row) {
        // No sample row has address 0, so a search for "0" has its first match in row 7; the
        // wrapping cases over all 512 rows count on that.
        cells.SetText(kAddressColumn, row, QStringLiteral("0"));
        cells.SetText(kNameColumn, row, QStringLiteral(" "));
    }
    return cells;
}

} // namespace

class TableFindTest : public QObject {
    Q_OBJECT

private slots:
    // Columns are given by number: 1 type, 2 address, 3 line, 4 name. A name matches on any part
    // of it in either case, an address only as an equal number, and type and line cells not at
    // all.
    void cellMatches_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("matches");
        QTest::newRow("name, part, other case") << 4 << "Склад 1"
                                                << "склад" << true;
        QTest::newRow("name, Cyrillic upper wanted") << 4 << "склад"
                                                     << "СКЛАД" << true;
        QTest::newRow("name, Latin") << 4 << "Proxy"
                                     << "ROX" << true;
        QTest::newRow("name, Ё") << 4 << "Ёлка"
                                 << "ёл" << true;
        // Only the outer blanks go: "  д 1 " becomes "д 1", whose inner space must still be found
        // in "Склад 1".
        QTest::newRow("name, wanted trimmed") << 4 << "Склад 1"
                                              << "  д 1 " << true;
        QTest::newRow("name, absent") << 4 << "Вход"
                                      << "выход" << false;
        QTest::newRow("name, digits inside") << 4 << "КПП 5"
                                             << "5" << true;
        // Trimmed, the wanted text is empty, and an empty text is part of every string; it has to
        // be refused before the search or every name would match.
        QTest::newRow("name, blank wanted") << 4 << " "
                                            << "   " << false;
        QTest::newRow("address, equal") << 2 << "17"
                                        << "17" << true;
        // Addresses compare by value, so "017" and "17" are the same 17.
        QTest::newRow("address, leading zero") << 2 << "17"
                                               << "017" << true;
        QTest::newRow("address, part is no match") << 2 << "117"
                                                   << "17" << false;
        QTest::newRow("address, text wanted") << 2 << "17"
                                              << "a" << false;
        // Qt's own number conversion would accept the plus sign, so the rule has to be stricter
        // than a plain conversion.
        QTest::newRow("address, signed wanted") << 2 << "17"
                                                << "+17" << false;
        // A cell with a stray letter has no address to compare; its leading digit does not count
        // as 7.
        QTest::newRow("address, faulty cell") << 2 << "7a"
                                              << "7" << false;
        // The cell is read as hexadecimal after the dollar sign: $11 is 16 + 1 = 17.
        QTest::newRow("address, as the console gets it") << 2 << "$11"
                                                         << "17" << true;
        QTest::newRow("type column never") << 1 << "Блок связи"
                                           << "Блок" << false;
        QTest::newRow("line column never") << 3 << "17"
                                           << "17" << false;
    }
    void cellMatches() {
        QFETCH(int, col);
        QFETCH(QString, cell);
        QFETCH(QString, wanted);
        QFETCH(bool, matches);
        QCOMPARE(CellMatches(col, cell, wanted), matches);
    }

    // Positions are written column first, then row. The search goes row by row, address before
    // name, starts just past the given cell, wraps at the row count and tries the starting cell
    // last.
    void findNextMatch_data() {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<CellPosition>("after");
        QTest::addColumn<CellPosition>("expected"); // row 0: nothing found
        // Position {0, 0} lies before every cell, so even row 1 is still ahead.
        QTest::newRow("name from the top")
            << 6 << "склад" << CellPosition{0, 0} << CellPosition{4, 1};
        QTest::newRow("name after its row")
            << 6 << "склад" << CellPosition{4, 1} << CellPosition{4, 4};
        QTest::newRow("name wraps to the first")
            << 6 << "склад" << CellPosition{4, 6} << CellPosition{4, 1};
        // Row 6 matches too but lies past the count of 5, so the search wraps from row 4 to row 1.
        QTest::newRow("last of the count, past it hidden")
            << 5 << "склад" << CellPosition{4, 4} << CellPosition{4, 1};
        // A full round ends on the starting cell, so a single match is found again instead of
        // being reported as missing.
        QTest::newRow("the one match found from itself")
            << 6 << "вход" << CellPosition{4, 2} << CellPosition{4, 2};
        // From the type cell of row 3 the address is tried first; 12 is not 5, so the name "КПП 5"
        // answers.
        QTest::newRow("address before the name of a row")
            << 6 << "5" << CellPosition{1, 3} << CellPosition{4, 3};
        // Passes row 4, where 105 is not equal to 5, and stops at the address of row 5.
        QTest::newRow("address after the name")
            << 6 << "5" << CellPosition{4, 3} << CellPosition{2, 5};
        QTest::newRow("address from its type cell")
            << 6 << "5" << CellPosition{1, 5} << CellPosition{2, 5};
        QTest::newRow("from a line cell, the name next")
            << 6 << "вход" << CellPosition{3, 2} << CellPosition{4, 2};
        QTest::newRow("address wraps") << 6 << "5" << CellPosition{2, 5} << CellPosition{2, 1};
        // A start in row 200, outside the 3 rows shown, acts as a start at the end: the search
        // goes on from the top and finds 17 in row 2.
        QTest::newRow("start below the count")
            << 3 << "17" << CellPosition{2, 200} << CellPosition{2, 2};
        QTest::newRow("nothing matches") << 6 << "выход" << CellPosition{2, 1} << CellPosition{};
        QTest::newRow("hidden rows only") << 3 << "Proxy" << CellPosition{2, 1} << CellPosition{};
        QTest::newRow("empty text") << 6 << "  " << CellPosition{2, 1} << CellPosition{};
        QTest::newRow("all 512 rows, the last")
            << 512 << "0" << CellPosition{2, 511} << CellPosition{2, 512};
        QTest::newRow("all 512 rows, wraps")
            << 512 << "0" << CellPosition{2, 512} << CellPosition{2, 7};
        // A count of 9999 is cut to 512, so the result is the same as in the case before.
        QTest::newRow("count above the table")
            << 9999 << "0" << CellPosition{2, 512} << CellPosition{2, 7};
    }
    void findNextMatch() {
        QFETCH(int, rowCount);
        QFETCH(QString, wanted);
        QFETCH(CellPosition, after);
        QFETCH(CellPosition, expected);
        const CellStore cells = SampleTable();
        const std::optional<CellPosition> found = FindNextMatch(cells, rowCount, wanted, after);
        // Row 0 is no table row, so it can stand for "nothing found" in the data.
        if (expected.row == 0) {
            QVERIFY(!found);
            return;
        }
        // Leaves the test on failure, so the optional is not read while empty.
        QVERIFY(found);
        QCOMPARE(found->col, expected.col);
        QCOMPARE(found->row, expected.row);
    }
};

QTEST_GUILESS_MAIN(TableFindTest)
#include "test_table_find.moc"
