// Printing the address table from the real window: Ctrl+P, the toolkit's own print dialog driven
// with real events to print to a PDF file, and the file's text read back with pdftotext.
#include "app/SpinEdit.h"
#include "model/CellStore.h"
#include "model/ImageConversions.h"
#include "platform/Regional.h"
#include "tests/support/FormFixture.h"
#include "tests/support/PrintInput.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace zumir;
using zumir::test::FormFixture;
using zumir::test::HasLine;
using zumir::test::PdfText;
using zumir::test::RespondToModal;

namespace {

// The window, active, with the keyboard in the table.
struct Window {
    FormFixture fixture;
    TForm1& form;

    Window() : form(*fixture.form) {
        test::ActivateWindow(form);
        test::ClickCell(form, kAddressColumn, 1);
    }

    // Three rows of three types, saved to a file and loaded from it as the operator would have
    // it; row 4 keeps a name that the count hides.
    void LoadSampleFile(const QString& path) {
        form.Document().SetAddressCountValue(3);
        const char16_t* names[] = {u"Склад <1>", u"Вход", u"Цех & двор", u"скрытый"};
        const char16_t* addresses[] = {u"5", u"17", u"200", u"9"};
        const char16_t* lines[] = {u"1", u"3", u"", u"1"};
        for (int row = 1; row <= 4; ++row) {
            form.Document().Cells().SetText(kAddressColumn, row,
                                            QString::fromUtf16(addresses[row - 1]));
            form.Document().Cells().SetText(kLineColumn, row, QString::fromUtf16(lines[row - 1]));
            form.Document().Cells().SetText(kNameColumn, row, QString::fromUtf16(names[row - 1]));
        }
        form.State().Table.RowTypes()[1] = 0;
        form.State().Table.RowTypes()[2] = 1;
        form.State().Table.RowTypes()[3] = 2;
        ImageBytes image{};
        EncodeImageForFile(image, form.Document().RowTypes(), form.Document());
        test::WriteFile(path, test::AsBytes(image));
        form.Document().SetAddressCountValue(4);
        form.LoadSettingsFromPath(path);
    }

    // Ctrl+P; in the dialog, "Print to File (PDF)" is chosen and the file name typed, then the
    // dialog's print button is clicked. Returns what went wrong in the dialog, or an empty text.
    QString PrintToPdf(const QString& pdf) {
        QString fault;
        RespondToModal(
            [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier); },
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QPrintDialog*>(modal);
                fault =
                    dialog ? test::PrintToPdfFile(dialog, pdf) : QStringLiteral("no print dialog");
                if (!fault.isEmpty())
                    modal->close();
            });
        return fault;
    }
};

} // namespace

class TablePrintTest : public QObject {
    Q_OBJECT

private slots:
    void printsTheShownTableToPdf();
    void printsEveryPageWithItsHeader();
    void cancelledDialogPrintsNothing();
};

void TablePrintTest::printsTheShownTableToPdf() {
    Window w;
    QCOMPARE(w.form.PrintAction->text(), QStringLiteral("Печать…"));
    QCOMPARE(w.form.PrintAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    w.LoadSampleFile(QDir::current().filePath(QStringLiteral("объект.zmr")));
    QCOMPARE(w.form.SpinEdit1->Value(), 3);
    w.form.CheckBox2->setChecked(true);
    const QString pdf = QDir::current().filePath(QStringLiteral("таблица.pdf"));
    QCOMPARE(w.PrintToPdf(pdf), QString());
    QTRY_VERIFY(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    QVERIFY2(HasLine(text, {"Настройка", "пульта", "ЗУМИР", "V", "1.3"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Файл:", "объект.zmr"}), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Дата: ") + DateText()), qPrintable(text));
    QVERIFY2(HasLine(text, {"Количество", "адресов:", "3"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Количество", "кнопок:", w.form.Edit1->text()}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Данный", "пульт", "2-й:", "нет"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Наличие", "2-ого", "пульта:", "да"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Кнопка", "Тип", "Адрес", "Линия", "Имя"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"1", "Блок", "связи", "5", "1", "Склад", "<1>"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"2", "Блок", "усиления", "17", "3", "Вход"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"3", "Цифр.", "АУ", "200", "Цех", "&", "двор"}), qPrintable(text));
    // The row the count hides is not printed; no port is held, so none is named.
    QVERIFY2(!text.contains(QStringLiteral("скрытый")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Порт")), qPrintable(text));
}

void TablePrintTest::printsEveryPageWithItsHeader() {
    Window w;
    w.form.Document().SetAddressCountValue(512);
    w.form.Document().Cells().SetText(kNameColumn, 512, QStringLiteral("Последний"));
    const QString pdf = QDir::current().filePath(QStringLiteral("all.pdf"));
    QCOMPARE(w.PrintToPdf(pdf), QString());
    QTRY_VERIFY(QFile::exists(pdf));
    const QStringList pages = PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    QVERIFY2(pages.size() > 5, qPrintable(QString::number(pages.size())));
    for (const QString& page : pages)
        if (!page.trimmed().isEmpty())
            QVERIFY2(HasLine(page, {"Кнопка", "Тип", "Адрес", "Линия", "Имя"}), qPrintable(page));
    // Every row once, in order, the last with its name.
    const QString all = pages.join(QString());
    int from = 0;
    for (int row = 1; row <= 512; ++row) {
        const QRegularExpression line(
            QStringLiteral("^\\s*%1\\s+Блок\\s+связи\\s+%2\\s+1\\b").arg(row).arg(row & 0xFF),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(all, from);
        QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("row %1").arg(row)));
        from = int(match.capturedEnd());
    }
    QVERIFY(HasLine(all, {"512", "Блок", "связи", "0", "1", "Последний"}));
}

void TablePrintTest::cancelledDialogPrintsNothing() {
    Window w;
    bool dialogShown = false;
    RespondToModal(
        [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier); },
        [&](QWidget* modal) {
            dialogShown = qobject_cast<QPrintDialog*>(modal) != nullptr;
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
    QVERIFY(dialogShown);
    QVERIFY(QDir::current().entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TablePrintTest)
#include "test_table_print.moc"
