// The differences window in the real window: before "Записать" sends (over a pseudo-terminal to
// the console simulator), and read-only for the table's comparisons with a file and with the
// console, whose lines lead to the fields they name.
#include "app/DifferencesDialog.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "app/Unit1.h"
#include "link/ConsoleExchange.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/ConsoleSim.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace zumir;
using zumir::test::AsBytes;
using zumir::test::ChooseFile;
using zumir::test::ConsoleSim;
using zumir::test::DifferencesSeen;
using zumir::test::FormFixture;
using zumir::test::ScopedPortsFolder;
using zumir::test::WriteFile;

namespace {

const QByteArray kRead(1, char(kReadCommand));
const QByteArray kWrite(1, char(kWriteCommand));

// The simulator on COM1 of a ports folder of the test's own, and the window started after it.
struct ConsoleAndWindow {
    ScopedPortsFolder ports;
    test::ScopedWorkDir simDir;
    ConsoleSim sim{ports.Path(), 1, simDir.Path()};
    FormFixture fx;
    TForm1& form = *fx.form;

    // "Подключить" on the only port: the console read, the port held.
    bool Connect() {
        while (form.ComboBox1->currentIndex() > 0)
            QTest::keyClick(form.ComboBox1, Qt::Key_Up);
        while (form.ComboBox1->currentIndex() < 0 && form.ComboBox1->count() > 0)
            QTest::keyClick(form.ComboBox1, Qt::Key_Down);
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        return form.Port().PortIsOpen() && form.State().ConsoleRead.has_value();
    }
};

// The table's menu opened with the menu key on the cell; its item of that text, if enabled, is
// chosen with Enter. Whether it was there and enabled.
bool ChooseMenuItem(TForm1& form, const QString& text) {
    bool chosen = false;
    test::WithContextMenu(form.StringGrid1->viewport(), test::CellCenter(form, kNameColumn, 1),
                          [&](QMenu& menu) {
                              for (QAction* action : menu.actions())
                                  if (action->text() == text && action->isEnabled()) {
                                      menu.setActiveAction(action);
                                      chosen = true;
                                      QTest::keyClick(&menu, Qt::Key_Return);
                                      return;
                                  }
                          });
    return chosen;
}

// What a comparison with a file showed: its file dialog answered with the name, the differences
// window recorded and handed to answer (closed with Escape when none is given), an error box read
// and closed.
struct FileCompare {
    DifferencesSeen seen;
    QString error;
    bool chosen = false;
};
FileCompare CompareWithFile(TForm1& form, const QString& name,
                            const std::function<void(DifferencesDialog*)>& answer = {}) {
    FileCompare result;
    QTimer timer;
    bool fileAnswered = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            result.error = box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else if (qobject_cast<QFileDialog*>(modal) && modal->isVisible() && !fileAnswered) {
            fileAnswered = true;
            ChooseFile(name)(modal);
        }
    });
    timer.start(10);
    test::AnswerDifferences(
        [&] { result.chosen = ChooseMenuItem(form, QStringLiteral("Сравнить с файлом…")); },
        &result.seen,
        [&](DifferencesDialog* dialog) {
            if (answer)
                answer(dialog);
            else
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
        });
    return result;
}

// The sample as the window shows it after a read, encoded for a settings file.
ImageBytes ShownSample(TForm1& form) {
    ImageBytes image = form.Document().Image();
    EncodeImageForFile(image, form.Document().RowTypes(), form.Document());
    return image;
}

// Clicks the list's line of that text.
void ClickLine(DifferencesDialog* dialog, const QString& text) {
    QListWidget* list = dialog->List();
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(text));
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
}

} // namespace

class DifferencesWindowTest : public QObject {
    Q_OBJECT

private slots:
    // "Записать" with the port open lists what the write changes on the console, the console's
    // side first: Enter (on "Записать", the default) sends; Escape and "Отмена" send nothing and
    // leave the table, the port, the log and the undo history as they were.
    void writeWindowListsTheChangesFirst_data() {
        QTest::addColumn<int>("answer"); // a key, or 0 for a click on "Отмена"
        QTest::addColumn<bool>("sent");
        QTest::newRow("Enter sends") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape sends nothing") << int(Qt::Key_Escape) << false;
        QTest::newRow("Отмена sends nothing") << 0 << false;
    }
    void writeWindowListsTheChangesFirst() {
        QFETCH(int, answer);
        QFETCH(bool, sent);
        ConsoleAndWindow run;
        QVERIFY(run.sim.Ready());
        QVERIFY(run.Connect());
        TForm1& form = run.form;
        test::TypeIntoCell(form, kAddressColumn, 1, QStringLiteral("77"));
        test::TypeIntoCell(form, kNameColumn, 2, QStringLiteral("Холл"));
        QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
        const test::ShownConfiguration before = test::Snapshot(form);
        const qsizetype lines = test::LogLines().size();
        const int steps = form.TableHistory().Stack().count();

        DifferencesSeen seen;
        test::AnswerDifferences([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); }, &seen,
                                [&](DifferencesDialog* dialog) {
                                    if (answer != 0)
                                        QTest::keyClick(dialog->focusWidget(), Qt::Key(answer));
                                    else
                                        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
                                });

        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Запись в пульт"));
        QCOMPARE(seen.note, QString());
        QCOMPARE(seen.sides, QStringLiteral("Пульт сейчас → после записи"));
        QCOMPARE(seen.lines, (QStringList{QStringLiteral("Наличие 2-ого пульта: да → нет"),
                                          QStringLiteral("строка 1: Адрес: 1 → 77"),
                                          QStringLiteral("строка 2: Имя: «Склад» → «Холл»")}));
        QCOMPARE(seen.empty, QString());
        QCOMPARE(seen.buttons,
                 (QStringList{QStringLiteral("&Записать"), QStringLiteral("&Отмена")}));
        QCOMPARE(seen.defaultButton, QStringLiteral("&Записать"));
        QVERIFY(seen.fitsScreen);
        if (sent) {
            QVERIFY(run.sim.WaitFor(QStringLiteral("received image")));
            ImageBytes expected = sim::SampleImage();
            expected[kButtonCountOffset] = 0;
            expected[AddressOffset(1)] = 77;
            expected[kSecondConsolePresentOffset] = 0;
            const QByteArray name = ToAnsi(QStringLiteral("Холл"));
            std::fill_n(expected.begin() + NameOffset(2), kNameSize, 0);
            std::copy(name.begin(), name.end(), expected.begin() + NameOffset(2));
            QCOMPARE(run.sim.SavedImage(), AsBytes(expected));
            QVERIFY(!form.Port().PortIsOpen());
            return;
        }
        QCOMPARE(run.sim.Received(), kRead);
        QVERIFY(test::Snapshot(form) == before);
        QCOMPARE(test::LogLines().size(), lines);
        QCOMPARE(form.TableHistory().Stack().count(), steps);
        QVERIFY(form.Port().PortIsOpen());
        // The console is as it was: the same write, confirmed, still goes out whole.
        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        QVERIFY(run.sim.WaitFor(QStringLiteral("received image")));
        QCOMPARE(run.sim.Received().left(2), kRead + kWrite);
    }

    // A write that changes nothing on the console says so, with the same two buttons.
    void unchangedConsoleIsSaid() {
        ConsoleAndWindow run;
        QVERIFY(run.sim.Ready());
        QVERIFY(run.Connect());
        DifferencesSeen seen;
        test::ConfirmingWrite([&] { QTest::mouseClick(run.form.Button1, Qt::LeftButton); }, &seen);
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.lines, QStringList());
        QCOMPARE(seen.empty, QStringLiteral("Конфигурация пульта не изменится"));
        QCOMPARE(seen.buttons,
                 (QStringList{QStringLiteral("&Записать"), QStringLiteral("&Отмена")}));
        QCOMPARE(seen.defaultButton, QStringLiteral("&Записать"));
        QVERIFY(run.sim.WaitFor(QStringLiteral("received image")));
    }

    // Every row changed: the list of 2000 lines scrolls inside a window that stays within the
    // screen; "Записать" is still the default.
    void longListScrollsWithinTheScreen() {
        ConsoleAndWindow run;
        QVERIFY(run.sim.Ready());
        QVERIFY(run.Connect());
        TForm1& form = run.form;
        form.Document().SetAddressCountValue(512);
        for (int row = 1; row <= 512; ++row) {
            form.Document().Cells().SetText(kAddressColumn, row, QString::number(row % 256));
            form.Document().Cells().SetText(kNameColumn, row, QStringLiteral("Имя %1").arg(row));
        }
        DifferencesSeen seen;
        bool scrolls = false;
        test::AnswerDifferences([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); }, &seen,
                                [&](DifferencesDialog* dialog) {
                                    scrolls = dialog->List()->verticalScrollBar()->isVisible();
                                    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
                                });
        QVERIFY(seen.lines.size() > 1000);
        QCOMPARE(seen.lines.front(), QStringLiteral("Количество адресов: 5 → 512"));
        QCOMPARE(seen.lines.back(), QStringLiteral("строка 512: Имя: — → «Имя 512»"));
        QVERIFY(scrolls);
        QVERIFY(seen.fitsScreen);
        QCOMPARE(run.sim.Received(), kRead);
    }

    // A settings file and a CSV table compared with the table, read-only: the file's side first,
    // "Закрыть" the one button, and the table, the log and the undo history unchanged. A table has
    // no flags to compare. The file holds what the program never makes itself: a type code, a
    // control code in a name, a flag byte other than 0 and 1.
    void compareWithFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("settings file")
            << QStringLiteral("other.zmr")
            << QStringList{QStringLiteral("Данный пульт 2-й: да → нет"),
                           QStringLiteral("Количество кнопок: 0 → 12"),
                           QStringLiteral("строка 1: Адрес: 255 → 1"),
                           QStringLiteral("строка 2: Тип: Код 200 → Блок усиления"),
                           QStringLiteral("строка 2: Линия: — → 2"),
                           QStringLiteral("строка 3: Имя: «\\x01Зал» → «Цифр.АУ-1»")};
        QTest::newRow("CSV table")
            << QStringLiteral("table.csv")
            << QStringList{QStringLiteral("Количество адресов: 2 → 5"),
                           QStringLiteral("строка 2: Имя: «Холл» → «Склад»"),
                           QStringLiteral("строка 3: Тип: — → Цифр. АУ"),
                           QStringLiteral("строка 3: Адрес: — → 10"),
                           QStringLiteral("строка 3: Имя: — → «Цифр.АУ-1»"),
                           QStringLiteral("строка 4: Тип: — → Блок связи"),
                           QStringLiteral("строка 4: Адрес: — → 200"),
                           QStringLiteral("строка 4: Линия: — → 256"),
                           QStringLiteral("строка 4: Имя: — → «Охрана»"),
                           QStringLiteral("строка 5: Тип: — → Блок усиления"),
                           QStringLiteral("строка 5: Адрес: — → 255"),
                           QStringLiteral("строка 5: Линия: — → 3"),
                           QStringLiteral("строка 5: Имя: — → «Пост 5»")};
    }
    void compareWithFile() {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        ConsoleAndWindow run;
        QVERIFY(run.sim.Ready());
        QVERIFY(run.Connect());
        TForm1& form = run.form;
        ImageBytes file = ShownSample(form);
        file[AddressOffset(1)] = 255;
        file[TypeCodeOffset(2)] = 200;
        file[static_cast<std::size_t>(NameOffset(3))] = 0x01;
        const QByteArray hall = ToAnsi(QStringLiteral("Зал"));
        std::copy(hall.begin(), hall.end(), file.begin() + NameOffset(3) + 1);
        std::fill(file.begin() + NameOffset(3) + 1 + hall.size(), file.begin() + NameOffset(4), 0);
        file[kThisConsoleSecondOffset] = 9;
        file[kButtonCountOffset] = 0;
        WriteFile(run.fx.workDir.File("other.zmr"), AsBytes(file));
        WriteFile(run.fx.workDir.File("table.csv"),
                  QStringLiteral("1;Блок связи;1;1;Вход\r\n2;Блок усиления;2;2;Холл\r\n").toUtf8());
        const test::ShownConfiguration before = test::Snapshot(form);
        const qsizetype lines = test::LogLines().size();
        const int steps = form.TableHistory().Stack().count();

        const FileCompare shown = CompareWithFile(form, name);

        QVERIFY(shown.chosen);
        QCOMPARE(shown.error, QString());
        QCOMPARE(shown.seen.count, 1);
        QCOMPARE(shown.seen.title, QStringLiteral("Сравнение с файлом"));
        QCOMPARE(shown.seen.sides, QStringLiteral("Файл «%1» → таблица").arg(name));
        QCOMPARE(shown.seen.lines, expected);
        QCOMPARE(shown.seen.buttons, QStringList{QStringLiteral("&Закрыть")});
        QVERIFY(test::Snapshot(form) == before);
        QCOMPARE(test::LogLines().size(), lines);
        QCOMPARE(form.TableHistory().Stack().count(), steps);
        QCOMPARE(run.sim.Received(), kRead);
    }

    // A file the load refuses is refused the same way: a faulty table with the load's error box,
    // a missing file with the load's log lines; no differences window, the table as it was.
    void refusedFileAsTheLoadRefusesIt() {
        FormFixture fx;
        TForm1& form = *fx.form;
        WriteFile(fx.workDir.File("bad.csv"),
                  QStringLiteral("1;Блок связи;1;1;Вход\r\n2;Цифр. АУ;300;;Два\r\n").toUtf8());
        const test::ShownConfiguration before = test::Snapshot(form);

        const FileCompare faulty = CompareWithFile(form, QStringLiteral("bad.csv"));
        QCOMPARE(faulty.seen.count, 0);
        QCOMPARE(faulty.error,
                 QStringLiteral("Ошибка в строке 2 файла CSV: адрес «300» должен быть "
                                "целым числом от 0 до 255"));
        QVERIFY(test::Snapshot(form) == before);

        const qsizetype lines = test::LogLines().size();
        const FileCompare missing = CompareWithFile(form, QStringLiteral("gone.zmr"));
        QCOMPARE(missing.seen.count, 0);
        QCOMPARE(missing.error, QString());
        const QStringList added = test::LogLines().mid(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral("->Ошибка открытия")));
        QCOMPARE(added[1], QStringLiteral("Нет файла %1")
                               .arg(QDir::toNativeSeparators(fx.workDir.File("gone.zmr"))));
        QVERIFY(test::Snapshot(form) == before);
    }

    // "Сравнить с пультом" is offered only while a port is open after a read: the console's side
    // first, as a write would show it; nothing goes to the console.
    void compareWithConsole() {
        ConsoleAndWindow run;
        QVERIFY(run.sim.Ready());
        TForm1& form = run.form;
        QVERIFY(!ChooseMenuItem(form, QStringLiteral("Сравнить с пультом")));
        QVERIFY(run.Connect());
        form.Document().Cells().SetText(kLineColumn, 5, QStringLiteral("9"));
        DifferencesSeen seen;
        test::AnswerDifferences(
            [&] { QVERIFY(ChooseMenuItem(form, QStringLiteral("Сравнить с пультом"))); }, &seen,
            [](DifferencesDialog* dialog) {
                QTest::mouseClick(dialog->AcceptButton(), Qt::LeftButton);
            });
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Сравнение с пультом"));
        QCOMPARE(seen.sides, QStringLiteral("Пульт → таблица"));
        QCOMPARE(seen.lines, QStringList{QStringLiteral("строка 5: Линия: 3 → 9")});
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("&Закрыть")});
        QCOMPARE(run.sim.Received(), kRead);
        QVERIFY(form.Port().PortIsOpen());
        // Without a port there is no console to compare with.
        QTest::mouseClick(form.Button6, Qt::LeftButton);
        QVERIFY(!ChooseMenuItem(form, QStringLiteral("Сравнить с пультом")));
    }

    // A line chosen leads to its field: a click makes the cell current and leaves the window open;
    // Enter on a line makes it current and closes the window, the table then has the keyboard; a
    // line of the configuration's own fields gives its field the keyboard.
    void chosenLineShowsItsField() {
        ConsoleAndWindow run;
        QVERIFY(run.sim.Ready());
        QVERIFY(run.Connect());
        TForm1& form = run.form;
        test::TypeIntoCell(form, kNameColumn, 4, QStringLiteral("Зал"));
        test::TypeIntoCell(form, kAddressColumn, 2, QStringLiteral("9"));
        QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
        test::ClickCell(form, kTypeColumn, 1);

        bool openAfterClick = false;
        test::AnswerDifferences(
            [&] { QVERIFY(ChooseMenuItem(form, QStringLiteral("Сравнить с пультом"))); }, nullptr,
            [&](DifferencesDialog* dialog) {
                ClickLine(dialog, QStringLiteral("строка 4: Имя: «Охрана» → «Зал»"));
                QCOMPARE(form.StringGrid1->Row(), 4);
                QCOMPARE(form.StringGrid1->Col(), int(kNameColumn));
                openAfterClick = dialog->isVisible();
                // Up to the address of row 2 with the keyboard, and Enter.
                QTest::keyClick(dialog->List(), Qt::Key_Up);
                QTest::keyClick(dialog->List(), Qt::Key_Return);
            });
        QVERIFY(openAfterClick);
        QCOMPARE(form.StringGrid1->Row(), 2);
        QCOMPARE(form.StringGrid1->Col(), int(kAddressColumn));
        QTRY_COMPARE(QApplication::focusWidget(), form.StringGrid1);

        test::AnswerDifferences(
            [&] { QVERIFY(ChooseMenuItem(form, QStringLiteral("Сравнить с пультом"))); }, nullptr,
            [&](DifferencesDialog* dialog) {
                // A double click, as a mouse gives it: a click, then the second press.
                QListWidget* list = dialog->List();
                const QPoint first = list->visualItemRect(list->item(0)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
            });
        // The window's keyboard is with the check box, once it is active again.
        QTRY_COMPARE(form.focusWidget(), static_cast<QWidget*>(form.CheckBox1));
    }
};

QTEST_MAIN(DifferencesWindowTest)
#include "test_differences_window.moc"
