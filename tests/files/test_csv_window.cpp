// CSV tables through the window's file commands, with the real dialogs driven from the test.
#include "app/HandlerGuard.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"
#include "files/CsvTable.h"
#include "log/EventLog.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "platform/ExclusiveFile.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>

using namespace zumir;
using zumir::test::ActivateWindow;
using zumir::test::AsBytes;
using zumir::test::ChooseFile;
using zumir::test::ClickAndRespond;
using zumir::test::DoubleClickCell;
using zumir::test::FileDialogSeen;
using zumir::test::FormFixture;
using zumir::test::ReadFile;
using zumir::test::RespondToModal;
using zumir::test::TypeIntoCell;
using zumir::test::WriteFile;

namespace {

const QString kZmrFilter = QStringLiteral("*.zmr");
const QString kCsvFilter = QStringLiteral("Таблица CSV (*.csv)");
const QByteArray kBom("\xEF\xBB\xBF");
const QByteArray kHeader = QStringLiteral("Кнопка;Тип;Адрес;Линия;Имя\r\n").toUtf8();

// Clicks the button, answers its file dialog with respond, and reads and closes an error box
// that follows it. Returns the box's message, or a null text when none opened.
QString ClickChooseAndReadError(QPushButton* button, const std::function<void(QWidget*)>& respond) {
    QString message;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else if (qobject_cast<QFileDialog*>(modal) && modal->isVisible()) {
            respond(modal);
        }
    });
    timer.start(10);
    QTest::mouseClick(button, Qt::LeftButton);
    return message;
}

// A settings file with every kind of row among its first count: codes 0, 1, 2 and unknown ones,
// names with separators, quotes and line breaks, full-length names; flags and a button count.
QByteArray SettingsImage(int count, int shift = 0) {
    QByteArray image(kImageSize, '\0');
    image[kAddressCountOffset] = static_cast<char>(count & 0xFF);
    image[kAddressCountOffset + 1] = static_cast<char>(count >> 8);
    const QList<QByteArray> names = {
        "A;B", "\xCF\xF3\xEB\xFC\xF2 \"1\"", " ", "x,y z", "0123456789", "", "\xFF\xB9\xA0"};
    for (int row = 1; row <= kRowCount; ++row) {
        const int code = (row + shift) % 5 == 0 ? 7 + row : (row + shift) % 3;
        image[TypeCodeOffset(row)] = static_cast<char>(code);
        image[AddressOffset(row)] = static_cast<char>(row * 7 + shift);
        image[LineCodeOffset(row)] =
            static_cast<char>(HasLine(static_cast<std::uint8_t>(code)) ? row * 3 + shift : 0);
        const QByteArray& name = names[(row + shift) % names.size()];
        image.replace(NameOffset(row), name.size(), name);
    }
    image[kSecondConsolePresentOffset] = 1;
    image[kButtonCountOffset] = 9;
    image[kControlByteOffset] = static_cast<char>(kControlByteValue);
    return image;
}

// The bytes of a settings file that a CSV table covers: the count and the fields of its rows
// (the line only for types that have one).
QByteArray CoveredBytes(const QByteArray& image) {
    const int count = quint8(image[0]) + 256 * quint8(image[1]);
    QByteArray covered = image.left(2);
    for (int row = 1; row <= count; ++row) {
        const auto code = static_cast<std::uint8_t>(image[TypeCodeOffset(row)]);
        covered += image[TypeCodeOffset(row)];
        covered += image[AddressOffset(row)];
        if (HasLine(code))
            covered += image[LineCodeOffset(row)];
        covered += image.mid(NameOffset(row), kNameSize);
    }
    return covered;
}

} // namespace

class CsvWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The load and save dialogs offer settings files first and CSV tables second, and open with
    // settings files chosen each time; the save dialog's default extension follows the type
    // shown. The file-to-console command offers settings files only.
    void dialogFileTypes() {
        FormFixture fx;
        for (QFileDialog* dialog : {fx.form->OpenDialog1, fx.form->SaveDialog1})
            QCOMPARE(dialog->nameFilters(), QStringList({kZmrFilter, kCsvFilter}));

        FileDialogSeen save;
        ClickAndRespond(fx.form->Button4, ChooseFile({}, &save, kCsvFilter));
        QCOMPARE(save.filters, QStringList({kZmrFilter, kCsvFilter}));
        QCOMPARE(save.selectedFilter, kZmrFilter);
        QCOMPARE(save.defaultSuffix, QStringLiteral("zmr"));
        QCOMPARE(save.suffixAfterTypeChange, QStringLiteral("csv"));
        QCOMPARE(save.fieldAfterTypeChange, QStringLiteral("*.csv"));
        // The next time it opens as the first time.
        FileDialogSeen again;
        ClickAndRespond(fx.form->Button4, ChooseFile({}, &again, kZmrFilter));
        QCOMPARE(again.selectedFilter, kZmrFilter);
        QCOMPARE(again.defaultSuffix, QStringLiteral("zmr"));
        QCOMPARE(again.suffixAfterTypeChange, QStringLiteral("zmr"));

        FileDialogSeen load;
        ClickAndRespond(fx.form->Button3, ChooseFile({}, &load, kCsvFilter));
        QCOMPARE(load.filters, QStringList({kZmrFilter, kCsvFilter}));
        QCOMPARE(load.selectedFilter, kZmrFilter);
        QCOMPARE(load.defaultSuffix, QString());
        QCOMPARE(load.suffixAfterTypeChange, QString());

        FileDialogSeen toConsole;
        RespondToModal([&] { fx.form->Button2->click(); }, ChooseFile({}, &toConsole));
        QCOMPARE(toConsole.filters, QStringList{kZmrFilter});
        // After it, the load command offers both again.
        FileDialogSeen loadAgain;
        ClickAndRespond(fx.form->Button3, ChooseFile({}, &loadAgain));
        QCOMPARE(loadAgain.filters, QStringList({kZmrFilter, kCsvFilter}));
        // Nothing but the log, which holds the run's lines from its start, was written.
        QCOMPARE(QDir(fx.workDir.Path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("log.txt")});
    }

    // The name decides what is written: ".csv" in any case is a table, every other name a
    // settings file; a name without an extension gets that of the type shown.
    void savedKindFollowsName_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("csv");
        QTest::newRow("settings type, no extension") << kZmrFilter << "pult"
                                                     << "pult.zmr" << false;
        QTest::newRow("CSV type, no extension") << kCsvFilter << "pult"
                                                << "pult.csv" << true;
        QTest::newRow("settings type, .CSV") << kZmrFilter << "PULT.CSV"
                                             << "PULT.CSV" << true;
        QTest::newRow("CSV type, .zmr") << kCsvFilter << "pult.zmr"
                                        << "pult.zmr" << false;
        QTest::newRow("CSV type, other extension") << kCsvFilter << "pult.bak"
                                                   << "pult.bak" << false;
    }
    void savedKindFollowsName() {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(bool, csv);
        FormFixture fx;
        ClickAndRespond(fx.form->Button4, ChooseFile(typed, nullptr, filter));
        QCOMPARE(QDir(fx.workDir.Path())
                     .entryList(QDir::Files)
                     .filter(QStringLiteral("pult"), Qt::CaseInsensitive),
                 QStringList{saved});
        const QByteArray file = ReadFile(fx.workDir.File(saved));
        if (csv)
            QCOMPARE(file, kBom + kHeader + QStringLiteral("1;--;1;1; \r\n").toUtf8());
        else
            QCOMPARE(file, AsBytes(fx.state.Table.Image()));
    }

    // A table edited by hand is saved as the window shows it: "--" for rows never given a type,
    // the type names of cycled rows, no line for type 2, a hexadecimal address as its value, a
    // name with a separator quoted. Nothing is logged.
    void savedTableAsShown() {
        FormFixture fx;
        ActivateWindow(*fx.form);
        fx.form->SpinEdit1->setFocus();
        fx.form->SpinEdit1->selectAll();
        QTest::keyClicks(fx.form->SpinEdit1, QStringLiteral("4"));
        QCOMPARE(fx.form->Document().AddressCountValue(), 4);
        DoubleClickCell(*fx.form, kTypeColumn, 2); // code 1
        DoubleClickCell(*fx.form, kTypeColumn, 3);
        DoubleClickCell(*fx.form, kTypeColumn, 3); // code 2
        TypeIntoCell(*fx.form, kAddressColumn, 1, QStringLiteral("$1F"));
        TypeIntoCell(*fx.form, kLineColumn, 2, QStringLiteral("12"));
        TypeIntoCell(*fx.form, kNameColumn, 4, QStringLiteral("Пост;1"));
        QTest::mouseClick(fx.form->CheckBox2, Qt::LeftButton);
        const qsizetype linesBefore = test::LogLines().size();

        ClickAndRespond(fx.form->Button4, ChooseFile(QStringLiteral("table.csv")));

        QCOMPARE(ReadFile(fx.workDir.File("table.csv")),
                 kBom + kHeader +
                     QStringLiteral("1;--;31;1; \r\n"
                                    "2;Блок усиления;2;12; \r\n"
                                    "3;Цифр. АУ;3;; \r\n"
                                    "4;--;4;1;\"Пост;1\"\r\n")
                         .toUtf8());
        QCOMPARE(test::LogLines().size(), linesBefore + 1);
        QVERIFY(test::IsTimedLine(test::LogLines().last(),
                                  QStringLiteral(" Сохранено в файл table.csv")));
    }

    // A table that cannot be written is logged as a settings file is, and leaves any earlier
    // file whole.
    void csvSaveFailure_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("cause"); // %1: the file's path
        QTest::newRow("missing folder")
            << "nowhere/t.csv" << false << QStringLiteral("Нет папки для файла %1");
        QTest::newRow("held by another program")
            << "t.csv" << true << QStringLiteral("Файл %1 занят другой программой");
    }
    void csvSaveFailure() {
        QFETCH(QString, typed);
        QFETCH(bool, locked);
        QFETCH(QString, cause);
        FormFixture fx;
        const QByteArray old("old content");
        WriteFile(fx.workDir.File("t.csv"), old);
        UniqueFd other;
        if (locked)
            other = OpenWithoutSharing(fx.workDir.File("t.csv"), O_RDONLY);
        const qsizetype linesBefore = test::LogLines().size();

        ClickAndRespond(fx.form->Button4, ChooseFile(fx.workDir.File(typed)));

        const QStringList lines = test::LogLines();
        QCOMPARE(lines.size(), linesBefore + 2);
        QVERIFY(test::IsTimedLine(lines[linesBefore], QStringLiteral("->Ошибка записи")));
        QCOMPARE(lines.last(), cause.arg(QDir::toNativeSeparators(fx.workDir.File(typed))));
        other.Reset(); // on Windows no one, the test neither, reads a file held without sharing
        QCOMPARE(ReadFile(fx.workDir.File("t.csv")), old);
        QVERIFY(!QDir(fx.workDir.Path()).exists(QStringLiteral("nowhere")));
    }

    // Loading a table sets the count and the shown rows with their types; the check boxes, the
    // button count, the image and the rows beyond stay. A table from a spreadsheet (",", no mark)
    // loads too, in each encoding a spreadsheet saves: UTF-8, Windows-1251 (Russian Windows'
    // default), UTF-16 with its mark. Only the load's line is logged.
    void loadFillsTable_data() {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8") << "UTF-8";
        QTest::newRow("Windows-1251") << "Windows-1251";
        QTest::newRow("UTF-16 little-endian") << "UTF-16LE";
    }
    void loadFillsTable() {
        QFETCH(QString, encoding);
        FormFixture fx;
        fx.form->Document().SetAddressCountValue(40);
        QTest::mouseClick(fx.form->CheckBox2, Qt::LeftButton);
        fx.form->Document().SetButtonCountText(QStringLiteral("7"));
        fx.state.Table.RowTypes()[4] = 1;
        fx.state.Table.Image().fill(0x5A);
        const ImageBytes imageBefore = fx.state.Table.Image();
        const test::ShownConfiguration before = test::Snapshot(*fx.form);
        const QString sheet = QStringLiteral("Кнопка,Тип,Адрес,Линия,Имя\r\n"
                                             "1,Блок усиления,10,5,Пост 1\r\n"
                                             "2,Цифр. АУ,0x20,,\"a,b\"\r\n"
                                             "3,Код 9,255,,\r\n");
        QByteArray bytes;
        if (encoding == u"UTF-8") {
            bytes = sheet.toUtf8();
        } else if (encoding == u"Windows-1251") {
            bytes = ToAnsi(sheet);
        } else {
            bytes = QByteArray("\xFF\xFE");
            for (const QChar c : sheet) {
                bytes += static_cast<char>(c.unicode() & 0xFF);
                bytes += static_cast<char>(c.unicode() >> 8);
            }
        }
        WriteFile(fx.workDir.File("sheet.csv"), bytes);
        const qsizetype linesBefore = test::LogLines().size();

        ClickAndRespond(fx.form->Button3,
                        ChooseFile(QStringLiteral("sheet.csv"), nullptr, kCsvFilter));

        test::ShownConfiguration expected = before;
        expected.count = QStringLiteral("3");
        expected.rows[0] = QStringList({"Блок усиления", "10", "5", "Пост 1"});
        expected.rows[1] = QStringList({"Цифр. АУ", "32", "", "a,b"});
        expected.rows[2] = QStringList({"Код 9", "255", "", ""});
        expected.types[0] = 1;
        expected.types[1] = 2;
        expected.types[2] = 9;
        const test::ShownConfiguration loaded = test::Snapshot(*fx.form);
        QCOMPARE(loaded.rows, expected.rows);
        QVERIFY(loaded == expected);
        QCOMPARE(fx.form->Document().Cells().rowCount(), 4);
        QVERIFY(fx.state.Table.Image() == imageBefore);
        QCOMPARE(test::LogLines().size(), linesBefore + 1);
        QVERIFY(test::IsTimedLine(test::LogLines().last(),
                                  QStringLiteral(" Загружено из файла sheet.csv")));
    }

    // A faulty table shows its first faulty line in the error box and changes nothing: not the
    // table, the count, the types, the image, nor the log.
    void faultyTableLeavesWindow_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QByteArray good = QStringLiteral("1;Блок связи;5;7;Один\r\n").toUtf8();
        QTest::newRow("address out of range")
            << kHeader + good + QStringLiteral("2;Цифр. АУ;300;;Два\r\n").toUtf8()
            << "Ошибка в строке 3 файла CSV: адрес «300» должен быть целым числом от 0 до 255";
        QTest::newRow("name too long, after good rows")
            << good + QByteArray(good).replace('1', '2') +
                   QStringLiteral("3;Блок связи;1;1;Одиннадцать\r\n").toUtf8()
            << "Ошибка в строке 3 файла CSV: имя «Одиннадцать» длиннее 10 символов";
        QByteArray many = kHeader;
        for (int row = 1; row <= 513; ++row)
            many += QByteArray::number(row) + ";Код 9;1;;\r\n";
        QTest::newRow("513 rows")
            << many << "Ошибка в строке 514 файла CSV: в таблице не может быть больше 512 строк";
        QTest::newRow("header only") << kBom + kHeader << "В файле CSV нет ни одной строки таблицы";
        QTest::newRow("name with a character outside Windows-1251")
            << kHeader + good + QStringLiteral("2;Цифр. АУ;3;;Зал Ω\r\n").toUtf8()
            << "Ошибка в строке 3 файла CSV: в имени «Зал Ω» есть символ «Ω», которого нет в "
               "кодировке Windows-1251";
        QTest::newRow("name with a tab")
            << kHeader + good + QStringLiteral("2;Цифр. АУ;3;;a\tb\r\n").toUtf8()
            << "Ошибка в строке 3 файла CSV: в имени «a\\x09b» есть символ U+0009 (управляющий)";
    }
    void faultyTableLeavesWindow() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        FormFixture fx;
        fx.form->Document().SetAddressCountValue(2);
        fx.state.Table.RowTypes()[1] = 2;
        fx.state.Table.Image().fill(0x11);
        const ImageBytes imageBefore = fx.state.Table.Image();
        const test::ShownConfiguration before = test::Snapshot(*fx.form);
        const qsizetype linesBefore = test::LogLines().size();
        WriteFile(fx.workDir.File("bad.csv"), text);

        const QString shown =
            ClickChooseAndReadError(fx.form->Button3, ChooseFile(QStringLiteral("bad.csv")));

        QCOMPARE(shown, message);
        QVERIFY(test::Snapshot(*fx.form) == before);
        QVERIFY(fx.state.Table.Image() == imageBefore);
        QCOMPARE(test::LogLines().size(), linesBefore);
    }

    // A table that cannot be opened ends as a settings file that cannot: the timed line and why.
    void unopenableTable() {
        FormFixture fx;
        const test::ShownConfiguration before = test::Snapshot(*fx.form);
        const qsizetype linesBefore = test::LogLines().size();
        ClickAndRespond(fx.form->Button3, ChooseFile(QStringLiteral("gone.csv")));
        const QStringList lines = test::LogLines();
        QCOMPARE(lines.size(), linesBefore + 2);
        QVERIFY(test::IsTimedLine(lines[linesBefore], QStringLiteral("->Ошибка открытия")));
        QCOMPARE(lines.last(), QStringLiteral("Нет файла %1")
                                   .arg(QDir::toNativeSeparators(fx.workDir.File("gone.csv"))));
        QVERIFY(test::Snapshot(*fx.form) == before);
    }

    // zmr -> csv -> zmr by the operator's hand: a settings file loaded, saved as a table; the
    // window changed; the table loaded and saved as a settings file. The second file holds every
    // byte of the first that the table covers, and the table shows as the first file did.
    void roundTripThroughWindow() {
        FormFixture fx;
        const QByteArray first = SettingsImage(37);
        WriteFile(fx.workDir.File("first.zmr"), first);
        ClickAndRespond(fx.form->Button3, ChooseFile(QStringLiteral("first.zmr")));
        const test::ShownConfiguration fromFile = test::Snapshot(*fx.form);
        ClickAndRespond(fx.form->Button4, ChooseFile(QStringLiteral("table"), nullptr, kCsvFilter));
        QVERIFY(QFile::exists(fx.workDir.File("table.csv")));

        WriteFile(fx.workDir.File("other.zmr"), SettingsImage(300, 1));
        ClickAndRespond(fx.form->Button3, ChooseFile(QStringLiteral("other.zmr")));
        ClickAndRespond(fx.form->Button3,
                        ChooseFile(fx.workDir.File("table.csv"), nullptr, kCsvFilter));
        const test::ShownConfiguration fromTable = test::Snapshot(*fx.form);
        QCOMPARE(fromTable.count, fromFile.count);
        QCOMPARE(fromTable.rows.mid(0, 37), fromFile.rows.mid(0, 37));
        QCOMPARE(std::vector<int>(fromTable.types.begin(), fromTable.types.begin() + 37),
                 std::vector<int>(fromFile.types.begin(), fromFile.types.begin() + 37));

        ClickAndRespond(fx.form->Button4, ChooseFile(QStringLiteral("second")));
        const QByteArray second = ReadFile(fx.workDir.File("second.zmr"));
        QCOMPARE(second.size(), kImageSize);
        QCOMPARE(CoveredBytes(second), CoveredBytes(first));
    }

    // The file named at start is loaded as the load command would: a table by its name, and a
    // faulty one ends in the error box.
    void tableNamedAtStart() {
        FormFixture fx;
        WriteFile(fx.workDir.File("start.CSV"),
                  QStringLiteral("1;Цифр. АУ;77;;Старт\r\n2;Блок связи;1;2;\r\n").toUtf8());
        QVERIFY(RunHandler(fx.form.get(),
                           [&] { fx.form->LoadSettingsFromPath(fx.workDir.File("start.CSV")); }));
        QCOMPARE(fx.form->Document().AddressCountValue(), 2);
        QCOMPARE(fx.state.Table.Cells().Text(kNameColumn, 1), QStringLiteral("Старт"));
        QCOMPARE(fx.state.Table.RowTypes()[1], std::uint8_t(2));

        WriteFile(fx.workDir.File("bad.csv"), "1;X;1;1;\r\n");
        bool handled = true;
        const QString shown = test::CaptureErrorBox([&] {
            handled = RunHandler(
                fx.form.get(), [&] { fx.form->LoadSettingsFromPath(fx.workDir.File("bad.csv")); });
        });
        QVERIFY(!handled);
        QVERIFY2(
            shown.startsWith(QStringLiteral("Ошибка в строке 1 файла CSV: неизвестный тип «X»")),
            qPrintable(shown));
        QCOMPARE(fx.form->Document().AddressCountValue(), 2);
    }
};

QTEST_MAIN(CsvWindowTest)
#include "test_csv_window.moc"
