// The window as a desktop user expects it, through the real window: it grows with the table and
// the log taking the room, comes back where it was, takes a dropped file as a load, answers the
// desktop's keys, shows the found cell plainly, proposes a sensible PDF file, and lists its
// commands in one list that the README and the manual page repeat.
#include "app/CommandLine.h"
#include "app/FindBar.h"
#include "app/HandlerGuard.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TablePrinter.h"
#include "app/TableUndo.h"
#include "app/WindowKeys.h"
#include "app/WindowPlace.h"
#include "model/CellStore.h"
#include "model/ImageConversions.h"
#include "platform/DesktopHabits.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"
#include "tools/zumir/CliArguments.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTest>
#include <QTextDocument>
#include <QUndoStack>
#include <QUrl>

using namespace zumir;
using zumir::test::FormFixture;
using zumir::test::RespondToModal;

namespace {

// Asked at run time, so one test body serves both kinds of system: the result either skips a test
// or stands as the expected value itself, as in a comparison with !OnWindows().
bool OnWindows() {
    return QSysInfo::kernelType() == QStringLiteral("winnt");
}

// The bytes of a settings file of `count` rows whose names start with `stem`, as a window of
// its own saves them. Made before the test's window, so that this one starts clean.
QByteArray SettingsBytes(int count, const QString& stem) {
    FormFixture maker(false);
    ConfigDocument& document = maker.form->Document();
    document.SetAddressCountValue(count);
    for (int row = 1; row <= count; ++row) {
        document.Cells().SetText(kAddressColumn, row, QString::number(10 + row));
        document.Cells().SetText(kLineColumn, row, QStringLiteral("2"));
        document.Cells().SetText(kNameColumn, row, stem + QString::number(row));
    }
    maker.form->State().Table.RowTypes()[1] = 1;
    // Starts as all zeros, so a byte that the encoding does not write is still defined and two
    // runs give the same file.
    ImageBytes image{};
    EncodeImageForFile(image, document.RowTypes(), document);
    return test::AsBytes(image);
}

// A drag of the file over the window's point `at` (form coordinates) and its drop, as the
// platform delivers them: to the control there that takes drops, or its nearest parent that does.
// Whether the window took the drop.
bool DropFile(TForm1& form, const QString& path, QPoint at) {
    // childAt gives the innermost visible child at the point, or null over bare form, where the
    // form itself is the target.
    QWidget* target = form.childAt(at);
    if (!target)
        target = &form;
    // The form ends the climb whether or not it takes drops, so parentWidget() is never followed
    // past it; a form that wants nothing then shows in the enter event staying unaccepted.
    while (target != &form && !target->acceptDrops())
        target = target->parentWidget();
    // A drag event carries the position in its receiver's own coordinates, so the form's point is
    // translated for the control that was found.
    const QPoint local = target->mapFrom(&form, at);
    // The events hold only a pointer to this data. It may live on the stack because sendEvent
    // returns after the handlers have run; whatever a window does later must rest on its own copy
    // of the path.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A platform sends no drop to a target that refused the drag, so the drop is not sent here
    // either. False therefore means refused at the enter or at the drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A key pressed where the keyboard is in the window.
void Press(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // No widget has the focus while the application is inactive; the key then goes to the form.
    // Tests that care which control gets the key call ActivateWindow first.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &form, key, modifiers);
}

// Lets the load that a drop starts run; an error box it opens is read and closed.
QString RunDroppedLoad() {
    // The drop event returns before its load runs, so the load needs the event loop. Several
    // passes are made because an event handled in one may post another. An empty result means that
    // no error box was read.
    return test::CaptureErrorBox([] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    });
}

// The text of the help window F1 opens, or a null text when none opened.
QString HelpWindowText(TForm1& form) {
    // Stays null unless the label is found, so a caller that checks for an empty text notices both
    // a window that never opened and one without its text.
    QString text;
    // The key click does not return while the help window is open, so the reading and closing are
    // handed over beforehand as a responder.
    RespondToModal([&] { QTest::keyClick(&form, Qt::Key_F1); },
                   [&](QWidget* modal) {
                       // The label holds HTML. Passing it through a text document removes the tags
                       // and resolves the entities, so that callers can search for a key or a
                       // command as it is read on screen.
                       if (auto* label = modal->findChild<QLabel*>(QStringLiteral("HelpText"))) {
                           QTextDocument document;
                           document.setHtml(label->text());
                           text = document.toPlainText();
                       }
                       // The window has to be closed on either path, or the key click above would
                       // never return and the test would hang.
                       auto* close = modal->findChild<QPushButton*>();
                       if (close)
                           QTest::mouseClick(close, Qt::LeftButton);
                       else
                           modal->close();
                   });
    return text;
}

// The path is taken from the source folder compiled into the test, not from the working folder. A
// file that can't be opened gives a null text, so callers check for empty before they compare.
QString ReadSource(const QString& relative) {
    QFile file(QStringLiteral(ZUMIR_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data fills the rows
// for the slot of the same name. The tests build their own fixture, so none relies on a table left
// by an earlier one.
class DesktopWindowTest : public QObject {
    Q_OBJECT

private slots:
    void GrowingWindowGivesRoomToTableAndLog();
    void PlaceSizeAndMaximisedStateComeBack();
    void PlaceOffEveryScreenComesBackOntoOne_data();
    void PlaceOffEveryScreenComesBackOntoOne();
    void DroppedSettingsFileLoadsAsTheLoadCommand();
    void DroppedFaultyTableIsRefusedAsALoadRefusesIt();
    void DropOverUnsavedEditsAsksFirst();
    void OtherDropsAreRefused();
    void OpenAndSaveKeysAreTheButtonsCommands();
    void HelpWindowListsTheWindowsKeys();
    void ReadmeAndManualPageRepeatTheList();
    void FoundCellShowsAsCurrentWhileFindBarHasKeyboard();
    void PrintDialogProposesFileInWorkingFolder();
    void ProposedPrintFileKeepsDots_data();
    void ProposedPrintFileKeepsDots();
    void FileDialogsAreTheSystemsOnWindowsOnly();
    void HelpTextsFitTheSystem();
};

void DesktopWindowTest::GrowingWindowGivesRoomToTableAndLog() {
    FormFixture f;
    TForm1& form = *f.form;
    // Every later size is this one plus a fixed growth. The expected rectangles are thus worked
    // out from the design and not from the previous step, and rounding or drift between steps
    // would show.
    const QSize design = form.size();
    QHash<QWidget*, QRect> designed;
    // The design's controls and any other of the form's own (the find bar, hidden, follows the
    // table instead).
    auto* bar = form.findChild<FindBar*>(QStringLiteral("FindBar1"));
    QVERIFY(bar);
    // Only direct children are taken, since their geometry is relative to the form; a nested
    // widget's would be relative to its own parent.
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != bar)
            designed.insert(child, child->geometry());
    // Keeps the loops below from passing on an empty or nearly empty set.
    QVERIFY(designed.size() >= 18);
    const QRect grid = form.StringGrid1->geometry();
    const QRect memo = form.Memo1->geometry();

    form.resize(design + QSize(200, 150));
    // adjusted() with two leading zeros moves only the right and bottom edges: the table keeps its
    // top left corner and grows by 200 across and 150 down. The log below grows by 150 down only.
    QCOMPARE(form.StringGrid1->geometry(), grid.adjusted(0, 0, 200, 150));
    QCOMPARE(form.Memo1->geometry(), memo.adjusted(0, 0, 0, 150));
    // Dialogs owned by the form are among its direct children too, but they are windows with
    // screen coordinates, so they are left out.
    for (auto it = designed.cbegin(); it != designed.cend(); ++it)
        if (it.key() != form.StringGrid1 && it.key() != form.Memo1 && !it.key()->isWindow())
            QCOMPARE(it.key()->geometry(), it.value());
    // The grown table shows more rows; the find bar opened now takes the table's new bottom and
    // follows it as the window grows on.
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    // QRect::bottom() is the last row of pixels inside the rectangle, so the bar begins one below
    // it, with neither gap nor overlap.
    QCOMPARE(bar->geometry().top(), form.StringGrid1->geometry().bottom() + 1);
    form.resize(design + QSize(260, 190));
    QCOMPARE(bar->geometry().top(), form.StringGrid1->geometry().bottom() + 1);
    // The table gives up a strip at its lower end and the bar fills it, so the bar's bottom is
    // where the table's would be without it. The growth is 190 in all, since the resize starts
    // from the design and not from the 150 of before.
    QCOMPARE(bar->geometry().bottom(), grid.bottom() + 190);
    QCOMPARE(bar->width(), grid.width() + 260);
    QTest::keyClick(bar->TextField(), Qt::Key_Escape);
    // Closing the bar gives the strip back: the table has the full grown size again.
    QCOMPARE(form.StringGrid1->geometry(), grid.adjusted(0, 0, 260, 190));

    // Maximised, the table and the log reach the window's edges as they did at the design.
    form.showMaximized();
    // A window system may maximise later than the call returns, so the state and the layout are
    // waited for.
    QTRY_VERIFY(form.isMaximized());
    QTRY_COMPARE(form.StringGrid1->geometry().bottomRight(),
                 grid.bottomRight() +
                     QPoint(form.width() - design.width(), form.height() - design.height()));
    QCOMPARE(form.Memo1->geometry().bottom(), memo.bottom() + form.height() - design.height());
    form.showNormal();
    form.resize(design);
    // The way back is checked for the table and the log as well: after growing, the find bar and
    // maximising, every control must stand exactly where it was designed.
    for (auto it = designed.cbegin(); it != designed.cend(); ++it)
        if (!it.key()->isWindow())
            QCOMPARE(it.key()->geometry(), it.value());
}

// Three windows one after another: the first is closed at a normal size, the second must open
// there and is closed maximised, the third must open maximised and still know the normal size.
void DesktopWindowTest::PlaceSizeAndMaximisedStateComeBack() {
    // Declared ahead of the windows, so it outlives all three of them.
    test::ScopedPortsFolder settings;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect kept;
    {
        FormFixture f;
        // Measured from the screen's free area, because a desktop's panel may take the top or the
        // left edge and a window under it could be moved.
        f.form->setGeometry(area.left() + 40, area.top() + 30, 700, 720);
        // Read back instead of assumed, as the window system may have adjusted the request.
        kept = f.form->geometry();
        QVERIFY(f.form->close());
    }
    {
        FormFixture f;
        QCOMPARE(f.form->geometry(), kept);
        QVERIFY(!f.form->isMaximized());
        // The table has the room of the larger window from the first show.
        QCOMPARE(f.form->StringGrid1->height(), 637 + kept.height() - 661);
        f.form->showMaximized();
        QTRY_VERIFY(f.form->isMaximized());
        QVERIFY(f.form->close());
    }
    FormFixture f;
    QTRY_VERIFY(f.form->isMaximized());
    // Leaving the maximised state shows the normal geometry that was kept beside it. Had the close
    // saved the maximised rectangle in its place, the window would now stay as large as the
    // screen.
    f.form->showNormal();
    QTRY_COMPARE(f.form->geometry(), kept);
}

// The rows give the saved rectangle, the free areas of the screens present, the primary first, and
// the place expected. As plain rectangles they need no second screen on the machine that runs the
// test.
void DesktopWindowTest::PlaceOffEveryScreenComesBackOntoOne_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QRect>("placed");
    const QRect primary(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1024);
    const QSize design(592, 661);
    QTest::newRow("on the primary screen")
        << QRect(100, 80, 700, 700) << QList<QRect>{primary, right} << QRect(100, 80, 700, 700);
    QTest::newRow("on the second screen")
        << QRect(2000, 50, 700, 700) << QList<QRect>{primary, right} << QRect(2000, 50, 700, 700);
    // No area touches the saved rectangle, so its place is dropped and only its size is kept:
    // (1920 - 700) / 2 = 610 across and (1040 - 700) / 2 = 170 down.
    QTest::newRow("second screen gone: centred on the primary")
        << QRect(2000, 50, 700, 700) << QList<QRect>{primary}
        << QRect((1920 - 700) / 2, (1040 - 700) / 2, 700, 700);
    QTest::newRow("far above every screen")
        << QRect(100, -5000, 700, 700) << QList<QRect>{primary, right}
        << QRect((1920 - 700) / 2, (1040 - 700) / 2, 700, 700);
    // The saved rectangle would reach to 2400 across and 1600 down. It still overlaps the screen,
    // so it is moved by the excess and not centred: its corner lands at 1220, 340 with the size
    // unchanged.
    QTest::newRow("title bar just on the screen: kept, pulled wholly on")
        << QRect(1700, 900, 700, 700) << QList<QRect>{primary}
        << QRect(1920 - 700, 1040 - 700, 700, 700);
    // The size is cut to the screen's 1280 by 1000, which leaves 0, 0 as the only corner that
    // fits.
    QTest::newRow("larger than the screen it comes back to")
        << QRect(2000, 0, 3000, 2000) << QList<QRect>{QRect(0, 0, 1280, 1000)}
        << QRect(0, 0, 1280, 1000);
    // The design is the least size: 200 by 100 becomes 592 by 661, and the corner stays because
    // the larger window still fits there.
    QTest::newRow("smaller than designed")
        << QRect(10, 10, 200, 100) << QList<QRect>{primary} << QRect(QPoint(10, 10), design);
    // When the two limits clash, the screen wins over the design: the height goes down to 480
    // although 661 is the designed one, while the width of 592 fits and is kept.
    QTest::newRow("screen smaller than designed")
        << QRect(0, 0, 592, 661) << QList<QRect>{QRect(0, 0, 640, 480)} << QRect(0, 0, 592, 480);
}

void DesktopWindowTest::PlaceOffEveryScreenComesBackOntoOne() {
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, areas);
    QFETCH(QRect, placed);
    QCOMPARE(PlaceOnScreens(saved, QSize(592, 661), areas), placed);
}

void DesktopWindowTest::DroppedSettingsFileLoadsAsTheLoadCommand() {
    const QByteArray bytes = SettingsBytes(4, QStringLiteral("Дроп"));
    const QByteArray other = SettingsBytes(2, QStringLiteral("Лог"));
    FormFixture f;
    TForm1& form = *f.form;
    // A space and a second dot in the name show that the log and the title carry the file's name
    // whole.
    const QString path = QDir::current().filePath(QStringLiteral("Пульт 1.3.zmr"));
    test::WriteFile(path, bytes);
    const QString second = QDir::current().filePath(QStringLiteral("second.zmr"));
    test::WriteFile(second, other);
    const QStringList linesBefore = test::LogLines();
    const int steps = form.TableHistory().Stack().index();
    // Row 3 lies beyond the single row of a new table, but its cell has a text of its own. It is
    // noted here to prove at the end that undo restores the cells past the count too.
    const QString startName = form.Document().Cells().Text(kNameColumn, 3);
    // Over the table, where a user drops a file.
    QVERIFY(DropFile(form, path, form.StringGrid1->geometry().center()));
    QCOMPARE(RunDroppedLoad(), QString());
    QCOMPARE(form.Document().AddressCountValue(), 4);
    QCOMPARE(form.Document().Cells().Text(kNameColumn, 3), QStringLiteral("Дроп3"));
    // Only the lines added since the drop are looked at, and there must be exactly one. Its end is
    // compared, because the line begins with the time.
    const QStringList added = test::LogLines().mid(linesBefore.size());
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.first().endsWith(QStringLiteral(" Загружено из файла Пульт 1.3.zmr")),
             qPrintable(added.first()));
    QVERIFY(test::ShownTitle(form).contains(QStringLiteral("Пульт 1.3.zmr")));
    // The whole load is one step in the history, however many cells it changed.
    QCOMPARE(form.TableHistory().Stack().index(), steps + 1);

    // Over the log, whose view would otherwise take the file's name as text: a load again, as
    // a step of its own.
    QVERIFY(DropFile(form, second, form.Memo1->geometry().center()));
    QCOMPARE(RunDroppedLoad(), QString());
    QCOMPARE(form.Document().Cells().Text(kNameColumn, 2), QStringLiteral("Лог2"));
    QCOMPARE(form.TableHistory().Stack().index(), steps + 2);
    QVERIFY(!form.Memo1->toPlainText().contains(QStringLiteral("file:")));
    // Two loads, two steps back: the count goes from 2 to 4 and then to the 1 it started with.
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.Document().AddressCountValue(), 1);
    QCOMPARE(form.Document().Cells().Text(kNameColumn, 3), startName);
}

void DesktopWindowTest::DroppedFaultyTableIsRefusedAsALoadRefusesIt() {
    FormFixture f;
    TForm1& form = *f.form;
    // The upper-case extension also shows that a table is recognised whatever the case of its
    // letters.
    const QString path = QDir::current().filePath(QStringLiteral("table.CSV"));
    // The first row is good and the second has address 256, one above the highest allowed. A load
    // that applied rows as it read them would leave the first one in the table, which the snapshot
    // would reveal.
    test::WriteFile(path, QByteArrayLiteral("Кнопка;Тип;Адрес;Линия;Имя\r\n"
                                            "1;Блок связи;12;3;Пост\r\n"
                                            "2;Блок связи;256;3;Зал\r\n"));
    const test::ShownConfiguration before = test::Snapshot(form);
    const QStringList linesBefore = test::LogLines();
    const int steps = form.TableHistory().Stack().index();
    // The load as the window runs it (the file named on its command line goes the same way).
    const QString byLoad =
        test::CaptureErrorBox([&] { RunHandler(&form, [&] { form.LoadSettingsFromPath(path); }); });
    QVERIFY(!byLoad.isEmpty());
    const QStringList loadLines = test::LogLines().mid(linesBefore.size());

    QVERIFY(DropFile(form, path, form.StringGrid1->geometry().center()));
    QCOMPARE(RunDroppedLoad(), byLoad);
    // The slice skips the lines of the direct load as well, so what remains was written by the
    // drop alone.
    QCOMPARE(test::LogLines().mid(linesBefore.size() + loadLines.size()), loadLines);
    // Taken before both attempts, so one comparison shows that neither the load nor the drop
    // changed the configuration; the undo index below does the same for the history.
    QVERIFY(test::Snapshot(form) == before);
    QCOMPARE(form.TableHistory().Stack().index(), steps);
}

void DesktopWindowTest::DropOverUnsavedEditsAsksFirst() {
    const QByteArray bytes = SettingsBytes(3, QStringLiteral("Файл"));
    FormFixture f;
    TForm1& form = *f.form;
    const QString path = QDir::current().filePath(QStringLiteral("other.zmr"));
    test::WriteFile(path, bytes);
    test::ActivateWindow(form);
    test::TypeIntoCell(form, kNameColumn, 1, QStringLiteral("Правка"));
    QVERIFY(form.HasUnsavedEdits());

    // "Отмена": nothing is loaded, the edit stays.
    QString asked;
    // Makes a responder for one button. The text goes out through a reference to the test's
    // variable, while the button is captured by value, since the parameter is gone once this outer
    // function returns.
    const auto answer = [&asked](QMessageBox::StandardButton button) {
        return [&asked, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A modal window of another kind is closed unread. The asked text then stays empty and
            // the comparison fails, where waiting for a missing button would hang.
            if (!box) {
                modal->close();
                return;
            }
            asked = box->text();
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        };
    };
    // The drop is taken at once, and the question comes only when the load runs. That is why the
    // responder is set around RunDroppedLoad and not around the drop.
    QVERIFY(DropFile(form, path, form.StringGrid1->geometry().center()));
    RespondToModal([] { RunDroppedLoad(); }, answer(QMessageBox::Cancel));
    QCOMPARE(asked, QStringLiteral("Сохранить изменения в файл?"));
    QCOMPARE(form.Document().Cells().Text(kNameColumn, 1), QStringLiteral("Правка"));

    // "Нет": the file replaces the edits, and undo brings them back.
    asked.clear();
    QVERIFY(DropFile(form, path, form.StringGrid1->geometry().center()));
    RespondToModal([] { RunDroppedLoad(); }, answer(QMessageBox::No));
    QCOMPARE(asked, QStringLiteral("Сохранить изменения в файл?"));
    QCOMPARE(form.Document().Cells().Text(kNameColumn, 1), QStringLiteral("Файл1"));
    // The key is sent to whatever has the focus, so the window is made active again after the box
    // has closed.
    test::ActivateWindow(form);
    Press(form, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.Document().Cells().Text(kNameColumn, 1), QStringLiteral("Правка"));

    // Without edits, no question.
    form.Document().SetAddressCountValue(1);
    // After this load the table is what the file holds, so the next drop has no edits to ask
    // about.
    form.LoadSettingsFromPath(path);
    asked.clear();
    QVERIFY(DropFile(form, path, form.StringGrid1->geometry().center()));
    QCOMPARE(RunDroppedLoad(), QString());
    QCOMPARE(asked, QString());
}

void DesktopWindowTest::OtherDropsAreRefused() {
    FormFixture f;
    TForm1& form = *f.form;
    const QString text = QDir::current().filePath(QStringLiteral("notes.txt"));
    test::WriteFile(text, QByteArrayLiteral("x"));
    const QStringList linesBefore = test::LogLines();
    // The file exists and can be read; it is the extension that makes it no settings file.
    QVERIFY(!DropFile(form, text, form.StringGrid1->geometry().center()));
    // Two files at once, and a text, are no load either.
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("a.zmr"))),
                 QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("b.zmr")))});
    // Sent straight to the form, because DropFile builds the data for a single file itself. The
    // enter event alone decides: a refused drag never gets as far as a drop.
    QDragEnterEvent enterTwo(QPoint(300, 300), Qt::CopyAction, &two, Qt::LeftButton,
                             Qt::NoModifier);
    QApplication::sendEvent(&form, &enterTwo);
    QVERIFY(!enterTwo.isAccepted());
    QMimeData words;
    // The text looks like a settings file's name but carries no URL, and only a file counts.
    words.setText(QStringLiteral("pult.zmr"));
    QDragEnterEvent enterText(QPoint(300, 300), Qt::CopyAction, &words, Qt::LeftButton,
                              Qt::NoModifier);
    QApplication::sendEvent(&form, &enterText);
    QVERIFY(!enterText.isAccepted());
    // A settings file, while a dialog holds the window (the help window here): refused too.
    const QString settings = QDir::current().filePath(QStringLiteral("held.zmr"));
    test::WriteFile(settings, QByteArray(7000, '\0'));
    // Starts as the wrong answer, so the check below also fails if the help window never opened
    // and the responder never ran.
    bool tookWhileHeld = true;
    RespondToModal([&form] { QTest::keyClick(&form, Qt::Key_F1); },
                   [&](QWidget* modal) {
                       tookWhileHeld = DropFile(form, settings, QPoint(300, 300));
                       modal->close();
                   });
    QVERIFY(!tookWhileHeld);
    // Gives a load that was put off the chance to run after all. The unchanged log then covers
    // every refusal in this test.
    QCOMPARE(RunDroppedLoad(), QString());
    QCOMPARE(test::LogLines(), linesBefore);
}

void DesktopWindowTest::OpenAndSaveKeysAreTheButtonsCommands() {
    const QByteArray bytes = SettingsBytes(2, QStringLiteral("Ключ"));
    FormFixture f;
    TForm1& form = *f.form;
    test::ActivateWindow(form);
    const QString source = QDir::current().filePath(QStringLiteral("source.zmr"));
    test::WriteFile(source, bytes);

    // Ctrl+O from inside an open cell editor: the load command's dialog, and its load.
    test::ClickCell(form, kNameColumn, 1);
    // Opens the cell's editor, which then has the keyboard. The next key is pressed in the editor
    // and still has to reach the window's command.
    Press(form, Qt::Key_F2);
    test::FileDialogSeen seen;
    RespondToModal([&form] { Press(form, Qt::Key_O, Qt::ControlModifier); },
                   test::ChooseFile(source, &seen));
    QCOMPARE(seen.count, 1);
    QVERIFY(!seen.save);
    QCOMPARE(form.Document().Cells().Text(kNameColumn, 2), QStringLiteral("Ключ2"));
    QVERIFY(test::LogLines().last().endsWith(QStringLiteral(" Загружено из файла source.zmr")));

    // Ctrl+S: the save command's dialog with ".zmr" added to a bare name.
    test::ActivateWindow(form);
    // Makes an edit, so that the last check of the test means something: saving must clear the
    // unsaved state.
    test::TypeIntoCell(form, kNameColumn, 1, QStringLiteral("Новое"));
    test::FileDialogSeen saved;
    RespondToModal([&form] { Press(form, Qt::Key_S, Qt::ControlModifier); },
                   test::ChooseFile(QDir::current().filePath(QStringLiteral("copy")), &saved));
    // The name is given without an extension. The dialog adds the suffix, so both the file on disk
    // and the log line must read "copy.zmr".
    QCOMPARE(saved.count, 1);
    QVERIFY(saved.save);
    QCOMPARE(saved.defaultSuffix, QStringLiteral("zmr"));
    QVERIFY(QFile::exists(QDir::current().filePath(QStringLiteral("copy.zmr"))));
    QVERIFY(test::LogLines().last().endsWith(QStringLiteral(" Сохранено в файл copy.zmr")));
    QVERIFY(!form.HasUnsavedEdits());
}

void DesktopWindowTest::HelpWindowListsTheWindowsKeys() {
    FormFixture f;
    TForm1& form = *f.form;
    test::ActivateWindow(form);
    const QString shown = HelpWindowText(form);
    QVERIFY(!shown.isEmpty());
    // The check runs both ways: here every entry of the list must be in the window, and below
    // every shortcut that works must be in the list. A key added on one side only makes the test
    // fail.
    for (const WindowKey& key : WindowKeys()) {
        QVERIFY2(shown.contains(key.keys), qPrintable(key.keys));
        QVERIFY2(shown.contains(key.command), qPrintable(key.command));
    }
    // Every key of the window's and the table's commands is in the list, with its command.
    QStringList listed;
    // One entry may name several keys joined by a comma and a space; they are split so that each
    // can be matched alone.
    for (const WindowKey& key : WindowKeys())
        listed << key.keys.split(QStringLiteral(", "));
    QList<QAction*> actions = form.actions() + form.StringGrid1->actions();
    // Guards against the loop below passing because hardly any actions were found.
    QVERIFY(actions.size() >= 12);
    for (QAction* action : actions)
        for (const QKeySequence& keys : action->shortcuts())
            QVERIFY2(listed.contains(keys.toString(QKeySequence::PortableText)),
                     qPrintable(keys.toString(QKeySequence::PortableText)));
}

// Builds the exact text both documents must hold from the same list the help window uses. Adding,
// rewording or reordering an entry therefore means changing README.md and the manual page as well.
void DesktopWindowTest::ReadmeAndManualPageRepeatTheList() {
    QString markdown = QStringLiteral("| Keys | Command |\n|---|---|\n");
    QString troff;
    for (const WindowKey& key : WindowKeys()) {
        // The form of arg() with two texts fills both places in one pass, so a percent sign inside
        // a key or a command is not taken for a place to fill.
        markdown += QStringLiteral("| %1 | %2 |\n").arg(key.keys, key.command);
        // Copies, because replace() changes the string it is called on and the entry is constant.
        QString keys = key.keys;
        QString command = key.command;
        // In a manual page a bare "-" may be set as a hyphen, while "\-" gives the minus sign that
        // is typed: "a-b" is written as "a\-b".
        troff += QStringLiteral(".TP\n.B %1\n%2\n")
                     .arg(keys.replace(u'-', QStringLiteral("\\-")),
                          command.replace(u'-', QStringLiteral("\\-")));
    }
    const QString readme = ReadSource(QStringLiteral("README.md"));
    const QString manual = ReadSource(QStringLiteral("packaging/man/zumir-setup.1"));
    QVERIFY(!readme.isEmpty() && !manual.isEmpty());
    // The table has to stand in one unbroken piece and in the same order. On failure the expected
    // text is printed, ready to be put into the document.
    QVERIFY2(readme.contains(markdown),
             qPrintable(QStringLiteral("README.md lacks:\n") + markdown));
    QVERIFY2(manual.contains(QStringLiteral(".SH КОМАНДЫ И КЛАВИШИ ОКНА\n") + troff),
             qPrintable(QStringLiteral("zumir-setup.1 lacks:\n") + troff));
}

void DesktopWindowTest::FoundCellShowsAsCurrentWhileFindBarHasKeyboard() {
    FormFixture f;
    TForm1& form = *f.form;
    test::ActivateWindow(form);
    form.Document().SetAddressCountValue(40);
    // Far enough down that the current row can only be 30 because the search went there.
    form.Document().Cells().SetText(kNameColumn, 30, QStringLiteral("Склад"));
    // The two highlights told apart, as a style that greys the inactive one does.
    QPalette palette = form.StringGrid1->palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0x10, 0x40, 0xC0));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xD8, 0xD8, 0xD8));
    form.StringGrid1->setPalette(palette);

    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    auto* bar = form.findChild<FindBar*>(QStringLiteral("FindBar1"));
    QVERIFY(bar);
    test::TypeText(QStringLiteral("Склад"), bar->TextField());
    QTest::keyClick(bar->TextField(), Qt::Key_Return);
    QCOMPARE(form.StringGrid1->Row(), 30);
    // The point of the test: the cell must look current although the keyboard is still in the
    // search field and not in the table.
    QCOMPARE(QApplication::focusWidget(), bar->TextField());
    const QModelIndex found = form.StringGrid1->model()->index(30, form.StringGrid1->Col());
    const QRect cell = form.StringGrid1->visualRect(found);
    QVERIFY(cell.isValid());
    // visualRect gives viewport coordinates, so the viewport is grabbed and not the whole table
    // with its frame.
    const QImage shown = form.StringGrid1->viewport()->grab().toImage();
    // Two pixels in from the corner: past the cell's edge and clear of the text, where only the
    // highlight's fill is seen.
    const QPoint fill = cell.topLeft() + QPoint(2, 2);
    QCOMPARE(shown.pixelColor(fill), QColor(0x10, 0x40, 0xC0));

    // Elsewhere in the window (the count field), the table is no longer worked on: inactive.
    bar->Close();
    form.SpinEdit1->setFocus(Qt::MouseFocusReason);
    // Grabs a new picture on every try, since the colour changes only when the table has been told
    // of the lost focus.
    QTRY_COMPARE(form.StringGrid1->viewport()->grab().toImage().pixelColor(fill),
                 QColor(0xD8, 0xD8, 0xD8));
}

void DesktopWindowTest::PrintDialogProposesFileInWorkingFolder() {
    if (OnWindows())
        QSKIP("the print dialog is the system's own on Windows, which asks for a file itself");
    const QByteArray bytes = SettingsBytes(2, QStringLiteral("П"));
    FormFixture f;
    TForm1& form = *f.form;
    test::ActivateWindow(form);
    // Opens the print dialog with its key, reads the file name it proposes and closes it without
    // printing. If the window that opens is not a print dialog, the name stays empty and the
    // comparison fails.
    const auto proposed = [&form] {
        QString name;
        RespondToModal(
            [&form] {
                test::ActivateWindow(form);
                QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
            },
            [&name](QWidget* modal) {
                auto* dialog = qobject_cast<QPrintDialog*>(modal);
                // The field is filled once the dialog has set itself up.
                QTest::qWait(50);
                if (auto* field = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("filename"))
                                         : nullptr)
                    name = field->text();
                modal->close();
            });
        return name;
    };
    const QString folder = QDir::currentPath();
    QCOMPARE(proposed(), QDir::toNativeSeparators(folder + QStringLiteral("/Таблица адресов ") +
                                                  QDate::currentDate().toString(Qt::ISODate) +
                                                  QStringLiteral(".pdf")));
    // The dot in "1.3" matters: cutting the name at its first dot would propose "V 1.pdf".
    const QString path = QDir::current().filePath(QStringLiteral("V 1.3.zmr"));
    test::WriteFile(path, bytes);
    form.LoadSettingsFromPath(path);
    QCOMPARE(proposed(), QDir::toNativeSeparators(folder + QStringLiteral("/V 1.3.pdf")));
}

// The rule in the rows: one trailing .zmr or .csv, in either case of letters, is replaced by .pdf,
// and to any other name .pdf is added.
void DesktopWindowTest::ProposedPrintFileKeepsDots_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pdf");
    QTest::newRow("no file: the date")
        << QString() << QStringLiteral("Таблица адресов 2027-01-02.pdf");
    QTest::newRow("settings file") << QStringLiteral("pult3.zmr") << QStringLiteral("pult3.pdf");
    QTest::newRow("version in the name")
        << QStringLiteral("V 1.3.zmr") << QStringLiteral("V 1.3.pdf");
    QTest::newRow("no extension") << QStringLiteral("V 1.3") << QStringLiteral("V 1.3.pdf");
    QTest::newRow("table, upper case") << QStringLiteral("Зал.CSV") << QStringLiteral("Зал.pdf");
    // An extension that is not the program's own counts as part of the name, just as the ".3" of
    // the row "V 1.3" does.
    QTest::newRow("other extension kept")
        << QStringLiteral("old.bak") << QStringLiteral("old.bak.pdf");
    // Nothing stands before the extension, and removing it would leave an empty name, so it is
    // kept.
    QTest::newRow("only an extension") << QStringLiteral(".zmr") << QStringLiteral(".zmr.pdf");
    QTest::newRow("dots everywhere") << QStringLiteral("a.b.c.zmr") << QStringLiteral("a.b.c.pdf");
}

void DesktopWindowTest::ProposedPrintFileKeepsDots() {
    QFETCH(QString, file);
    QFETCH(QString, pdf);
    // The date is passed in as text, so the first row's result does not depend on the day of the
    // run.
    QCOMPARE(ProposedPrintFile(QStringLiteral("/work/folder"), file, QStringLiteral("2027-01-02")),
             QDir::toNativeSeparators(QStringLiteral("/work/folder/") + pdf));
}

void DesktopWindowTest::FileDialogsAreTheSystemsOnWindowsOnly() {
    QCOMPARE(UsesSystemFileDialogs(), OnWindows());
    FormFixture f;
    for (QFileDialog* dialog : {f.form->OpenDialog1, f.form->SaveDialog1}) {
        // The option switches Qt's own dialog on, so it must be set exactly where the system's
        // dialog is not used.
        QCOMPARE(dialog->testOption(QFileDialog::DontUseNativeDialog), !OnWindows());
        // The same filters either way.
        QCOMPARE(dialog->nameFilters(),
                 QStringList({QStringLiteral("*.zmr"), QStringLiteral("Таблица CSV (*.csv)")}));
    }
    // Qt asks before replacing an existing file only while this option is off, so it has to stay
    // off on every system.
    QVERIFY(!f.form->SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
}

void DesktopWindowTest::HelpTextsFitTheSystem() {
    // The first argument is the program's name, as in a real command line, and the second one asks
    // for the help.
    const QString window =
        ParseStartArguments({QStringLiteral("zumir-setup"), QStringLiteral("--help")}).text;
    const QString tool = cli::HelpText();
    const QString command = cli::CommandHelpText(cli::CommandKind::Read);
    // xcb is Qt's plugin for X11, so advice to choose it would be of no use on Windows.
    QCOMPARE(window.contains(QStringLiteral("-platform xcb")), !OnWindows());
    // The general help and the help of a single command must both name the ways to interrupt that
    // the system has: signals elsewhere, Ctrl+Break on Windows, and Ctrl+C on either.
    for (const QString& text : {tool, command}) {
        QCOMPARE(text.contains(QStringLiteral("SIGINT")), !OnWindows());
        QCOMPARE(text.contains(QStringLiteral("SIGTERM")), !OnWindows());
        QCOMPARE(text.contains(QStringLiteral("Ctrl+Break")), OnWindows());
        QVERIFY(text.contains(QStringLiteral("Ctrl+C")));
        QVERIFY(text.contains(QStringLiteral("130")));
    }
    QCOMPARE(tool.contains(QStringLiteral("man zumir")), !OnWindows());
}

// Supplies main() with a QApplication and runs the slots above. The .moc file is included below
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(DesktopWindowTest)
#include "test_desktop_window.moc"
