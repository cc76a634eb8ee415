// The configuration document without a window, as the conversions of the command line use it:
// its start, its count, a signal per change, and what a save would keep of it.
#include "model/ConfigDocument.h"

#include "model/AddressTable.h"
#include "model/ImageConversions.h"

#include <QSignalSpy>
#include <QTest>

using namespace zumir;

class ConfigDocumentTest : public QObject {
    Q_OBJECT

private slots:
    // A new table is the window's table after its start-up reset.
    void startsAsResetWindow() {
        ConfigDocument table;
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
        ConfigDocument table;
        table.SetAddressCountValue(200);
        QSignalSpy changed(&table, &ConfigDocument::AddressCountChanged);
        table.SetAddressCountValue(value);
        QCOMPARE(table.AddressCountValue(), count);
        QCOMPARE(table.Cells().rowCount(), count + 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.front().front().toString(), QString::number(count));
    }

    // Each value a view shows reports a change once, with the new value, and setting the value
    // held reports nothing; a decoding reports each field it changes.
    void eachChangeReportedOnce() {
        ConfigDocument table;
        QSignalSpy count(&table, &ConfigDocument::AddressCountChanged);
        QSignalSpy buttons(&table, &ConfigDocument::ButtonCountChanged);
        QSignalSpy second(&table, &ConfigDocument::ThisConsoleSecondChanged);
        QSignalSpy present(&table, &ConfigDocument::SecondConsolePresentChanged);
        const auto counts = [&] {
            return QList<qsizetype>{count.count(), buttons.count(), second.count(),
                                    present.count()};
        };
        table.SetAddressCountValue(1);
        table.SetButtonCountText(QStringLiteral("--"));
        table.SetThisConsoleSecondChecked(false);
        table.SetSecondConsolePresentChecked(false);
        QCOMPARE(counts(), QList<qsizetype>({0, 0, 0, 0}));

        table.SetButtonCountText(QStringLiteral("7"));
        table.SetThisConsoleSecondChecked(true);
        QCOMPARE(counts(), QList<qsizetype>({0, 1, 1, 0}));
        QCOMPARE(buttons.back().front().toString(), QStringLiteral("7"));
        QCOMPARE(second.back().front().toBool(), true);

        ImageBytes image{};
        image[kAddressCountOffset] = 44;
        image[kAddressCountOffset + 1] = 1; // 300
        image[kSecondConsolePresentOffset] = 0xFF;
        image[kThisConsoleSecondOffset] = 0;
        image[kButtonCountOffset] = 255;
        DecodeImage(image, table.RowTypes(), table);
        QCOMPARE(counts(), QList<qsizetype>({1, 2, 2, 1}));
        QCOMPARE(table.AddressCountText(), QStringLiteral("300"));
        QCOMPARE(table.ButtonCountText(), QStringLiteral("255"));
        QVERIFY(table.SecondConsolePresentChecked());
        QVERIFY(!table.ThisConsoleSecondChecked());
        QCOMPARE(table.Cells().rowCount(), 301);
    }

    // A save keeps the count, the address, line and name cells, the row types and the flags; the
    // type cells' texts, the image and the button count alone change nothing it keeps.
    void keepsSameAsComparesWhatASaveKeeps_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("same");
        QTest::newRow("nothing") << 0 << true;
        QTest::newRow("type cell text") << 1 << true;
        QTest::newRow("image byte") << 2 << true;
        QTest::newRow("button count") << 3 << true;
        QTest::newRow("count") << 4 << false;
        QTest::newRow("address cell") << 5 << false;
        QTest::newRow("line cell of row 512") << 6 << false;
        QTest::newRow("name cell") << 7 << false;
        QTest::newRow("row type") << 8 << false;
        QTest::newRow("this console second") << 9 << false;
        QTest::newRow("second console present") << 10 << false;
    }
    void keepsSameAsComparesWhatASaveKeeps() {
        QFETCH(int, what);
        QFETCH(bool, same);
        ConfigDocument table;
        const ConfigContent kept = table.Content();
        switch (what) {
        case 1:
            table.Cells().SetText(kTypeColumn, 3, QStringLiteral("Блок связи"));
            break;
        case 2:
            table.Image()[kUnusedOffset] = 0xAA;
            break;
        case 3:
            table.SetButtonCountText(QStringLiteral("12"));
            break;
        case 4:
            table.SetAddressCountValue(2);
            break;
        case 5:
            table.Cells().SetText(kAddressColumn, 1, QStringLiteral("01"));
            break;
        case 6:
            table.Cells().SetText(kLineColumn, 512, QStringLiteral("2"));
            break;
        case 7:
            table.Cells().SetText(kNameColumn, 9, QStringLiteral("Пост"));
            break;
        case 8:
            table.RowTypes()[512] = 0xFF;
            break;
        case 9:
            table.SetThisConsoleSecondChecked(true);
            break;
        case 10:
            table.SetSecondConsolePresentChecked(true);
            break;
        default:
            break;
        }
        const ConfigContent now = table.Content();
        QCOMPARE(now.KeepsSameAs(kept), same);
        QCOMPARE(kept.KeepsSameAs(now), same);
    }
};

QTEST_GUILESS_MAIN(ConfigDocumentTest)
#include "test_config_document.moc"
