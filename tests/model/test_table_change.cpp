// The table's changes without a display: what undo and redo put back, what a step keeps, and rows
// inserted and removed, on a table with no window.
#include "model/ConfigDocument.h"
#include "model/TableChange.h"
#include "model/TableRows.h"

#include <QTest>

using namespace zumir;

namespace {

QStringList RowTexts(ConfigDocument& table, int row) {
    QStringList texts;
    for (int col = kNumberColumn; col <= kNameColumn; ++col)
        texts << table.Cells().Text(col, row);
    return texts;
}

} // namespace

class TableChangeTest : public QObject {
    Q_OBJECT

private slots:
    // A load-like change of everything: undo gives back each part as it was, redo as it became.
    void UndoAndRedoPutEveryPartBack() {
        ConfigDocument table;
        RowTypeStore types{};
        ImageBytes image{};
        const ConfigContent before = TakeConfigContent(table, types, image);
        table.SetAddressCountValue(40);
        table.Cells().SetText(kNameColumn, 40, QStringLiteral("Склад"));
        table.Cells().SetText(kTypeColumn, 3, QStringLiteral("Цифр. АУ"));
        types[3] = 2;
        image[LineCodeOffset(3)] = 9;
        table.SetButtonCountText(QStringLiteral("12"));
        table.SetSecondConsolePresentChecked(true);
        const ConfigContent after = TakeConfigContent(table, types, image);
        const TableChange change = TableChange::Between(before, after);
        QVERIFY(change.ChangesTable());

        change.Undo(table, types, image);
        QCOMPARE(table.AddressCountValue(), 1);
        QCOMPARE(table.Cells().Text(kNameColumn, 40), QStringLiteral(" "));
        QCOMPARE(table.Cells().Text(kTypeColumn, 3), QStringLiteral("--"));
        QCOMPARE(int(types[3]), 0);
        QCOMPARE(int(image[LineCodeOffset(3)]), 0);
        QCOMPARE(table.ButtonCountText(), QStringLiteral("--"));
        QVERIFY(!table.SecondConsolePresentChecked());

        change.Redo(table, types, image);
        QCOMPARE(table.AddressCountValue(), 40);
        QCOMPARE(table.Cells().Text(kNameColumn, 40), QStringLiteral("Склад"));
        QCOMPARE(int(types[3]), 2);
        QCOMPARE(int(image[LineCodeOffset(3)]), 9);
        QCOMPARE(table.ButtonCountText(), QStringLiteral("12"));
        QVERIFY(table.SecondConsolePresentChecked());
    }

    // A save or a write encodes into the image alone: no change of the table. Nothing changed is
    // nothing; a count typed digit by digit reads as one change, and back where it began as none.
    void WhatCountsAsAChange() {
        ConfigDocument table;
        RowTypeStore types{};
        ImageBytes image{};
        const ConfigContent before = TakeConfigContent(table, types, image);
        QVERIFY(TableChange::Between(before, before).IsEmpty());
        image[100] = 1;
        const TableChange encoded =
            TableChange::Between(before, TakeConfigContent(table, types, image));
        QVERIFY(!encoded.IsEmpty());
        QVERIFY(!encoded.ChangesTable());

        TableChange count = TableChange::OfCount(1, 4);
        QVERIFY(count.IsCountOnly());
        count.Append(TableChange::OfCount(4, 45));
        count.Undo(table, types, image);
        QCOMPARE(table.AddressCountValue(), 1);
        count.Redo(table, types, image);
        QCOMPARE(table.AddressCountValue(), 45);
        count.Append(TableChange::OfCount(45, 1));
        QVERIFY(count.IsEmpty());
        QVERIFY(TableChange::OfCell(kNameColumn, 2, QStringLiteral("a"), QStringLiteral("a"))
                    .IsEmpty());
    }

    // Rows move with their cells, types and image lines; the numbers stay; the count follows.
    void RowsInsertedAndRemoved() {
        ConfigDocument table;
        RowTypeStore types{};
        ImageBytes image{};
        table.SetAddressCountValue(3);
        for (int row = 1; row <= 3; ++row) {
            table.Cells().SetText(kNameColumn, row, QStringLiteral("Имя %1").arg(row));
            types[row] = static_cast<std::uint8_t>(row);
            image[LineCodeOffset(row)] = static_cast<std::uint8_t>(10 * row);
        }
        table.Cells().SetText(kNameColumn, 512, QStringLiteral("последняя"));
        QVERIFY(CanInsertTableRow(table, 3));
        QVERIFY(!CanInsertTableRow(table, 4)); // not shown
        InsertTableRow(table, types, image, 2);
        QCOMPARE(table.AddressCountValue(), 4);
        QCOMPARE(RowTexts(table, 2), QStringList({"2", "--", "2", "1", " "}));
        QCOMPARE(RowTexts(table, 3), QStringList({"3", "--", "2", "1", "Имя 2"}));
        QCOMPARE(int(types[3]), 2);
        QCOMPARE(int(image[LineCodeOffset(3)]), 20);
        QCOMPARE(int(types[2]), 0);
        // Row 512 dropped off the end.
        QCOMPARE(table.Cells().Text(kNameColumn, 512), QStringLiteral(" "));

        QVERIFY(!CanRemoveTableRows(table, 1, 4)); // one row stays
        QVERIFY(!CanRemoveTableRows(table, 3, 5)); // beyond the count
        RemoveTableRows(table, types, image, 1, 2);
        QCOMPARE(table.AddressCountValue(), 2);
        QCOMPARE(RowTexts(table, 1), QStringList({"1", "--", "2", "1", "Имя 2"}));
        QCOMPARE(table.Cells().Text(kNameColumn, 2), QStringLiteral("Имя 3"));
        QCOMPARE(int(types[1]), 2);
        QCOMPARE(int(image[LineCodeOffset(2)]), 30);
        QCOMPARE(RowTexts(table, 512), QStringList({"512", "--", "0", "1", " "}));
    }
};

QTEST_GUILESS_MAIN(TableChangeTest)
#include "test_table_change.moc"
