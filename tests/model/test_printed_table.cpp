// The printed address table: its heading lines and its rows, read back from the document's HTML.
#include "model/CellStore.h"
#include "model/PrintedTable.h"
#include "model/RowTypes.h"

#include <QRegularExpression>
#include <QTest>

using namespace zumir;

namespace {

// Turns the four entities back into characters so that cells compare as plain text. "&amp;" has to
// go last: a cell holding the literal text "&lt;" is escaped as "&amp;lt;", and replacing the
// ampersand first would turn it into "<" instead of "&lt;".
QString Unescaped(QString text) {
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The texts of each table row's cells, header row first.
QList<QStringList> TableRows(const QString& html) {
    QList<QStringList> rows;
    // The dot does not match a newline here, so a row is found only when it stands on one line of
    // the HTML. The lazy group ends at the nearest closing tag; a greedy one would merge the rows
    // of a line into one.
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
    // Takes th and td alike, so the header row comes back in the same form as the data rows. Tags
    // with attributes would not match.
    static const QRegularExpression cell(QStringLiteral("<t[hd]>(.*?)</t[hd]>"));
    for (const auto& r : row.globalMatch(html)) {
        QStringList texts;
        for (const auto& c : cell.globalMatch(r.captured(1)))
            texts << Unescaped(c.captured(1));
        rows << texts;
    }
    return rows;
}

// The heading's lines: the paragraph before the table.
QStringList HeadingLines(const QString& html) {
    // The heading's lines are parted by "<br>" and a newline, so the dot must cross newlines here,
    // unlike in the row pattern above.
    static const QRegularExpression paragraph(QStringLiteral("<p>(.*?)</p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    // Without a paragraph this is an empty string, and the split below gives one empty line rather
    // than none, so a comparison with real lines still fails.
    const QString text = paragraph.match(html).captured(1);
    QStringList lines;
    // Splitting comes before unescaping, so a "<br>" that was text in a value, escaped in the
    // HTML, is not taken for a line break.
    for (const QString& line : text.split(QStringLiteral("<br>\n")))
        lines << Unescaped(line);
    return lines;
}

// The heading the tests start from. Port and file name are left for headingLines to fill in, and
// rowCountBounds replaces the count; rows relies on the count of 3 given here.
PrintedTableHeading Heading() {
    PrintedTableHeading heading;
    heading.title = QStringLiteral("Настройка пульта ЗУМИР V 1.3");
    heading.date = QStringLiteral("15.12.2026 22:40:01");
    heading.addressCount = 3;
    heading.buttonCount = QStringLiteral("12");
    heading.secondConsolePresent = true;
    return heading;
}

} // namespace

class PrintedTableTest : public QObject {
    Q_OBJECT

private slots:
    void headingLines_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("first"); // the lines before the date
        // The angle brackets in this file name, and the ampersand in a later one, must come
        // through escaping and back unchanged.
        QTest::newRow("port and file")
            << "COM3"
            << "склад <1>.zmr" << QStringList{"Порт: COM3", "Файл: склад <1>.zmr"};
        QTest::newRow("port alone") << "COM12"
                                    << "" << QStringList{"Порт: COM12"};
        QTest::newRow("file alone") << ""
                                    << "a&b.zmr" << QStringList{"Файл: a&b.zmr"};
        // With both texts empty neither line is printed, not even its label, so the paragraph
        // starts at the date.
        QTest::newRow("neither") << ""
                                 << "" << QStringList{};
    }
    void headingLines() {
        QFETCH(QString, port);
        QFETCH(QString, fileName);
        QFETCH(QStringList, first);
        PrintedTableHeading heading = Heading();
        heading.port = port;
        heading.fileName = fileName;
        CellStore cells;
        const QString html = PrintedTableHtml(heading, cells, RowTypeStore{});
        const QStringList rest = {"Дата: 15.12.2026 22:40:01", "Количество адресов: 3",
                                  "Количество кнопок: 12", "Данный пульт 2-й: нет",
                                  "Наличие 2-ого пульта: да"};
        // Comparing the whole list fixes the order of the lines too and fails on any extra one.
        QCOMPARE(HeadingLines(html), first + rest);
        // The title has its own h3 element outside the paragraph, so HeadingLines does not return
        // it and it needs its own check.
        QVERIFY(html.contains(QStringLiteral("<h3>Настройка пульта ЗУМИР V 1.3</h3>")));
    }

    // The shown rows only, each type by the name of its code, cells as they stand, escaped.
    void rows() {
        CellStore cells;
        RowTypeStore types{};
        // Each entry is address, line and name. Entry 3 holds an address that is no number and a
        // name of one space, both expected in print unaltered. Entry 4 lies past the heading's
        // count of 3 and must not appear.
        const char16_t* rows[][3] = {{u"5", u"1", u"Склад <А&Б>"},
                                     {u"17", u"", u"Вход \"2\""},
                                     {u"x", u"256", u" "},
                                     {u"99", u"4", u"скрытый"}};
        for (int row = 1; row <= 4; ++row) {
            cells.SetText(kAddressColumn, row, QString::fromUtf16(rows[row - 1][0]));
            cells.SetText(kLineColumn, row, QString::fromUtf16(rows[row - 1][1]));
            cells.SetText(kNameColumn, row, QString::fromUtf16(rows[row - 1][2]));
            // The type cells show something else: what is printed is the row's code.
            cells.SetText(kTypeColumn, row, QStringLiteral("--"));
        }
        // Codes 1 and 2 have names of their own; 7 has none and is printed as "Код 7". The array
        // is indexed by table row, starting at 1.
        types[1] = 1;
        types[2] = 2;
        types[3] = 7;
        types[4] = 0;
        const QList<QStringList> printed = TableRows(PrintedTableHtml(Heading(), cells, types));
        const QList<QStringList> expected = {
            {"Кнопка", "Тип", "Адрес", "Линия", "Имя"},
            {"1", "Блок усиления", "5", "1", "Склад <А&Б>"},
            {"2", "Цифр. АУ", "17", "", "Вход \"2\""},
            {"3", "Код 7", "x", "256", " "},
        };
        QCOMPARE(printed, expected);
    }

    // The rows printed are the count limited to the table's 512: a count of 600 still gives 512.
    void rowCountBounds_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("512") << 512 << 512;
        QTest::newRow("above the table") << 600 << 512;
    }
    void rowCountBounds() {
        QFETCH(int, count);
        QFETCH(int, rows);
        CellStore cells;
        // Marks the table's last row, so the cases of 512 and 600 show that printing reaches row
        // 512 itself and not merely the right number of rows.
        cells.SetText(kNameColumn, 512, QStringLiteral("последний"));
        PrintedTableHeading heading = Heading();
        heading.addressCount = count;
        const QList<QStringList> printed = TableRows(PrintedTableHtml(heading, cells, {}));
        // One more than the data rows, for the header.
        QCOMPARE(printed.size(), rows + 1);
        QCOMPARE(printed.last().first(), QString::number(rows));
        // With a count of 1 the last row printed is row 1, whose name was not set in this store,
        // so its cell is empty.
        QCOMPARE(printed.last().last(), rows == 512 ? QStringLiteral("последний") : QString());
    }
};

QTEST_GUILESS_MAIN(PrintedTableTest)
#include "test_printed_table.moc"
