// The differences between two configurations as the operator reads them: what zumir diff prints,
// what the window lists before a write and what a check by reading back reports.
#include "model/ConfigDifferences.h"
#include "model/ConfigImage.h"
#include "platform/AnsiCodePage.h"

#include <QTest>

#include <functional>

using namespace zumir;

namespace {

void SetCount(ImageBytes& image, int count) {
    image[kAddressCountOffset] = static_cast<std::uint8_t>(count & 0xFF);
    image[kAddressCountOffset + 1] = static_cast<std::uint8_t>(count >> 8);
}

void SetName(ImageBytes& image, int row, const QByteArray& bytes) {
    for (int i = 0; i < kNameSize; ++i)
        image[NameOffset(row) + i] = i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

// Four rows: two of "Блок связи" (type 0), one "Блок усиления", one "Цифр. АУ" without a line.
ImageBytes Base() {
    ImageBytes image{};
    SetCount(image, 4);
    const std::uint8_t types[] = {0, 0, 1, 2};
    for (int row = 1; row <= 4; ++row) {
        image[TypeCodeOffset(row)] = types[row - 1];
        image[AddressOffset(row)] = static_cast<std::uint8_t>(row);
        image[LineCodeOffset(row)] = row == 4 ? 0 : static_cast<std::uint8_t>(row - 1);
        SetName(image, row, ToAnsi(QStringLiteral("Ц-%1").arg(row)));
    }
    image[kControlByteOffset] = kControlByteValue;
    return image;
}

using Change = std::function<void(ImageBytes&)>;

QStringList Lines(const Change& change, DiffScope scope, bool consoleFields = true) {
    const ImageBytes before = Base();
    ImageBytes after = before;
    change(after);
    return DiffChangeLines(DiffChanges({before, true}, {after, consoleFields}, scope));
}

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(zumir::DiffScope)

class ConfigDifferencesTest : public QObject {
    Q_OBJECT

private slots:
    void changes_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<DiffScope>("scope");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("afterIsTable"); // a CSV table: no flags, no button count
        QTest::newRow("the same") << Change([](ImageBytes&) {}) << DiffScope::Shown << QStringList()
                                  << false;
        QTest::newRow("a name, quoted")
            << Change([](ImageBytes& i) { SetName(i, 2, "Holl"); }) << DiffScope::Shown
            << QStringList{QStringLiteral("строка 2: Имя: «Ц-2» → «Holl»")} << false;
        QTest::newRow("a name's control code escaped")
            << Change([](ImageBytes& i) { SetName(i, 1, "A\nB"); }) << DiffScope::Shown
            << QStringList{QStringLiteral("строка 1: Имя: «Ц-1» → «A\\x0aB»")} << false;
        // The console reports its own button count and a write always sends 0: no difference
        // a write or its check would name.
        QTest::newRow("button count shown")
            << Change([](ImageBytes& i) { i[kButtonCountOffset] = 9; }) << DiffScope::Shown
            << QStringList{QStringLiteral("Количество кнопок: 0 → 9")} << false;
        QTest::newRow("button count, console")
            << Change([](ImageBytes& i) { i[kButtonCountOffset] = 9; }) << DiffScope::Console
            << QStringList() << false;
        QTest::newRow("flags") << Change([](ImageBytes& i) {
            i[kSecondConsolePresentOffset] ^= 1;
            i[kThisConsoleSecondOffset] ^= 1;
        }) << DiffScope::Console
                               << QStringList{QStringLiteral("Наличие 2-ого пульта: нет → да"),
                                              QStringLiteral("Данный пульт 2-й: нет → да")}
                               << false;
        // What lies beyond the count and after the flags is nothing a console keeps.
        QTest::newRow("beyond the count and the fields") << Change([](ImageBytes& i) {
            i[AddressOffset(kRowCount)] = 99;
            SetName(i, 400, "x");
            for (int at = kUnusedOffset; at < kImageSize; ++at)
                i[at] = 0xA5;
        }) << DiffScope::Console << QStringList() << false;
        QTest::newRow("a row dropped")
            << Change([](ImageBytes& i) { SetCount(i, 3); }) << DiffScope::Console
            << QStringList{QStringLiteral("Количество адресов: 4 → 3"),
                           QStringLiteral("строка 4: Тип: Цифр. АУ → —"),
                           QStringLiteral("строка 4: Адрес: 4 → —"),
                           QStringLiteral("строка 4: Имя: «Ц-4» → —")}
            << false;
        // An empty name beyond the count is no name at all; a name that is a dash is a name.
        QTest::newRow("a row added, empty name and dash name") << Change([](ImageBytes& i) {
            SetCount(i, 6);
            SetName(i, 6, "\x97"); // "—" in Windows-1251
        }) << DiffScope::Console << QStringList{QStringLiteral("Количество адресов: 4 → 6"),
                                                QStringLiteral("строка 5: Тип: — → Блок связи"),
                                                QStringLiteral("строка 5: Адрес: — → 0"),
                                                QStringLiteral("строка 5: Линия: — → 1"),
                                                QStringLiteral("строка 5: Имя: — → «»"),
                                                QStringLiteral("строка 6: Тип: — → Блок связи"),
                                                QStringLiteral("строка 6: Адрес: — → 0"),
                                                QStringLiteral("строка 6: Линия: — → 1"),
                                                QStringLiteral("строка 6: Имя: — → «—»")}
                                                               << false;
        // A table knows no flags: they are not compared.
        QTest::newRow("the console fields only where both know them")
            << Change([](ImageBytes& i) { i[kSecondConsolePresentOffset] ^= 1; })
            << DiffScope::Shown << QStringList() << true;
    }

    void changes() {
        QFETCH(Change, change);
        QFETCH(DiffScope, scope);
        QFETCH(QStringList, lines);
        QFETCH(bool, afterIsTable);
        QCOMPARE(Lines(change, scope, !afterIsTable), lines);
    }

    // The log names at most a limit of them, then how many more.
    void limitedLines() {
        ImageBytes before = Base();
        ImageBytes after = before;
        for (int row = 1; row <= 4; ++row)
            after[AddressOffset(row)] = static_cast<std::uint8_t>(100 + row);
        const std::vector<DiffChange> changes = DiffChanges({before}, {after});
        QCOMPARE(changes.size(), std::size_t{4});
        QCOMPARE(
            DiffChangeLines(changes, 2),
            (QStringList{QStringLiteral("строка 1: Адрес: 1 → 101"),
                         QStringLiteral("строка 2: Адрес: 2 → 102"), QStringLiteral("… и ещё 2")}));
        QCOMPARE(DiffChangeLines(changes, 4).size(), 4);
        QCOMPARE(DiffChangeLines(changes).size(), 4);
    }
};

QTEST_GUILESS_MAIN(ConfigDifferencesTest)
#include "test_config_differences.moc"
