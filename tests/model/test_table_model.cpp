// The image layout and the address table's rules, on a window of plain values.
#include "model/AddressTable.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "tests/support/FakeTableWindow.h"

#include <QTest>
#include <algorithm>

using namespace zumir;
using zumir::test::FakeTableWindow;

namespace {

// Takes any container with begin and end, so the same check serves the image and the row types,
// which are different types. An empty container also passes, which is why the image's size is
// compared separately.
bool AllZero(const auto& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; });
}

} // namespace

// Qt Test calls a slot named with _data first and then runs the slot without that ending once for
// each row added there. The tests share no members: each builds its own window, row types and
// image, so they can run singly or in any order.
class TableModelTest : public QObject {
    Q_OBJECT

private slots:
    void ImageAndRowTypesAreZeroAtStart();
    void RowOffsets_data();
    void RowOffsets();
    void TypeCellTexts_data();
    void TypeCellTexts();

    void ResetWritesDefaults();
    void ResetKeepsRowTypesImageAndCheckBoxes();
    void ResetFromLargerCount();

    void AddressCountFromText_data();
    void AddressCountFromText();
    void AddressCountSetsRowCount_data();
    void AddressCountSetsRowCount();

    void SelectCellSwitchesEditing_data();
    void SelectCellSwitchesEditing();

    void CycleSequence_data();
    void CycleSequence();
    void CycleTakesLineFromImageNotCell();
    void CycleDoesNothingOffTypeColumn_data();
    void CycleDoesNothingOffTypeColumn();
};

void TableModelTest::ImageAndRowTypesAreZeroAtStart() {
    // A run's state as the program creates it, before anything touched it: the image and the row
    // types zero, the cells as the start-up reset writes them.
    const RunState state;
    // The cast is there because QCOMPARE wants both sides of one type, and size() is unsigned.
    QCOMPARE(int(state.Table.Image().size()), 7000);
    QVERIFY(AllZero(state.Table.Image()));
    QVERIFY(AllZero(state.Table.RowTypes()));
    QCOMPARE(state.Selection.SelectedCol, 0);
    QCOMPARE(state.Selection.SelectedRow, 0);
    QCOMPARE(state.Table.Cells().Text(kNameColumn, 512), QStringLiteral(" "));
    // The address cell wraps at 256: 300 - 256 = 44.
    QCOMPARE(state.Table.Cells().Text(kAddressColumn, 300), QStringLiteral("44"));
    QCOMPARE(state.Table.AddressCountText(), QStringLiteral("1"));
    QCOMPARE(state.Table.ButtonCountText(), QStringLiteral("--"));
}

void TableModelTest::RowOffsets_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("name");
    // Rows count from 1. Types, addresses and lines take one byte a row in three blocks of 512,
    // each starting where the one before ends: 2 to 513, 514 to 1025, 1026 to 1537. Names follow
    // with ten bytes a row.
    QTest::newRow("first") << 1 << 2 << 514 << 1026 << 1538;
    QTest::newRow("second") << 2 << 3 << 515 << 1027 << 1548;
    // The name of row 512 starts at 1538 + 511 * 10 = 6648, which catches a wrong step that the
    // first row would hide.
    QTest::newRow("last") << 512 << 513 << 1025 << 1537 << 6648;
}

void TableModelTest::RowOffsets() {
    QFETCH(int, row);
    QFETCH(int, type);
    QFETCH(int, address);
    QFETCH(int, line);
    QFETCH(int, name);
    QCOMPARE(TypeCodeOffset(row), type);
    QCOMPARE(AddressOffset(row), address);
    QCOMPARE(LineCodeOffset(row), line);
    QCOMPARE(NameOffset(row), name);
    // The last name field ends where the control byte begins; the flags and the count follow.
    QCOMPARE(NameOffset(512) + kNameSize, 6658);
    // These five offsets are consecutive, 6658 to 6662, so widening any field before them moves
    // them all.
    QCOMPARE(kControlByteOffset, 6658);
    QCOMPARE(kSecondConsolePresentOffset, 6659);
    QCOMPARE(kThisConsoleSecondOffset, 6660);
    QCOMPARE(kButtonCountOffset, 6661);
    QCOMPARE(kUnusedOffset, 6662);
}

void TableModelTest::TypeCellTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasLine");
    QTest::newRow("0") << 0 << QStringLiteral("Блок связи") << true;
    QTest::newRow("1") << 1 << QStringLiteral("Блок усиления") << true;
    // A code can have a name and still no line: 2 is named, but HasLine is false for it, as it is
    // for the codes without a name.
    QTest::newRow("2") << 2 << QStringLiteral("Цифр. АУ") << false;
    // From 3 up to the byte's largest value, 255, the text is built from the number itself, so an
    // unfamiliar code stays visible in the table.
    QTest::newRow("3") << 3 << QStringLiteral("Код 3") << false;
    QTest::newRow("255") << 255 << QStringLiteral("Код 255") << false;
}

void TableModelTest::TypeCellTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, hasLine);
    QCOMPARE(TypeCellText(std::uint8_t(code)), text);
    QCOMPARE(HasLine(std::uint8_t(code)), hasLine);
}

void TableModelTest::ResetWritesDefaults() {
    FakeTableWindow window;
    window.addressCountText = QStringLiteral("1");
    // A value other than the default, so the check below shows that the reset wrote the field.
    window.buttonCountText = QStringLiteral("12");
    ResetTable(window);

    QCOMPARE(window.addressCountText, QStringLiteral("1"));
    QCOMPARE(window.buttonCountText, QStringLiteral("--"));
    // One address row plus the header row.
    QCOMPARE(window.rowCount, 2);
    const QStringList header = {QStringLiteral("Кнопка"), QStringLiteral("Тип"),
                                QStringLiteral("Адрес"), QStringLiteral("Линия"),
                                QStringLiteral("Имя")};
    for (int col = 0; col < kTableColumns; ++col)
        QCOMPARE(window.cells.Text(col, 0), header[col]);
    // The rows lie on both sides of the point where the address wraps: 255 stays 255, 256 and 512
    // give 0, 300 gives 44. Row 512 also shows that the reset reaches the last row although only
    // two rows are displayed.
    for (int row : {1, 2, 255, 256, 300, 512}) {
        QCOMPARE(window.cells.Text(kNumberColumn, row), QString::number(row));
        QCOMPARE(window.cells.Text(kTypeColumn, row), QStringLiteral("--"));
        // The address a console receives for the row: row 256 is 0 again.
        QCOMPARE(window.cells.Text(kAddressColumn, row), QString::number(row % 256));
        QCOMPARE(window.cells.Text(kLineColumn, row), QStringLiteral("1"));
        QCOMPARE(window.cells.Text(kNameColumn, row), QStringLiteral(" "));
    }
}

// ResetTable is given the window alone, so the stored codes and the image outlive it. Until the
// next cycle the cell reads "--" while the stored code is still 2, and the cycle has to go by the
// stored code.
void TableModelTest::ResetKeepsRowTypesImageAndCheckBoxes() {
    FakeTableWindow window;
    RowTypeStore rowTypes{};
    rowTypes[7] = 2;
    ImageBytes image{};
    // The image holds the line counted from 0, the cell shows it counted from 1: 9 is shown as 10.
    image[LineCodeOffset(7)] = 9;
    window.thisConsoleSecond = true;
    window.secondConsolePresent = true;
    const SelectionRecord selection{1, 7};

    ResetTable(window);

    QCOMPARE(rowTypes[7], 2);
    QCOMPARE(window.cells.Text(kTypeColumn, 7), QStringLiteral("--"));
    QVERIFY(window.thisConsoleSecond);
    QVERIFY(window.secondConsolePresent);
    // After the reset the row still cycles from its stored code: 2 -> 0, with the image's line.
    CycleRowType(window, selection, rowTypes, image);
    QCOMPARE(rowTypes[7], 0);
    QCOMPARE(window.cells.Text(kTypeColumn, 7), QStringLiteral("Блок связи"));
    QCOMPARE(window.cells.Text(kLineColumn, 7), QStringLiteral("10"));
}

void TableModelTest::ResetFromLargerCount() {
    FakeTableWindow window;
    window.addressCountText = QStringLiteral("20");
    // Set by hand to agree with the count of 20 plus the header. Plain assignment is not recorded
    // in rowCountsSet, so the list checked below holds only what the reset did.
    window.rowCount = 21;
    ResetTable(window);
    // The field's change report shows two rows at once; the reset then sets them again.
    QCOMPARE(window.addressCountText, QStringLiteral("1"));
    QCOMPARE(window.rowCountsSet, (std::vector<int>{2, 2}));
}

// The parser does no range check: any integer that fits 32 bits comes back as it is, even 0, -5 or
// 600. Text that is not such an integer gives 1.
void TableModelTest::AddressCountFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("in range") << "300" << 300;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("above range") << "600" << 600;
    QTest::newRow("huge") << "99999999" << 99999999;
    QTest::newRow("plus sign") << "+7" << 7;
    // A leading dollar sign marks hexadecimal, so "$10" is 16.
    QTest::newRow("hex") << "$10" << 16;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("sign alone") << "-" << 1;
    // A fraction is refused as a whole and not cut at the separator. The result 1 is the fallback,
    // not the digit before the comma.
    QTest::newRow("decimal comma") << "1,5" << 1;
    QTest::newRow("decimal point") << "1.5" << 1;
    QTest::newRow("letters") << "abc" << 1;
    // 99999999999 is above 2147483647, so it counts as no integer and falls back to 1, while
    // 99999999 above still fits.
    QTest::newRow("beyond 32 bits") << "99999999999" << 1;
}

void TableModelTest::AddressCountFromText() {
    QFETCH(QString, text);
    QFETCH(int, value);
    // The namespace must be written out: inside this class the plain name finds the test slot,
    // which takes no arguments and hides the free function.
    QCOMPARE(zumir::AddressCountFromText(text), value);
}

// The row count is the address count plus the header row, again without limits: -5 gives -4 and
// 600 gives 601. Text without an integer counts as 1 and so gives 2.
void TableModelTest::AddressCountSetsRowCount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::newRow("five") << "5" << 6;
    QTest::newRow("zero shows the header alone") << "0" << 1;
    QTest::newRow("negative") << "-5" << -4;
    QTest::newRow("above 512") << "600" << 601;
    QTest::newRow("no integer") << "x" << 2;
    // Adding one here would overflow a signed int, so the expected count stays at the largest
    // value.
    QTest::newRow("largest integer") << "2147483647" << 2147483647;
}

void TableModelTest::AddressCountSetsRowCount() {
    QFETCH(QString, text);
    QFETCH(int, rows);
    FakeTableWindow window;
    window.addressCountText = text;
    ApplyAddressCount(window);
    QCOMPARE(window.rowCount, rows);
}

// Only the column decides: 0 and 1 switch editing off, 2 to 4 switch it on. The header row makes
// no exception, as its case in column 2 shows.
void TableModelTest::SelectCellSwitchesEditing_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("editing");
    QTest::newRow("number column") << 0 << 3 << false;
    QTest::newRow("type") << 1 << 3 << false;
    QTest::newRow("address") << 2 << 3 << true;
    QTest::newRow("line") << 3 << 512 << true;
    QTest::newRow("name") << 4 << 1 << true;
    QTest::newRow("header row") << 2 << 0 << true;
}

void TableModelTest::SelectCellSwitchesEditing() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(bool, editing);
    FakeTableWindow window;
    // Starting from the opposite value means SelectCell has to set the flag in both directions;
    // leaving it alone would fail every case.
    window.editing = !editing;
    SelectionRecord selection;
    SelectCell(window, selection, col, row);
    QCOMPARE(selection.SelectedCol, col);
    QCOMPARE(selection.SelectedRow, row);
    QCOMPARE(window.editing, editing);
}

// Each list holds the codes expected after successive cycles from the start code. The named codes
// go round 0, 1, 2, 0, and a code from 3 up goes to 0 in one step.
void TableModelTest::CycleSequence_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("from 0") << 0 << QList<int>{1, 2, 0, 1};
    QTest::newRow("from 2") << 2 << QList<int>{0, 1};
    QTest::newRow("from 3") << 3 << QList<int>{0};
    QTest::newRow("from 200") << 200 << QList<int>{0};
    // 255 + 1 wraps to 0 in a byte. The second step, to 1, shows that the row is back in the
    // normal round.
    QTest::newRow("from 255, wrapping on 8 bits") << 255 << QList<int>{0, 1};
}

void TableModelTest::CycleSequence() {
    QFETCH(int, start);
    QFETCH(QList<int>, codes);
    FakeTableWindow window;
    ResetTable(window);
    RowTypeStore rowTypes{};
    ImageBytes image{};
    // The last row, where an index or offset wrong by one would show.
    const int row = 512;
    rowTypes[row] = std::uint8_t(start);
    image[LineCodeOffset(row)] = 255; // line 256
    SelectionRecord selection{kTypeColumn, row};
    for (int code : codes) {
        CycleRowType(window, selection, rowTypes, image);
        QCOMPARE(int(rowTypes[row]), code);
        // The codes in the lists are all 0 to 2, so the index stays within the named types.
        QCOMPARE(window.cells.Text(kTypeColumn, row), TypeNames[static_cast<std::size_t>(code)]);
        // Code 2 has no line, so its cell is emptied. When the cycle comes back to 0 the cell
        // reads 256 again, which it can only get from the image, since the cell no longer holds
        // it.
        QCOMPARE(window.cells.Text(kLineColumn, row),
                 code == 2 ? QString() : QStringLiteral("256"));
    }
    // Only that row changed.
    QCOMPARE(window.cells.Text(kTypeColumn, row - 1), QStringLiteral("--"));
    QCOMPARE(int(rowTypes[row - 1]), 0);
}

// The cell says 77 and the image byte is 2. The cycle from 0 to 1 must show 2 + 1 = 3, so text
// typed in the line cell does not survive it.
void TableModelTest::CycleTakesLineFromImageNotCell() {
    FakeTableWindow window;
    ResetTable(window);
    RowTypeStore rowTypes{};
    ImageBytes image{};
    image[LineCodeOffset(3)] = 2;
    window.cells.SetText(kLineColumn, 3, QStringLiteral("77"));
    CycleRowType(window, SelectionRecord{kTypeColumn, 3}, rowTypes, image);
    QCOMPARE(window.cells.Text(kTypeColumn, 3), QStringLiteral("Блок усиления"));
    QCOMPARE(window.cells.Text(kLineColumn, 3), QStringLiteral("3"));
}

// A cycle needs the type column and a row from 1 to 512. Each case breaks one of these conditions
// or both; rows 513 and -1 also guard against indexing outside the table's rows.
void TableModelTest::CycleDoesNothingOffTypeColumn_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::newRow("nothing selected yet") << 0 << 0;
    QTest::newRow("number column") << 0 << 5;
    QTest::newRow("address") << 2 << 5;
    QTest::newRow("name") << 4 << 5;
    QTest::newRow("header row") << 1 << 0;
    QTest::newRow("beyond 512") << 1 << 513;
    QTest::newRow("negative row") << 1 << -1;
}

void TableModelTest::CycleDoesNothingOffTypeColumn() {
    QFETCH(int, col);
    QFETCH(int, row);
    FakeTableWindow window;
    ResetTable(window);
    RowTypeStore rowTypes{};
    ImageBytes image{};
    CycleRowType(window, SelectionRecord{col, row}, rowTypes, image);
    // Every code starts at 0, so a row cycled by mistake would now hold 1, and its cell would read
    // TypeNames[1]. That is why the loop looks for that text, header row included.
    QVERIFY(AllZero(rowTypes));
    for (int r = 0; r < kTableRows; ++r)
        QVERIFY(window.cells.Text(kTypeColumn, r) != TypeNames[1]);
}

// The tests need only a core application, because the window is a fake made of plain values.
QTEST_GUILESS_MAIN(TableModelTest)
#include "test_table_model.moc"
