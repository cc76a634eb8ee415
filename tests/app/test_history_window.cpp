// The history window of the real main window: the site typed into "Объект", Ctrl+H or the table's
// context menu, the journal's events listed newest first and filtered by console, an event loaded
// into the table as one undo step, events compared with the table and with each other in the
// differences window, what a write changed, and the report of a write printed to a PDF file and
// read back with pdftotext. Mouse and keys are real events; the journal and the files are made
// here as the archive keeps them.
#include "app/DifferencesDialog.h"
#include "app/HistoryDialog.h"
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "files/SettingsFile.h"
#include "files/SiteJournal.h"
#include "model/CellStore.h"
#include "model/ConfigDifferences.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/FormFixture.h"
#include "tests/support/PrintInput.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSysInfo>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace zumir;
using zumir::test::FormFixture;
using zumir::test::RespondToModal;

namespace {

const QString kSite = QStringLiteral("Школа 5");

QDateTime At(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2027, 1, day), QTime(hour, minute, second));
}

struct Row {
    int type = 0;
    int address = 0;
    int line = 1;
    const char16_t* name = u"";
};

// A configuration of a few rows, as a console keeps one: the count, the rows, the control byte.
ImageBytes SmallImage(std::initializer_list<Row> rows, bool second = false) {
    ImageBytes image{};
    const auto count = static_cast<int>(rows.size());
    image[kAddressCountOffset] = static_cast<std::uint8_t>(count & 0xFF);
    image[kAddressCountOffset + 1] = static_cast<std::uint8_t>(count >> 8);
    int r = 1;
    for (const Row& row : rows) {
        image[TypeCodeOffset(r)] = static_cast<std::uint8_t>(row.type);
        image[AddressOffset(r)] = static_cast<std::uint8_t>(row.address);
        image[LineCodeOffset(r)] = static_cast<std::uint8_t>(row.line - 1);
        const QByteArray name = ToAnsi(QString::fromUtf16(row.name));
        for (int i = 0; i < name.size() && i < kNameSize; ++i)
            image[NameOffset(r) + i] = static_cast<std::uint8_t>(name[i]);
        ++r;
    }
    image[kControlByteOffset] = kControlByteValue;
    image[kThisConsoleSecondOffset] = second ? 1 : 0;
    return image;
}

JournalRecord Record(const QDateTime& at, const QString& technician, const QString& port,
                     int console, JournalEvent event, const QString& file,
                     std::optional<int> changes = std::nullopt) {
    JournalRecord record;
    record.at = at;
    record.site = kSite;
    record.technician = technician;
    record.port = port;
    record.console = console;
    record.event = event;
    record.file = file;
    record.changes = changes;
    return record;
}

// Runs action; each modal window that opens meanwhile above those open now is handed to the
// next of respond, in turn.
void RespondToModals(const std::function<void()>& action,
                     const std::vector<std::function<void(QWidget*)>>& respond) {
    QWidget* const below = QApplication::activeModalWidget();
    QWidget* last = nullptr;
    std::size_t next = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == below || modal == last || next == respond.size())
            return;
        last = modal;
        respond[next++](modal);
    });
    timer.start(10);
    action();
}

// What a differences window showed.
struct DifferencesSeen {
    bool shown = false;
    QString title;
    QString sides;
    QStringList lines;
};

// The window, active, with the site typed into "Объект" and its folder in the archive.
struct Window {
    FormFixture fixture;
    TForm1& form;
    QString folder;

    explicit Window(const QString& site = kSite)
        : form(*fixture.form), folder(QDir::current().filePath(QStringLiteral("backups/") + site)) {
        test::ActivateWindow(form);
        QLineEdit* field = form.SiteBox->lineEdit();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (site.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            test::TypeText(site, field);
        test::ClickCell(form, kAddressColumn, 1);
    }

    // The event's file in the site's folder and its record in the journal.
    void Keep(const JournalRecord& record, const std::optional<ImageBytes>& image) {
        QVERIFY(QDir().mkpath(folder));
        if (image)
            QVERIFY(WriteSettingsFile(QDir(folder).filePath(record.file), *image).Ok());
        QVERIFY(AppendJournalRecord(folder, record).Ok());
    }

    // Ctrl+H; the history window is handed to act and closed after it if still open. Whether it
    // opened.
    bool WithHistory(const std::function<void(HistoryDialog&)>& act) {
        bool opened = false;
        RespondToModal(
            [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier); },
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<HistoryDialog*>(modal);
                if (!dialog) {
                    modal->close();
                    return;
                }
                opened = true;
                act(*dialog);
                if (dialog->isVisible())
                    QTest::mouseClick(
                        dialog->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                        Qt::LeftButton);
            });
        return opened;
    }
};

// The listed rows, a row's columns joined by "|".
QStringList Listed(HistoryDialog& dialog) {
    QStringList rows;
    const QAbstractItemModel* model = dialog.List()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList columns;
        for (int col = 0; col < model->columnCount(); ++col)
            columns << model->index(row, col).data().toString();
        rows << columns.join(u'|');
    }
    return rows;
}

void ClickRow(HistoryDialog& dialog, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTableView* list = dialog.List();
    const QRect cell = list->visualRect(list->model()->index(row, HistoryModel::kEventColumn));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// Clicks the button; the differences window that opens is read, its line clickLine clicked
// (when given) and the window closed with "Закрыть".
DifferencesSeen Differences(QPushButton* button, int clickLine = -1) {
    DifferencesSeen seen;
    RespondToModal([&] { QTest::mouseClick(button, Qt::LeftButton); },
                   [&](QWidget* modal) {
                       auto* dialog = qobject_cast<DifferencesDialog*>(modal);
                       if (!dialog) {
                           modal->close();
                           return;
                       }
                       seen.shown = true;
                       seen.title = dialog->windowTitle();
                       seen.sides =
                           dialog->findChild<QLabel*>(QStringLiteral("DifferencesSides"))->text();
                       QListWidget* list = dialog->List();
                       for (int i = 0; i < list->count(); ++i)
                           seen.lines << list->item(i)->text();
                       if (clickLine >= 0 && clickLine < list->count())
                           QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                             list->visualItemRect(list->item(clickLine)).center());
                       QTest::mouseClick(dialog->AcceptButton(), Qt::LeftButton);
                   });
    return seen;
}

// The events of a day at the site: two consoles, two technicians, records out of time order
// (another laptop's clock) and a check with the same second as its write.
void KeepDay(Window& w) {
    const ImageBytes image = SmallImage({{0, 5, 1, u"Вход"}});
    w.Keep(Record(At(2, 9, 0), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Read, QStringLiteral("r1.zmr")),
           image);
    w.Keep(Record(At(2, 9, 5), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Write, QStringLiteral("w1.zmr"), 2),
           image);
    w.Keep(Record(At(2, 9, 5), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::CheckPassed, QStringLiteral("rb1.zmr")),
           image);
    w.Keep(Record(At(1, 17, 30), QStringLiteral("Петров"), QStringLiteral("COM4"), 2,
                  JournalEvent::Read, QStringLiteral("r0.zmr")),
           image);
    w.Keep(Record(At(2, 10, 0), QStringLiteral("Петров"), QStringLiteral("COM4"), 2,
                  JournalEvent::Read, QStringLiteral("r2.zmr")),
           image);
    w.Keep(Record(At(2, 11, 0), QStringLiteral("Петров"), QStringLiteral("COM4"), 2,
                  JournalEvent::CheckNotDone, QString()),
           std::nullopt);
}

QString ButtonStates(HistoryDialog& d) {
    QStringList on;
    for (QPushButton* button : {d.CompareTableButton(), d.CompareEventsButton(),
                                d.WriteChangesButton(), d.LoadButton(), d.ReportButton()})
        if (button->isEnabled())
            on << button->text();
    return on.join(u'|');
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheEventsNewestFirstByConsole();
    void offeredInTheTableMenu();
    void buttonsFollowTheEventsChosen();
    void saysWhenThereIsNoSite();
    void loadsAnEventAsOneUndoStep_data();
    void loadsAnEventAsOneUndoStep();
    void comparesAnEventWithTheTable();
    void comparesTwoEventsOlderToNewer();
    void showsWhatAWriteChanged();
    void printsTheWriteReportToPdf();
};

void HistoryWindowTest::listsTheEventsNewestFirstByConsole() {
    Window w;
    QCOMPARE(w.form.HistoryAction->text(), QStringLiteral("История объекта…"));
    QCOMPARE(w.form.HistoryAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    KeepDay(w);
    const QStringList all = {"2027-01-02 11:00:00|Петров|COM4|второй|проверка не выполнена||",
                             "2027-01-02 10:00:00|Петров|COM4|второй|чтение|r2.zmr|",
                             "2027-01-02 09:05:00|Иванов|COM3|первый|проверка пройдена|rb1.zmr|",
                             "2027-01-02 09:05:00|Иванов|COM3|первый|запись|w1.zmr|2",
                             "2027-01-02 09:00:00|Иванов|COM3|первый|чтение|r1.zmr|",
                             "2027-01-01 17:30:00|Петров|COM4|второй|чтение|r0.zmr|"};
    QStringList header;
    QStringList shown[3];
    QStringList counts;
    QVERIFY(w.WithHistory([&](HistoryDialog& d) {
        for (int col = 0; col < d.List()->model()->columnCount(); ++col)
            header << d.List()->model()->headerData(col, Qt::Horizontal).toString();
        shown[0] = Listed(d);
        // The console chosen with the keyboard on the list of consoles.
        auto* count = d.findChild<QLabel*>(QStringLiteral("CountLabel"));
        counts << count->text();
        d.ConsoleBox()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(d.ConsoleBox(), Qt::Key_Down);
        QCOMPARE(d.ConsoleBox()->currentText(), QStringLiteral("первый"));
        shown[1] = Listed(d);
        counts << count->text();
        QTest::keyClick(d.ConsoleBox(), Qt::Key_Down);
        QCOMPARE(d.ConsoleBox()->currentText(), QStringLiteral("второй"));
        shown[2] = Listed(d);
        counts << count->text();
        QTest::keyClick(d.ConsoleBox(), Qt::Key_Home);
        QCOMPARE(Listed(d), all);
        QCOMPARE(d.windowTitle(), QStringLiteral("История объекта «Школа 5»"));
    }));
    QCOMPARE(header, QStringList({"Дата и время", "Техник", "Порт", "Пульт", "Событие", "Файл",
                                  "Изменений"}));
    QCOMPARE(shown[0], all);
    QCOMPARE(shown[1], QStringList({all[2], all[3], all[4]}));
    QCOMPARE(shown[2], QStringList({all[0], all[1], all[5]}));
    QCOMPARE(counts, QStringList({"Событий: 6", "Событий: 3", "Событий: 3"}));
}

// The table's context menu opens the same window, the command beside find and print.
void HistoryWindowTest::offeredInTheTableMenu() {
    Window w;
    KeepDay(w);
    QStringList listed;
    const bool menuOpened = test::WithContextMenu(
        w.form.StringGrid1->viewport(), test::CellCenter(w.form, kAddressColumn, 1),
        [&](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("История объекта…"))
                    RespondToModal([action] { action->trigger(); },
                                   [&](QWidget* modal) {
                                       if (auto* d = qobject_cast<HistoryDialog*>(modal))
                                           listed = Listed(*d);
                                       modal->close();
                                   });
        });
    QVERIFY(menuOpened);
    QCOMPARE(listed.size(), 6);
    QVERIFY(listed.front().startsWith(QStringLiteral("2027-01-02 11:00:00|")));
}

void HistoryWindowTest::buttonsFollowTheEventsChosen() {
    Window w;
    KeepDay(w);
    QStringList states;
    QVERIFY(w.WithHistory([&](HistoryDialog& d) {
        // The newest is chosen as the window opens: a check without a file.
        states << ButtonStates(d);
        ClickRow(d, 1);
        states << ButtonStates(d);
        ClickRow(d, 3);
        states << ButtonStates(d);
        ClickRow(d, 4, Qt::ControlModifier);
        states << ButtonStates(d);
        ClickRow(d, 0, Qt::ControlModifier);
        states << ButtonStates(d);
    }));
    const QString write = QStringLiteral(
        "Сравнить с таблицей|Что изменила запись|Загрузить в таблицу|Отчёт о записи…");
    QCOMPARE(states, QStringList({"", "Сравнить с таблицей|Загрузить в таблицу", write,
                                  "Сравнить между собой", ""}));
}

// Without a site there is no history to show: a message says so. A site without a journal yet
// has an empty history.
void HistoryWindowTest::saysWhenThereIsNoSite() {
    {
        Window w{QString()};
        const QString message = test::CaptureErrorBox(
            [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier); });
        QVERIFY2(message.startsWith(QStringLiteral("Объект не указан")), qPrintable(message));
        QVERIFY(!QApplication::activeModalWidget());
    }
    Window w(QStringLiteral("Новый объект"));
    QStringList listed{QStringLiteral("not listed")};
    QVERIFY(w.WithHistory([&](HistoryDialog& d) { listed = Listed(d); }));
    QCOMPARE(listed, QStringList());
}

void HistoryWindowTest::loadsAnEventAsOneUndoStep_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("loads");
    QTest::newRow("no edits, no question") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("edits dropped") << true << int(QMessageBox::No) << true;
    QTest::newRow("edits saved first") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("load cancelled") << true << int(QMessageBox::Cancel) << false;
}

void HistoryWindowTest::loadsAnEventAsOneUndoStep() {
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, loads);
    Window w;
    w.Keep(Record(At(2, 9, 0), QStringLiteral("Иванов"), QStringLiteral("COM3"), 2,
                  JournalEvent::Read, QStringLiteral("чтение.zmr")),
           SmallImage({{1, 17, 3, u"Склад"}, {2, 200, 1, u"Цех"}}, true));
    w.Keep(Record(At(2, 9, 5), QStringLiteral("Иванов"), QStringLiteral("COM3"), 2,
                  JournalEvent::Read, QStringLiteral("другое.zmr")),
           SmallImage({{0, 1, 1, u"Другое"}}));
    if (edited)
        test::TypeIntoCell(w.form, kNameColumn, 1, QStringLiteral("Правка"));
    const test::ShownConfiguration before = test::Snapshot(w.form);
    const int steps = w.form.TableHistory().Stack().count();
    const qsizetype logLines = test::LogLines().size();

    QString question;
    bool stayedOpen = false;
    QVERIFY(w.WithHistory([&](HistoryDialog& d) {
        ClickRow(d, 1);
        const auto button = static_cast<QMessageBox::StandardButton>(answer);
        RespondToModals([&] { QTest::mouseClick(d.LoadButton(), Qt::LeftButton); },
                        {[&](QWidget* modal) {
                             auto* box = qobject_cast<QMessageBox*>(modal);
                             if (!box) {
                                 modal->close();
                                 return;
                             }
                             question = box->text();
                             QTest::mouseClick(box->button(button), Qt::LeftButton);
                         },
                         // After "Да", the save dialog.
                         test::ChooseFile(QDir::current().filePath("правка.zmr"))});
        stayedOpen = d.isVisible();
    }));
    QCOMPARE(question, edited ? QStringLiteral("Сохранить изменения в файл?") : QString());
    QCOMPARE(stayedOpen, !loads);
    if (answer == QMessageBox::Yes)
        QVERIFY(QFile::exists(QDir::current().filePath("правка.zmr")));
    if (!loads) {
        QCOMPARE(test::Snapshot(w.form), before);
        QCOMPARE(w.form.TableHistory().Stack().count(), steps);
        return;
    }
    // The file as a load shows it, the title naming it and clean, the load in the log.
    const test::ShownConfiguration loaded = test::Snapshot(w.form);
    QCOMPARE(loaded.count, QStringLiteral("2"));
    QCOMPARE(loaded.rows[0], QStringList({"Блок усиления", "17", "3", "Склад"}));
    QCOMPARE(loaded.rows[1][0], QStringLiteral("Цифр. АУ"));
    QCOMPARE(loaded.rows[1][1], QStringLiteral("200"));
    QCOMPARE(loaded.rows[1][3], QStringLiteral("Цех"));
    QVERIFY(loaded.second);
    QVERIFY(w.form.windowTitle().contains(QStringLiteral("чтение.zmr")));
    QVERIFY(!w.form.windowTitle().endsWith(u'*'));
    const QStringList lines = test::LogLines().mid(logLines);
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [](const QString& line) {
                             return test::IsTimedLine(
                                 line, QStringLiteral(" Загружено из файла чтение.zmr"));
                         }),
             qPrintable(lines.join(u'\n')));
    // One step: undo brings back the table as it was, redo the file again.
    QCOMPARE(w.form.TableHistory().Stack().count(), steps + 1);
    QCOMPARE(w.form.TableHistory().Stack().undoText(), QStringLiteral("загрузка"));
    // The keyboard in the table, where a user's click puts it (a text field keeps its own undo).
    // The save dialog hands the activation back in its own time.
    test::ActivateWindow(w.form);
    QTRY_COMPARE(QApplication::activeWindow(), &w.form);
    test::ClickCell(w.form, kLineColumn, 2);
    QTRY_COMPARE(QApplication::focusWidget(), w.form.StringGrid1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(test::Snapshot(w.form), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(test::Snapshot(w.form), loaded);
}

void HistoryWindowTest::comparesAnEventWithTheTable() {
    Window w;
    // The table: two rows; the event: the first row's name and address other, a third row.
    test::FillValidTable(w.form.Document());
    w.form.Document().SetAddressCountValue(2);
    w.form.Document().Cells().SetText(kNameColumn, 1, QStringLiteral("Холл"));
    w.Keep(Record(At(2, 9, 0), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Read, QStringLiteral("r.zmr")),
           SmallImage({{0, 7, 1, u"Зал"}, {0, 2, 1, u" "}, {0, 3, 1, u"Третий"}}));
    // A write is compared as a console keeps it: it sends no button count.
    w.form.Document().SetButtonCountText(QStringLiteral("12"));
    w.Keep(Record(At(2, 9, 5), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Write, QStringLiteral("w.zmr"), 0),
           SmallImage({{0, 1, 1, u"Холл"}, {0, 2, 1, u" "}}));
    DifferencesSeen read;
    DifferencesSeen write;
    QString refused;
    QPoint chosenCell;
    QVERIFY(w.WithHistory([&](HistoryDialog& d) {
        ClickRow(d, 1);
        // The line of row 1's name, clicked, makes that cell current in the table.
        read = Differences(d.CompareTableButton(), 3);
        chosenCell = QPoint(w.form.StringGrid1->Col(), w.form.StringGrid1->Row());
        ClickRow(d, 0);
        write = Differences(d.CompareTableButton());
        // A cell a save would refuse ends the comparison with its box.
        w.form.Document().Cells().SetText(kAddressColumn, 2, QStringLiteral("300"));
        ClickRow(d, 1);
        refused = test::CaptureErrorBox(
            [&] { QTest::mouseClick(d.CompareTableButton(), Qt::LeftButton); });
    }));
    QVERIFY2(refused.startsWith(QStringLiteral("Значение «300» в строке 2")), qPrintable(refused));
    QCOMPARE(w.form.StringGrid1->Col(), kAddressColumn);
    QCOMPARE(w.form.StringGrid1->Row(), 2);
    QVERIFY(read.shown);
    QCOMPARE(read.title, QStringLiteral("Сравнение с таблицей"));
    QCOMPARE(read.sides, QStringLiteral("Чтение 2027-01-02 09:00:00, первый пульт → таблица"));
    QCOMPARE(read.lines, QStringList({"Количество адресов: 3 → 2", "Количество кнопок: 0 → 12",
                                      "строка 1: Адрес: 7 → 1", "строка 1: Имя: «Зал» → «Холл»",
                                      "строка 3: Тип: Блок связи → —", "строка 3: Адрес: 3 → —",
                                      "строка 3: Линия: 1 → —", "строка 3: Имя: «Третий» → —"}));
    QCOMPARE(chosenCell, QPoint(kNameColumn, 1));
    QVERIFY(write.shown);
    QCOMPARE(write.sides, QStringLiteral("Запись 2027-01-02 09:05:00, первый пульт → таблица"));
    QCOMPARE(write.lines, QStringList());
}

// Two events of every byte value a file may hold: older → newer whichever was clicked first,
// everything the window shows compared.
void HistoryWindowTest::comparesTwoEventsOlderToNewer() {
    Window w;
    const ImageBytes older = test::Pattern(3);
    const ImageBytes newer = test::Pattern(41);
    w.Keep(Record(At(1, 8, 0), QStringLiteral("Петров"), QStringLiteral("COM4"), 2,
                  JournalEvent::Read, QStringLiteral("old.zmr")),
           older);
    w.Keep(Record(At(2, 8, 0), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Read, QStringLiteral("mid.zmr")),
           test::Pattern(77));
    w.Keep(Record(At(3, 8, 0), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Read, QStringLiteral("new.zmr")),
           newer);
    const QStringList expected = DiffChangeLines(DiffChanges({older, true}, {newer, true}));
    QVERIFY(expected.size() > 100);
    DifferencesSeen upward;
    DifferencesSeen downward;
    QVERIFY(w.WithHistory([&](HistoryDialog& d) {
        ClickRow(d, 2);
        ClickRow(d, 0, Qt::ControlModifier);
        upward = Differences(d.CompareEventsButton());
        ClickRow(d, 0);
        ClickRow(d, 2, Qt::ControlModifier);
        downward = Differences(d.CompareEventsButton());
    }));
    QCOMPARE(upward.title, QStringLiteral("Сравнение событий"));
    QCOMPARE(upward.sides, QStringLiteral("Чтение 2027-01-01 08:00:00, второй пульт → чтение "
                                          "2027-01-03 08:00:00, первый пульт"));
    QCOMPARE(upward.lines, expected);
    QCOMPARE(downward.sides, upward.sides);
    QCOMPARE(downward.lines, expected);
}

// A write shows what it changed against the console's read before it on the same port; a
// write with no read before it says that it cannot.
void HistoryWindowTest::showsWhatAWriteChanged() {
    Window w;
    w.Keep(Record(At(2, 8, 0), QStringLiteral("Иванов"), QStringLiteral("COM5"), 1,
                  JournalEvent::Write, QStringLiteral("w0.zmr"), 1),
           SmallImage({{0, 9, 1, u"А"}}));
    w.Keep(Record(At(2, 9, 0), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Read, QStringLiteral("r.zmr")),
           SmallImage({{0, 5, 1, u"Вход"}, {1, 6, 2, u"Зал"}}));
    // Another console's read in between is not what the write was made over.
    w.Keep(Record(At(2, 9, 2), QStringLiteral("Петров"), QStringLiteral("COM4"), 2,
                  JournalEvent::Read, QStringLiteral("r2.zmr")),
           SmallImage({{0, 1, 1, u"Чужой"}}));
    // The button count is not sent: no change of it.
    ImageBytes written = SmallImage({{0, 5, 1, u"Вход"}, {1, 6, 4, u"Холл"}});
    written[kButtonCountOffset] = 0;
    w.Keep(Record(At(2, 9, 5), QStringLiteral("Иванов"), QStringLiteral("COM3"), 1,
                  JournalEvent::Write, QStringLiteral("w.zmr"), 2),
           written);
    DifferencesSeen changed;
    QString refused;
    QVERIFY(w.WithHistory([&](HistoryDialog& d) {
        ClickRow(d, 0);
        changed = Differences(d.WriteChangesButton());
        ClickRow(d, 3);
        refused = test::CaptureErrorBox(
            [&] { QTest::mouseClick(d.WriteChangesButton(), Qt::LeftButton); });
    }));
    QCOMPARE(changed.title, QStringLiteral("Что изменила запись"));
    QCOMPARE(changed.sides,
             QStringLiteral("Пульт перед записью → запись 2027-01-02 09:05:00, первый пульт"));
    QCOMPARE(changed.lines,
             QStringList({"строка 2: Линия: 2 → 4", "строка 2: Имя: «Зал» → «Холл»"}));
    QCOMPARE(refused,
             QStringLiteral("Что изменила запись, не видно: пульт перед записью не прочитан"));
}

void HistoryWindowTest::printsTheWriteReportToPdf() {
    // The report's content is the model's and is read back from the tool's PDF on every system.
    if (QSysInfo::kernelType() == QStringLiteral("winnt"))
        QSKIP("the print dialog is the system's own on Windows, which asks for a file itself");
    Window w;
    w.Keep(Record(At(2, 9, 0), QStringLiteral("Иванов И. И."), QStringLiteral("COM3"), 2,
                  JournalEvent::Read, QStringLiteral("r.zmr")),
           SmallImage({{0, 5, 1, u"Вход"}, {1, 6, 2, u"Зал"}}, true));
    w.Keep(Record(At(2, 9, 5), QStringLiteral("Иванов И. И."), QStringLiteral("COM3"), 2,
                  JournalEvent::Write, QStringLiteral("w.zmr"), 1),
           SmallImage({{0, 5, 1, u"Вход"}, {1, 6, 2, u"Холл"}}, true));
    w.Keep(Record(At(2, 9, 6), QStringLiteral("Иванов И. И."), QStringLiteral("COM3"), 2,
                  JournalEvent::CheckPassed, QStringLiteral("rb.zmr")),
           SmallImage({{0, 5, 1, u"Вход"}, {1, 6, 2, u"Холл"}}, true));
    const QString pdf = QDir::current().filePath(QStringLiteral("отчёт.pdf"));
    QString fault = QStringLiteral("no print dialog");
    QString documentName;
    QVERIFY(w.WithHistory([&](HistoryDialog& d) {
        ClickRow(d, 1);
        RespondToModal([&] { QTest::mouseClick(d.ReportButton(), Qt::LeftButton); },
                       [&](QWidget* modal) {
                           if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                               documentName = dialog->printer()->docName();
                               fault = test::PrintToPdfFile(dialog, pdf);
                           }
                           if (!fault.isEmpty())
                               modal->close();
                       });
    }));
    QCOMPARE(fault, QString());
    // The name the dialog offers for the file holds nothing a Windows file name cannot.
    QCOMPARE(documentName, QStringLiteral("Отчёт о записи Школа 5 2027-01-02_09-05-00"));
    QTRY_VERIFY(QFile::exists(pdf));
    const QString text = test::PdfText(pdf);
    using test::HasLine;
    QVERIFY2(HasLine(text, {"Отчёт", "о", "записи", "пульта"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Объект:", "Школа", "5"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Пульт:", "второй"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Дата", "и", "время:", "02.01.2027", "09:05:00"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Техник:", "Иванов", "И.", "И."}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Порт:", "COM3"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"2", "Имя", "«Зал»", "→", "«Холл»"}), qPrintable(text));
    QVERIFY2(HasLine(text, {"Проверка", "чтением", "после", "записи:", "проверка", "пройдена"}),
             qPrintable(text));
    // One page.
    QCOMPARE(text.split(u'\f', Qt::SkipEmptyParts).size(), 1);
}

QTEST_MAIN(HistoryWindowTest)
#include "test_history_window.moc"
