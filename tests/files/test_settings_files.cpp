// The settings file commands on the real window, with the file dialogs driven from the test.
#include "app/AppSetup.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"
#include "log/EventLog.h"
#include "log/LogCodec.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/ImageCheck.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "platform/ExclusiveFile.h"
#include "platform/Regional.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <optional>
#include <vector>

using namespace zumir;
using zumir::test::ActivateWindow;
using zumir::test::AsBytes;
using zumir::test::CancelFileDialog;
using zumir::test::ChooseFile;
using zumir::test::ClickAndRespond;
using zumir::test::DoubleClickCell;
using zumir::test::FileDialogSeen;
using zumir::test::FillValidTable;
using zumir::test::FormFixture;
using zumir::test::ReadFile;
using zumir::test::ReplaceQuestion;
using zumir::test::RespondToModal;
using zumir::test::TypeIntoCell;
using zumir::test::WriteFile;

namespace {

// A configuration with every kind of row: codes 0, 1, 2, an unknown code, full-length names.
void ShowConfiguration(TForm1& form) {
    AddressTableModel& cells = form.Document().Cells();
    form.Document().SetAddressCountValue(37);
    for (int row = 1; row <= kRowCount; ++row) {
        const int code = row == 100 ? 9 : row % 3;
        form.State().Table.RowTypes()[row] = static_cast<std::uint8_t>(code);
        cells.SetText(kTypeColumn, row, TypeCellText(static_cast<std::uint8_t>(code)));
        cells.SetText(kAddressColumn, row, QString::number(row % 256));
        cells.SetText(kLineColumn, row,
                      HasLine(static_cast<std::uint8_t>(code)) ? QString::number(row % 200 + 1)
                                                               : QStringLiteral("нет"));
        cells.SetText(kNameColumn, row,
                      row % 2 ? QStringLiteral("Пульт %1").arg(row) : QStringLiteral("Десятьбукв"));
    }
    QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
    form.CheckBox1->setChecked(true); // hidden in the design
}

} // namespace

class SettingsFilesTest : public QObject {
    Q_OBJECT

private slots:
    // The toolkit's own texts in Russian, as the program has them.
    void initTestCase() { SetUpApplication(); }

    void saveThenLoadGivesBackConfiguration() {
        FormFixture fx;
        ShowConfiguration(*fx.form);
        QVERIFY(fx.form->CheckBox2->isChecked());
        ClickAndRespond(fx.form->Button4, ChooseFile(fx.workDir.File("pult.zmr")));
        QVERIFY(QFile::exists(fx.workDir.File("pult.zmr")));

        // What the load must bring back: the table as decoding shows it.
        test::ShownConfiguration expected = test::Snapshot(*fx.form);
        expected.buttons = QStringLiteral("0");
        for (int row = 1; row <= kRowCount; ++row) {
            QStringList& texts = expected.rows[row - 1];
            if (!HasLine(fx.state.Table.RowTypes()[row]))
                texts[2] = QString();
        }

        // Something else in the window, then the load.
        fx.state.Table.Image() = {};
        fx.state.Table.RowTypes() = {};
        FillValidTable(fx.form->Document());
        fx.form->Document().SetAddressCountValue(2);
        fx.form->CheckBox2->setChecked(false);
        fx.form->CheckBox1->setChecked(false);
        fx.form->Edit1->setText(QStringLiteral("--"));
        const qsizetype linesBefore = test::LogLines().size();

        ClickAndRespond(fx.form->Button3, ChooseFile(fx.workDir.File("pult.zmr")));
        const test::ShownConfiguration loaded = test::Snapshot(*fx.form);
        QCOMPARE(loaded.count, QStringLiteral("37"));
        QCOMPARE(loaded.rows[0], QStringList({QStringLiteral("Блок усиления"), "1", "2",
                                              QStringLiteral("Пульт 1")}));
        QCOMPARE(loaded.rows[1],
                 QStringList({QStringLiteral("Цифр. АУ"), "2", "", QStringLiteral("Десятьбукв")}));
        QCOMPARE(loaded.rows[99][1], QStringLiteral("100"));
        QCOMPARE(loaded.types[99], 9);
        QCOMPARE(loaded.rows, expected.rows);
        QVERIFY(loaded == expected);
        // The load says which file it took.
        QCOMPARE(test::LogLines().size(), linesBefore + 1);
        QVERIFY(test::IsTimedLine(test::LogLines().last(),
                                  QStringLiteral(" Загружено из файла pult.zmr")));
    }

    void savedFileIsTheEncodedImage() {
        FormFixture fx;
        FillValidTable(fx.form->Document());
        for (int i = kUnusedOffset; i < kImageSize; ++i)
            fx.state.Table.Image()[i] = static_cast<std::uint8_t>(i);
        fx.state.Table.Image()[kButtonCountOffset] = 7;
        // An existing longer file is replaced, once the question is answered with "Да".
        WriteFile(fx.workDir.File("old.zmr"), QByteArray(9000, '\x55'));
        const qsizetype linesBefore = test::LogLines().size();

        ClickAndRespond(fx.form->Button4, ChooseFile(fx.workDir.File("old.zmr")));

        const QByteArray file = ReadFile(fx.workDir.File("old.zmr"));
        QCOMPARE(file.size(), kImageSize);
        QCOMPARE(file, AsBytes(fx.state.Table.Image()));
        QCOMPARE(int(quint8(file[kControlByteOffset])), 0x34);
        // No button count shown ("--"): 0, whatever the image held.
        QCOMPARE(int(quint8(file[kButtonCountOffset])), 0);
        QCOMPARE(int(quint8(file[1])), 0);
        QCOMPARE(int(quint8(file[0])), 1);
        for (int i = kUnusedOffset; i < kImageSize; ++i)
            QCOMPARE(quint8(file[i]), quint8(i));
        // The save says which file it wrote.
        QCOMPARE(test::LogLines().size(), linesBefore + 1);
        QVERIFY(test::IsTimedLine(test::LogLines().last(),
                                  QStringLiteral(" Сохранено в файл old.zmr")));
    }

    // A name from outside holds whatever the file system allows: line breaks, a terminal's
    // escape sequences, Unicode's separators and direction controls. Every line the save and the
    // load log stays one line, in the view (one paragraph each) and in "log.txt", with those
    // characters written escaped, so that no name forges a line such as "01:31:00 Записано".
    void namesFromOutsideStayOneLine_data() {
        QTest::addColumn<QString>("command");      // "save" or "load"
        QTest::addColumn<QString>("typed");        // the path in the working folder
        QTest::addColumn<bool>("exists");          // a settings file of that name is there first
        QTest::addColumn<QStringList>("expected"); // "~message": a timed line
        const QString forged = QStringLiteral("pult\r\n01:31:00 Записано");
        const QString shownForged = QStringLiteral("pult\\x0d\\x0a01:31:00 Записано");
        // Every character the rule writes escaped, each spelled out here on its own.
        QString every = QStringLiteral("all");
        QString shownEvery = every;
        std::vector<char16_t> escaped;
        for (int c = 1; c < 0x20; ++c)
            escaped.push_back(static_cast<char16_t>(c));
        for (int c = 0x7F; c <= 0x9F; ++c)
            escaped.push_back(static_cast<char16_t>(c));
        for (const char16_t c : {u'\u2028', u'\u2029', u'\u202A', u'\u202B', u'\u202C', u'\u202D',
                                 u'\u202E', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
            escaped.push_back(c);
        for (const char16_t c : escaped) {
            if (c == u'/')
                continue;
            every += QChar(c);
            shownEvery += c < 0x100 ? QString::asprintf("\\x%02x", unsigned(c))
                                    : QString::asprintf("\\u%04x", unsigned(c));
        }
        const QString dir = QStringLiteral("%DIR%/");
        QTest::newRow("saved") << "save" << forged + ".zmr" << false
                               << QStringList{"~ Сохранено в файл " + shownForged + ".zmr"};
        QTest::newRow("saved, every escaped character")
            << "save" << every + ".zmr" << false
            << QStringList{"~ Сохранено в файл " + shownEvery + ".zmr"};
        QTest::newRow("saved as a table")
            << "save" << forged + ".csv" << false
            << QStringList{"~ Сохранено в файл " + shownForged + ".csv"};
        QTest::newRow("loaded") << "load" << forged + ".zmr" << true
                                << QStringList{"~ Загружено из файла " + shownForged + ".zmr"};
        QTest::newRow("loaded, every escaped character")
            << "load" << every + ".zmr" << true
            << QStringList{"~ Загружено из файла " + shownEvery + ".zmr"};
        QTest::newRow("not opened")
            << "load" << forged + ".zmr" << false
            << QStringList{"~->Ошибка открытия", "Нет файла " + dir + shownForged + ".zmr"};
        QTest::newRow("not saved")
            << "save" << forged + "/pult.zmr" << false
            << QStringList{"~->Ошибка записи",
                           "Нет папки для файла " + dir + shownForged + "/pult.zmr"};
    }
    void namesFromOutsideStayOneLine() {
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        QFETCH(QStringList, expected);
        if (!test::IsUnixFileSystem())
            QSKIP("no file name holds control codes on this file system");
        FormFixture fx;
        FillValidTable(fx.form->Document());
        const QString path = fx.workDir.File(typed);
        if (exists) {
            ImageBytes image{};
            image[0] = 3;
            image[kControlByteOffset] = 0x34;
            WriteFile(path, AsBytes(image));
        }
        for (QString& line : expected)
            line.replace(QStringLiteral("%DIR%"), fx.workDir.Path());
        const QStringList viewBefore = test::LogLines();
        const int paragraphsBefore = fx.form->Memo1->document()->blockCount();

        ClickAndRespond(command == u"save" ? fx.form->Button4 : fx.form->Button3, ChooseFile(path));

        if (command == u"save" && expected.size() == 1)
            QVERIFY(QFileInfo(path).isFile()); // the name itself, byte for byte
        if (exists)
            QCOMPARE(fx.form->SpinEdit1->Text(), QStringLiteral("3"));
        const QStringList view = test::LogLines();
        QCOMPARE(view.mid(0, viewBefore.size()), viewBefore);
        const QStringList added = view.mid(viewBefore.size());
        QVERIFY2(added.size() == expected.size(), qPrintable(added.join(u'|')));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (expected[i].startsWith(u'~'))
                QVERIFY2(test::IsTimedLine(added[i], expected[i].mid(1)), qPrintable(added[i]));
            else
                QCOMPARE(added[i], expected[i]);
        }
        // The view shows each line as one paragraph; the file holds the same lines.
        QCOMPARE(fx.form->Memo1->document()->blockCount(),
                 paragraphsBefore + static_cast<int>(expected.size()));
        const QStringList filed =
            test::SplitLogLines(DecodeLog(ReadFile(fx.workDir.File("log.txt"))).text);
        QCOMPARE(filed.mid(filed.size() - added.size()), added);
        QCOMPARE(filed, view);
    }

    // A short file replaces the start of the image only, and the window shows the mixture.
    void loadShortFile() {
        FormFixture fx;
        for (int i = 0; i < kImageSize; ++i)
            fx.state.Table.Image()[i] = static_cast<std::uint8_t>(i * 11);
        fx.state.Table.Image()[kSecondConsolePresentOffset] = 1;
        fx.state.Table.Image()[kButtonCountOffset] = 42;
        const ImageBytes before = fx.state.Table.Image();
        QByteArray content(100, '\x01');
        content[0] = 5; // 5 addresses
        content[1] = 0;
        WriteFile(fx.workDir.File("short.zmr"), content);
        const qsizetype linesBefore = test::LogLines().size();

        ClickAndRespond(fx.form->Button3, ChooseFile(fx.workDir.File("short.zmr")));

        // The log says what was loaded, that the file was short, and that the rest of the image
        // is no configuration a console holds; the window shows it all the same.
        const QStringList added = test::LogLines().mid(linesBefore);
        QVERIFY(added.size() >= 3);
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral(" Загружено из файла short.zmr")));
        QCOMPARE(added[1], QStringLiteral("Размер файла %1 — 100 байт, а не 7000: остальные "
                                          "байты образа остались прежними")
                               .arg(QDir::toNativeSeparators(fx.workDir.File("short.zmr"))));
        QVERIFY2(added[2].startsWith(QStringLiteral("Файл настроек не годится для пульта: ")),
                 qPrintable(added[2]));
        // Then what of it the program would not have made itself, as a read names it.
        QCOMPARE(added.mid(3), UnusualValueLines(FindUnusualValues(fx.state.Table.Image()),
                                                 kUnusualValueLogLines));

        QCOMPARE(AsBytes(fx.state.Table.Image()).left(100), content);
        QCOMPARE(AsBytes(fx.state.Table.Image()).mid(100), AsBytes(before).mid(100));
        QCOMPARE(fx.form->SpinEdit1->Text(), QStringLiteral("5"));
        QCOMPARE(fx.state.Table.Cells().Text(kTypeColumn, 98), QStringLiteral("Блок усиления"));
        QCOMPARE(int(fx.state.Table.RowTypes()[99]), int(before[TypeCodeOffset(99)]));
        QCOMPARE(fx.state.Table.Cells().Text(kAddressColumn, 1),
                 QString::number(before[AddressOffset(1)]));
        QVERIFY(fx.form->CheckBox2->isChecked());
        QCOMPARE(fx.form->Edit1->text(), QStringLiteral("42"));
    }

    // A loaded file is shown as it is: a control byte other than 0x34 or a control code in a
    // name loads, and only the first 7000 bytes of a longer file count. What "Записать" would
    // refuse in it, and what the program would not have made itself, is named in plain lines.
    void loadFileAsItIs_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("controlByte");
        QTest::addColumn<int>("nameByte"); // the first of row 2's name
        QTest::addColumn<QString>("logged");
        const QString unfit = QStringLiteral("Файл настроек не годится для пульта: ");
        QTest::newRow("control byte 0")
            << 7000 << 0x00 << 0x41 << unfit + "контрольный байт 0x00, а должен быть 0x34";
        QTest::newRow("control byte 0x35")
            << 7000 << 0x35 << 0x41 << unfit + "контрольный байт 0x35, а должен быть 0x34";
        QTest::newRow("a TAB in a name")
            << 7000 << 0x34 << 0x09 << QStringLiteral("строка 2: в имени байт 0x09");
        QTest::newRow("longer file") << 7500 << 0x34 << 0x41 << QString();
    }
    void loadFileAsItIs() {
        QFETCH(int, length);
        QFETCH(int, controlByte);
        QFETCH(int, nameByte);
        QFETCH(QString, logged);
        FormFixture fx;
        QByteArray content(length, '\x00');
        content[0] = 12;
        content[AddressOffset(3)] = char(200);
        content[NameOffset(2)] = char(nameByte);
        content[kControlByteOffset] = char(controlByte);
        content[kButtonCountOffset] = 7;
        for (int i = kImageSize; i < length; ++i)
            content[i] = '\x99';
        WriteFile(fx.workDir.File("any.zmr"), content);
        const qsizetype linesBefore = test::LogLines().size();

        ClickAndRespond(fx.form->Button3, ChooseFile(fx.workDir.File("any.zmr")));

        // The file's name first; a longer file says so.
        QStringList expected;
        if (length != kImageSize)
            expected << QStringLiteral("Размер файла %1 — %2 байт, а не 7000: взяты первые 7000")
                            .arg(QDir::toNativeSeparators(fx.workDir.File("any.zmr")))
                            .arg(length);
        if (!logged.isNull())
            expected << logged;
        const QStringList added = test::LogLines().mid(linesBefore);
        QVERIFY(!added.isEmpty());
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral(" Загружено из файла any.zmr")));
        QCOMPARE(added.mid(1), expected);

        QCOMPARE(AsBytes(fx.state.Table.Image()), content.left(kImageSize));
        QCOMPARE(fx.form->SpinEdit1->Text(), QStringLiteral("12"));
        QCOMPARE(fx.state.Table.Cells().Text(kAddressColumn, 3), QStringLiteral("200"));
        QCOMPARE(fx.form->Edit1->text(), QStringLiteral("7"));
        QVERIFY(!fx.form->HasUnsavedEdits()); // the window shows what the file holds
    }

    // A cancelled save writes nothing and says nothing; the image is encoded all the same.
    void cancelSave() {
        FormFixture fx;
        FillValidTable(fx.form->Document());
        const qsizetype linesBefore = test::LogLines().size();
        const QStringList filesBefore = QDir(fx.workDir.Path()).entryList(QDir::Files);
        FileDialogSeen seen;
        QString error;
        error = zumir::test::CaptureErrorBox(
            [&] { ClickAndRespond(fx.form->Button4, CancelFileDialog(&seen)); });
        QCOMPARE(seen.count, 1);
        QVERIFY(error.isNull());
        QCOMPARE(test::LogLines().size(), linesBefore);
        QCOMPARE(QDir(fx.workDir.Path()).entryList(QDir::Files), filesBefore);
        QCOMPARE(int(fx.state.Table.Image()[kControlByteOffset]), 0x34);
        QCOMPARE(int(fx.state.Table.Image()[AddressOffset(7)]), 7);
    }

    // A load that cannot open its file logs the timed "->Ошибка открытия" and changes nothing
    // else: cancelled, missing, or held by another program.
    void loadOpenFailure_data() {
        QTest::addColumn<QString>("typed"); // empty: the dialog is cancelled
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("cause"); // %1: the file's path
        QTest::newRow("cancelled") << QString() << false << QStringLiteral("Файл не выбран");
        QTest::newRow("missing") << "missing.zmr" << false << QStringLiteral("Нет файла %1");
        QTest::newRow("held by another program")
            << "held.zmr" << true << QStringLiteral("Файл %1 занят другой программой");
    }
    void loadOpenFailure() {
        QFETCH(QString, typed);
        QFETCH(bool, locked);
        QFETCH(QString, cause);
        FormFixture fx;
        ShowConfiguration(*fx.form);
        for (int i = 0; i < kImageSize; ++i)
            fx.state.Table.Image()[i] = static_cast<std::uint8_t>(i * 5);
        WriteFile(fx.workDir.File("held.zmr"), QByteArray(kImageSize, '\x01'));
        UniqueFd other;
        if (locked)
            other = OpenWithoutSharing(fx.workDir.File("held.zmr"), O_RDONLY);
        const ImageBytes imageBefore = fx.state.Table.Image();
        const test::ShownConfiguration shownBefore = test::Snapshot(*fx.form);
        const QStringList linesBefore = test::LogLines();

        const QString timeBefore = TimeText();
        ClickAndRespond(fx.form->Button3,
                        typed.isEmpty() ? CancelFileDialog() : ChooseFile(fx.workDir.File(typed)));
        const QString timeAfter = TimeText();

        const QStringList lines = test::LogLines();
        QCOMPARE(lines.size(), linesBefore.size() + 2);
        QCOMPARE(lines.mid(0, linesBefore.size()), linesBefore);
        const QString& added = lines[linesBefore.size()];
        QVERIFY2(added == timeBefore + QStringLiteral("->Ошибка открытия") ||
                     added == timeAfter + QStringLiteral("->Ошибка открытия"),
                 qPrintable(added));
        QCOMPARE(lines.last(), cause.arg(QDir::toNativeSeparators(fx.workDir.File(typed))));
        QVERIFY(fx.state.Table.Image() == imageBefore);
        QVERIFY(test::Snapshot(*fx.form) == shownBefore);
    }

    // A name typed without an extension gets ".zmr"; one with an extension keeps it.
    void defaultExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "pult"
                                      << "pult.zmr";
        QTest::newRow("own extension") << "pult.bak"
                                       << "pult.bak";
        QTest::newRow("zmr") << "pult.zmr"
                             << "pult.zmr";
    }
    void defaultExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        FormFixture fx;
        FillValidTable(fx.form->Document());
        ClickAndRespond(fx.form->Button4, ChooseFile(typed));
        QCOMPARE(QDir(fx.workDir.Path()).entryList(QDir::Files).filter(QStringLiteral("pult")),
                 QStringList{saved});
        QCOMPARE(ReadFile(fx.workDir.File(saved)).size(), kImageSize);
    }

    // Both dialogs open in the working directory of the moment with "*.zmr" preset; only the save
    // dialog adds an extension. Choosing a file in another folder leaves the working directory
    // (and so "log.txt") where it was.
    void dialogPresetsAndWorkingDirectory() {
        FormFixture fx;
        FillValidTable(fx.form->Document());
        QVERIFY(QDir(fx.workDir.Path()).mkdir(QStringLiteral("sub")));
        const QString start = QDir::currentPath();

        FileDialogSeen saveSeen;
        ClickAndRespond(fx.form->Button4, ChooseFile(fx.workDir.File("sub/a.zmr"), &saveSeen));
        QVERIFY(QFile::exists(fx.workDir.File("sub/a.zmr")));
        QCOMPARE(saveSeen.count, 1);
        QVERIFY(saveSeen.save);
        QCOMPARE(saveSeen.directory, start);
        QCOMPARE(saveSeen.fileName, QStringLiteral("*.zmr"));
        QCOMPARE(saveSeen.defaultSuffix, QStringLiteral("zmr"));
        QCOMPARE(QDir::currentPath(), start);

        FileDialogSeen openSeen;
        ClickAndRespond(fx.form->Button3, ChooseFile(fx.workDir.File("sub/a.zmr"), &openSeen));
        QCOMPARE(openSeen.count, 1);
        QVERIFY(!openSeen.save);
        QCOMPARE(openSeen.directory, start);
        QCOMPARE(openSeen.fileName, QStringLiteral("*.zmr"));
        QCOMPARE(openSeen.defaultSuffix, QString());
        QCOMPARE(QDir::currentPath(), start);

        // The folder is read anew for each dialog.
        QVERIFY(QDir::setCurrent(fx.workDir.File("sub")));
        FileDialogSeen again;
        ClickAndRespond(fx.form->Button3, CancelFileDialog(&again));
        QCOMPARE(again.directory, fx.workDir.File("sub"));
        QVERIFY(QDir::setCurrent(start));
    }

    // A save that cannot be written is logged and leaves the file that was there whole.
    void saveFailure_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("fileSizeLimit");
        QTest::addColumn<QString>("cause"); // %1: the file's path
        const QString noFolder = QStringLiteral("Нет папки для файла %1");
        QTest::newRow("parent is a file") << "plain/old.zmr" << false << false << noFolder;
        QTest::newRow("missing folder") << "nowhere/old.zmr" << false << false << noFolder;
        QTest::newRow("held by another program")
            << "old.zmr" << true << false << QStringLiteral("Файл %1 занят другой программой");
        QTest::newRow("write falls short")
            << "old.zmr" << false << true
            << QStringLiteral("Файл %1 не записан: файл слишком велик");
    }
    void saveFailure() {
        QFETCH(QString, typed);
        QFETCH(bool, locked);
        QFETCH(bool, fileSizeLimit);
        QFETCH(QString, cause);
        FormFixture fx;
        FillValidTable(fx.form->Document());
        const QByteArray old(5000, '\x66');
        WriteFile(fx.workDir.File("old.zmr"), old);
        WriteFile(fx.workDir.File("plain"), old);
        UniqueFd other;
        if (locked)
            other = OpenWithoutSharing(fx.workDir.File("old.zmr"), O_RDONLY);
        const QStringList linesBefore = test::LogLines();

        // The file size limit binds root too: writes past 6000 bytes fail.
        if (fileSizeLimit && !test::ScopedFileSizeLimit::Supported())
            QSKIP("no file size limit on this system");
        std::optional<test::ScopedFileSizeLimit> limit;
        if (fileSizeLimit)
            limit.emplace(6000);
        const QString timeBefore = TimeText();
        QString error;
        error = zumir::test::CaptureErrorBox(
            [&] { ClickAndRespond(fx.form->Button4, ChooseFile(fx.workDir.File(typed))); });
        const QString timeAfter = TimeText();
        limit.reset();
        // Let go before reading it back: on Windows no one reads a file held without sharing.
        other.Reset();

        QVERIFY(error.isNull());
        const QStringList lines = test::LogLines();
        QCOMPARE(lines.size(), linesBefore.size() + 2);
        const QString& failed = lines[linesBefore.size()];
        QVERIFY2(failed == timeBefore + QStringLiteral("->Ошибка записи") ||
                     failed == timeAfter + QStringLiteral("->Ошибка записи"),
                 qPrintable(failed));
        QCOMPARE(lines.last(), cause.arg(QDir::toNativeSeparators(fx.workDir.File(typed))));
        QCOMPARE(ReadFile(fx.workDir.File("old.zmr")), old);
        QCOMPARE(ReadFile(fx.workDir.File("plain")), old);
        const QStringList files = QDir(fx.workDir.Path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(!files.join(u' ').contains(QStringLiteral("old.zmr.")),
                 qPrintable(files.join(u' ')));
    }

    // A cell that holds no integer ends the save before the dialog, with the error box; the
    // image keeps the rows encoded before it. The cell is typed as an operator would.
    void cellWithoutIntegerStopsSave() {
        FormFixture fx;
        ActivateWindow(*fx.form);
        fx.form->Document().SetAddressCountValue(3);
        TypeIntoCell(*fx.form, kAddressColumn, 1, QStringLiteral("7"));
        TypeIntoCell(*fx.form, kAddressColumn, 2, QStringLiteral("1a"));
        QCOMPARE(fx.state.Table.Cells().Text(kAddressColumn, 2), QStringLiteral("1a"));
        fx.state.Table.Image()[AddressOffset(2)] = 0xEE;
        fx.state.Table.Image()[kControlByteOffset] = 0;
        const QStringList filesBefore = QDir(fx.workDir.Path()).entryList(QDir::Files);
        const qsizetype linesBefore = test::LogLines().size();

        QString message;
        bool dialogShown = false;
        RespondToModal([&] { QTest::mouseClick(fx.form->Button4, Qt::LeftButton); },
                       [&](QWidget* modal) {
                           if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                               message = box->text();
                               QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                           } else {
                               dialogShown = qobject_cast<QFileDialog*>(modal) != nullptr;
                               modal->close();
                           }
                       });
        QVERIFY(!dialogShown);
        QCOMPARE(message, QStringLiteral("Значение «1a» в строке 2, столбце «Адрес», не является "
                                         "целым числом."));
        QCOMPARE(QDir(fx.workDir.Path()).entryList(QDir::Files), filesBefore);
        QCOMPARE(test::LogLines().size(), linesBefore);
        QCOMPARE(int(fx.state.Table.Image()[AddressOffset(1)]), 7);
        QCOMPARE(int(fx.state.Table.Image()[AddressOffset(2)]), 0xEE);
        QCOMPARE(int(fx.state.Table.Image()[kControlByteOffset]), 0);
    }

    // Saving onto an existing file asks first: "Нет" returns to the dialog and keeps the file's
    // bytes, "Да" replaces it. A name typed without its extension is asked about too.
    void replacingAFileAsksFirst_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("whole name") << "old.zmr";
        QTest::newRow("name without the extension") << "old";
    }
    void replacingAFileAsksFirst() {
        QFETCH(QString, typed);
        FormFixture fx;
        FillValidTable(fx.form->Document());
        const QString path = fx.workDir.File(QStringLiteral("old.zmr"));
        const QByteArray old(9000, '\x55');
        WriteFile(path, old);

        ReplaceQuestion no;
        no.answer = QMessageBox::No;
        ClickAndRespond(fx.form->Button4, ChooseFile(typed, nullptr, {}, &no));
        QCOMPARE(no.asked, 1);
        QVERIFY2(no.text.contains(QStringLiteral("old.zmr")) &&
                     no.text.contains(QStringLiteral("существует")),
                 qPrintable(no.text));
        // With mnemonics: Alt with the letter, or the letter alone.
        QCOMPARE(no.buttons, QStringList({QStringLiteral("&Да"), QStringLiteral("&Нет")}));
        QVERIFY(no.dialogStayed);
        QCOMPARE(ReadFile(path), old);

        ReplaceQuestion yes;
        ClickAndRespond(fx.form->Button4, ChooseFile(typed, nullptr, {}, &yes));
        QCOMPARE(yes.asked, 1);
        QCOMPARE(ReadFile(path), AsBytes(fx.state.Table.Image()));

        // A new file is written without a question.
        ReplaceQuestion none;
        ClickAndRespond(fx.form->Button4,
                        ChooseFile(QStringLiteral("new.zmr"), nullptr, {}, &none));
        QCOMPARE(none.asked, 0);
        QCOMPARE(ReadFile(fx.workDir.File(QStringLiteral("new.zmr"))).size(), kImageSize);
    }

    // A path typed in full into the name field and taken with Enter leaves nothing of the dialog
    // over the window: the next click on a button acts.
    void typedPathLeavesNothingBehind() {
        FormFixture fx;
        ActivateWindow(*fx.form);
        QVERIFY(QDir(fx.workDir.Path()).mkpath(QStringLiteral("consoles/store")));
        QByteArray content(kImageSize, '\0');
        content[0] = 3;
        const QString path = fx.workDir.File(QStringLiteral("consoles/store/pult.zmr"));
        WriteFile(path, content);
        bool listShown = false;
        ClickAndRespond(fx.form->Button3, [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The dialog has read the file's folder, as it has once the operator has looked
            // there, so that the suggestions open as the path is typed.
            const QString folder = QFileInfo(path).absolutePath();
            auto* files = dialog->findChild<QFileSystemModel*>();
            QVERIFY(files);
            const QString start = dialog->directory().absolutePath();
            dialog->setDirectory(folder);
            QTRY_COMPARE(files->rowCount(files->index(folder)), 1);
            dialog->setDirectory(start);
            // The path in full, its last character typed; Enter while the suggestions show.
            edit->setText(path.chopped(1));
            QTest::keyClick(edit, Qt::Key_R);
            QWidget* list = edit->completer()->popup();
            listShown = QTest::qWaitFor([&] { return list->isVisible(); });
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        QVERIFY(listShown);
        QCOMPARE(fx.form->SpinEdit1->Text(), QStringLiteral("3")); // the dialog took the path
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(window == fx.form.get() || !window->isVisible(),
                     window->metaObject()->className());
        // A click through the window system, as the operator's: "Отключить" logs its line.
        const qsizetype linesBefore = test::LogLines().size();
        QPushButton* button = fx.form->Button6;
        QTest::mouseClick(fx.form->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(fx.form.get(), button->rect().center()));
        QCOMPARE(test::LogLines().size(), linesBefore + 1);
    }

    // From start to file by the operator's own hand: the table's defaults, a type cycled, cells
    // typed, the box checked, the save dialog answered.
    void editedTableSavedAsTyped() {
        FormFixture fx;
        ActivateWindow(*fx.form);
        DoubleClickCell(*fx.form, kTypeColumn, 1); // selects, then cycles to code 1
        QCOMPARE(fx.state.Table.Cells().Text(kTypeColumn, 1), QStringLiteral("Блок усиления"));
        TypeIntoCell(*fx.form, kAddressColumn, 1, QStringLiteral("x2C"));
        TypeIntoCell(*fx.form, kLineColumn, 1, QStringLiteral("256"));
        TypeIntoCell(*fx.form, kNameColumn, 1, QStringLiteral("Пост 1"));
        QTest::mouseClick(fx.form->CheckBox2, Qt::LeftButton);

        ClickAndRespond(fx.form->Button4, ChooseFile(QStringLiteral("typed")));

        const QByteArray file = ReadFile(fx.workDir.File("typed.zmr"));
        QCOMPARE(file.size(), kImageSize);
        QCOMPARE(int(quint8(file[0])), 1);
        QCOMPARE(int(quint8(file[TypeCodeOffset(1)])), 1);
        QCOMPARE(int(quint8(file[AddressOffset(1)])), 44);
        QCOMPARE(int(quint8(file[LineCodeOffset(1)])), 0xFF);
        QCOMPARE(file.mid(NameOffset(1), kNameSize), ToAnsi(u"Пост 1") + QByteArray(4, '\0'));
        // The defaults of the other rows: address r, line 1, a single space as the name.
        QCOMPARE(int(quint8(file[AddressOffset(200)])), 200);
        QCOMPARE(int(quint8(file[LineCodeOffset(200)])), 0);
        QCOMPARE(file.mid(NameOffset(200), kNameSize), QByteArray(" \0\0\0\0\0\0\0\0\0", 10));
        QCOMPARE(int(quint8(file[kSecondConsolePresentOffset])), 1);
        QCOMPARE(int(quint8(file[kThisConsoleSecondOffset])), 0);
    }
};

QTEST_MAIN(SettingsFilesTest)
#include "test_settings_files.moc"
