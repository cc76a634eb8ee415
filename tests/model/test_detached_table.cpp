// The address table without a window, as the conversions of the command line use it.
#include "model/DetachedTable.h"

#include "model/AddressTable.h"

#include <QTest>

using namespace zumir;

class DetachedTableTest : public QObject {
    Q_OBJECT

private slots:
    // A new table is the window's table after its start-up reset.
    void startsAsResetWindow() {
        DetachedTable table;
        QCOMPARE(table.AddressCountValue(), 1);
        QCOMPARE(table.Cells().rowCount(), 2);
        QCOMPARE(table.ButtonCountText(), QStringLiteral("--"));
        QVERIFY(!table.ThisConsoleSecondChecked());
        QVERIFY(!table.SecondConsolePresentChecked());
        const auto rowTexts = [&](int row) {
            QStringList texts;
            for (int col = kNumberColumn; col <= kNameColumn; ++col)
                texts << table.Cells().Text(col, row);
            return texts;
        };
        QCOMPARE(rowTexts(0), QStringList({"Кнопка", "Тип", "Адрес", "Линия", "Имя"}));
        QCOMPARE(rowTexts(1), QStringList({"1", "--", "1", "1", " "}));
        QCOMPARE(rowTexts(512), QStringList({"512", "--", "0", "1", " "}));
    }

    // The count is bounded as the window's field bounds it, and the shown rows follow it.
    void countBoundedAndShown_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("37") << 37 << 37;
        QTest::newRow("512") << 512 << 512;
        QTest::newRow("600") << 600 << 512;
    }
    void countBoundedAndShown() {
        QFETCH(int, value);
        QFETCH(int, count);
        DetachedTable table;
        table.SetAddressCountValue(200);
        table.SetAddressCountValue(value);
        QCOMPARE(table.AddressCountValue(), count);
        QCOMPARE(table.Cells().rowCount(), count + 1);
    }
};

QTEST_GUILESS_MAIN(DetachedTableTest)
#include "test_detached_table.moc"
