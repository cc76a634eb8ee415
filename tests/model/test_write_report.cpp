// The report of a write, as the HTML the window prints and `zumir report` lays out.
#include "model/WriteReport.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace zumir;

namespace {

// The site, the technician and one name carry angle brackets, ampersands or quotes on purpose:
// they show whether the page escapes text from outside. Tests change single fields of this report
// and leave the rest valid.
WriteReport Sample() {
    WriteReport report;
    report.site = QStringLiteral("<b>Рога & копыта</b>");
    report.console = 2;
    report.at = QDateTime(QDate(2027, 1, 2), QTime(9, 15, 42));
    report.technician = QStringLiteral("Иванов \"И. И.\"");
    report.port = QStringLiteral("COM3");
    // Each entry gives the row, the field, the text before and the text after, then flags. The
    // name change has the first flag set and is expected in quotes; the last entry has the second
    // flag set, and its dash before the arrow is expected without them.
    report.changes = {{0, QStringLiteral("Количество адресов"), "3", "4"},
                      {2, QStringLiteral("Имя"), "<Зал>", "Холл & К", true},
                      {4, QStringLiteral("Тип"), "—", "Блок связи", false, true, false}};
    report.check = ReadBackCheck::Passed;
    return report;
}

// The text a reader of the page sees.
QString PlainText(const QString& html) {
    // Parsing the page and reading it back turns entities into characters and drops markup. A site
    // that was not escaped would lose its "<b>" here, so finding it in the plain text proves the
    // escaping.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

// The wording is checked on the parsed text and not on the HTML, so the layout and styling can
// change without touching these tests.
class WriteReportTest : public QObject {
    Q_OBJECT

private slots:
    void everyPartShown() {
        const QString html = WriteReportHtml(Sample());
        // Nothing from outside becomes markup.
        QVERIFY(!html.contains(QStringLiteral("<b>Рога")));
        QVERIFY(!html.contains(QStringLiteral("<Зал>")));
        const QString text = PlainText(html);
        for (const QString& line :
             {QStringLiteral("Отчёт о записи пульта"),
              QStringLiteral("Объект: <b>Рога & копыта</b>"), QStringLiteral("Пульт: второй"),
              QStringLiteral("Дата и время: 02.01.2027 09:15:42"),
              QStringLiteral("Техник: Иванов \"И. И.\""), QStringLiteral("Порт: COM3"),
              QStringLiteral("Изменения (3):"),
              QStringLiteral("Проверка чтением после записи: проверка пройдена")})
            QVERIFY2(text.contains(line), qPrintable(line + u'\n' + text));
        // The rows: row, field, before, arrow, after, with names quoted as DiffChangeText has
        // them and the dash of an absent row not.
        const QString cells = text.simplified();
        QVERIFY2(cells.contains(QStringLiteral("Количество адресов 3 → 4")), qPrintable(cells));
        QVERIFY2(cells.contains(QStringLiteral("2 Имя «<Зал>» → «Холл & К»")), qPrintable(cells));
        QVERIFY2(cells.contains(QStringLiteral("4 Тип — → Блок связи")), qPrintable(cells));
    }

    void checkOutcomes_data() {
        // The enum travels as an int, which a test table takes without further declaration, and is
        // cast back in the test.
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("text");
        QTest::newRow("passed") << int(ReadBackCheck::Passed) << "проверка пройдена";
        QTest::newRow("failed") << int(ReadBackCheck::Failed) << "проверка не пройдена";
        QTest::newRow("not done") << int(ReadBackCheck::NotDone) << "проверка не выполнена";
    }
    void checkOutcomes() {
        QFETCH(int, check);
        QFETCH(QString, text);
        WriteReport report = Sample();
        report.check = static_cast<ReadBackCheck>(check);
        // The text is checked by itself first and then within the page, so a failure tells wrong
        // wording from a page that leaves it out.
        QCOMPARE(ReadBackCheckText(report.check), text);
        QVERIFY(PlainText(WriteReportHtml(report))
                    .contains(QStringLiteral("Проверка чтением после записи: ") + text));
    }

    // A page holds kReportChangeRows changes; the rest are counted.
    void manyChangesCounted() {
        WriteReport report = Sample();
        report.changes.clear();
        // Seven more than fit, so the heading must give the full number while the last line counts
        // exactly 7 left over.
        for (int row = 1; row <= kReportChangeRows + 7; ++row)
            report.changes.push_back({row, QStringLiteral("Адрес"), "1", QString::number(row)});
        const QString text = PlainText(WriteReportHtml(report));
        QVERIFY(text.contains(QStringLiteral("Изменения (%1):").arg(kReportChangeRows + 7)));
        QVERIFY(text.contains(QStringLiteral("… и ещё 7")));
        // The field name appears once for each change laid out, so counting it counts the rows.
        // The search is case-sensitive and the heading does not contain the word, so nothing else
        // adds to it.
        QCOMPARE(text.count(QStringLiteral("Адрес")), kReportChangeRows);
    }

    // An empty list alone means that the same configuration was written. With a reason in
    // changesUnknown the same empty list means that nothing is known, and the page must then not
    // claim that there were no changes.
    void noneOrUnknown() {
        WriteReport report = Sample();
        report.changes.clear();
        QVERIFY(PlainText(WriteReportHtml(report))
                    .contains(QStringLiteral("Изменений нет: записана та же конфигурация.")));
        // The reason is given without a full stop; the page adds it, as the expected sentence
        // shows.
        report.changesUnknown = QStringLiteral("пульт перед записью не прочитан");
        report.console = 1;
        // An empty site keeps its line and is shown as a dash.
        report.site.clear();
        const QString text = PlainText(WriteReportHtml(report));
        QVERIFY(text.contains(
            QStringLiteral("Изменения неизвестны: пульт перед записью не прочитан.")));
        QVERIFY(!text.contains(QStringLiteral("Изменений нет")));
        QVERIFY(text.contains(QStringLiteral("Пульт: первый")));
        QVERIFY(text.contains(QStringLiteral("Объект: —")));
    }
};

// QTextDocument works with fonts and needs a GUI application, so the guiless main used for tests
// of plain values would not do here.
QTEST_MAIN(WriteReportTest)
#include "test_write_report.moc"
