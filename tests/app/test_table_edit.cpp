// The table as an editor in the real window: undo and redo of every change, copy and paste with
// spreadsheets, rows inserted and removed, names cleared, and the table's context menu; driven by
// real key and mouse events under the offscreen platform.
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "link/ConsoleExchange.h"
#include "model/CellStore.h"
#include "model/RowTypes.h"
#include "tests/support/FormFixture.h"
#include "tests/support/SerialFake.h"
#include "tests/support/WindowInput.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

using namespace zumir;
using zumir::test::FormFixture;

namespace {

// What undo and redo give back: the table, the count, the row types, the button count and the
// two flags (CheckBox1 stays shown once a read has shown it).
struct TableShown {
    test::ShownConfiguration shown;
    explicit TableShown(TForm1& form) : shown(test::Snapshot(form)) { shown.secondVisible = false; }
    bool operator==(const TableShown& other) const { return shown == other.shown; }
};

struct Window {
    FakeSerialSystem serial;
    FormFixture fixture{serial};
    TForm1& form;
    StringGrid& grid;

    Window() : form(*fixture.form), grid(*fixture.form->StringGrid1) { test::ActivateWindow(form); }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Focus() ? Focus() : &form, key, modifiers);
    }
    void Type(const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, Focus(), Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
    }
    void SetCount(int count) {
        form.SpinEdit1->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(form.SpinEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.SpinEdit1, QString::number(count));
        QTest::keyClick(form.SpinEdit1, Qt::Key_Tab);
    }
    void ShiftClick(int col, int row) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          test::CellCenter(form, col, row));
    }
    const QString& Text(int col, int row) const {
        return fixture.state.Table.Cells().Text(col, row);
    }
    int Steps() { return form.TableHistory().Stack().index(); }
    QStringList Row(int row) const {
        return {Text(1, row), Text(2, row), Text(3, row), Text(4, row)};
    }
};

enum class Change {
    TypedCell,
    TypeBySpace,
    TypeByDoubleClick,
    Count,
    Paste,
    Insert,
    Remove,
    Load,
    Read
};

void Make(Window& w, Change change, const QString& folder) {
    switch (change) {
    case Change::TypedCell:
        test::TypeIntoCell(w.form, kAddressColumn, 1, QStringLiteral("77"));
        break;
    case Change::TypeBySpace:
        test::ClickCell(w.form, kTypeColumn, 1);
        w.Key(Qt::Key_Space);
        break;
    case Change::TypeByDoubleClick:
        test::DoubleClickCell(w.form, kTypeColumn, 1);
        break;
    case Change::Count:
        w.SetCount(45);
        break;
    case Change::Paste:
        QApplication::clipboard()->setText(
            QStringLiteral("Цифр. АУ\t9\t\tЗал\r\nКод 7\t10\t\tСклад\r\n"));
        test::ClickCell(w.form, kTypeColumn, 1);
        w.Key(Qt::Key_V, Qt::ControlModifier);
        break;
    case Change::Insert:
        test::ClickCell(w.form, kNameColumn, 2);
        w.Key(Qt::Key_Plus, Qt::ControlModifier);
        break;
    case Change::Remove:
        test::ClickCell(w.form, kNameColumn, 1);
        w.ShiftClick(kNameColumn, 2);
        w.Key(Qt::Key_Minus, Qt::ControlModifier);
        break;
    case Change::Load: {
        const QString path = folder + QStringLiteral("/table.csv");
        test::WriteFile(path,
                        QStringLiteral("Кнопка;Тип;Адрес;Линия;Имя\r\n1;Блок связи;5;2;Пост\r\n"
                                       "2;Цифр. АУ;6;;Зал\r\n")
                            .toUtf8());
        test::ClickAndRespond(w.form.Button3, test::ChooseFile(path));
        // The window has the keyboard again once the dialog has gone.
        test::ActivateWindow(w.form);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == &w.form);
        break;
    }
    case Change::Read: {
        FakeSerialLine& line = w.serial.Line(2);
        const QByteArray sample = test::AsBytes(sim::SampleImage());
        line.onWrite = [sample](FakeSerialLine& l, const QByteArray& bytes) {
            if (bytes == QByteArray(1, char(kReadCommand)))
                l.Arrive(l.NowMs() + 1, sample);
        };
        w.form.ComboBox1->setCurrentIndex(1);
        QTest::mouseClick(w.form.Button5, Qt::LeftButton);
        break;
    }
    }
}

} // namespace

class TableEditTest : public QObject {
    Q_OBJECT

private slots:
    void UndoAndRedoEveryChange_data();
    void UndoAndRedoEveryChange();
    void HistoryKeepsTheNewestSteps();
    void CopiedRangePastesAsTheSameCells();
    void FaultyPasteChangesNothing_data();
    void FaultyPasteChangesNothing();
    void InsertAndRemoveFollowTheCount();
    void DeleteClearsNamesOnly();
    void CutCopiesThenClearsAsDelete();
    void ContextMenuOffersTheCommands();
};

// Each kind of change is one step: undo gives back the table as it was before (and the title its
// kept state), redo (Ctrl+Y or Ctrl+Shift+Z) the table as it was after.
void TableEditTest::UndoAndRedoEveryChange_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("typed cell") << Change::TypedCell;
    QTest::newRow("type cycled by space") << Change::TypeBySpace;
    QTest::newRow("type cycled by double click") << Change::TypeByDoubleClick;
    QTest::newRow("address count") << Change::Count;
    QTest::newRow("paste") << Change::Paste;
    QTest::newRow("row inserted") << Change::Insert;
    QTest::newRow("rows removed") << Change::Remove;
    QTest::newRow("load") << Change::Load;
    QTest::newRow("read") << Change::Read;
}

void TableEditTest::UndoAndRedoEveryChange() {
    QFETCH(Change, change);
    Window w;
    w.SetCount(3);
    // Edits made before the change: undoing a load or a read brings them back.
    test::TypeIntoCell(w.form, kNameColumn, 2, QStringLiteral("Склад"));
    QVERIFY(w.form.HasUnsavedEdits() || change == Change::Read);
    const TableShown before(w.form);
    const int steps = w.Steps();
    const bool editedBefore = w.form.HasUnsavedEdits();

    Make(w, change, w.fixture.workDir.Path());
    const TableShown after(w.form);
    QVERIFY(!(after == before));
    QCOMPARE(w.Steps(), steps + 1);

    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Steps(), steps);
    QVERIFY(before == TableShown(w.form));
    QCOMPARE(w.form.HasUnsavedEdits(),
             editedBefore || change == Change::Read || change == Change::Load);
    w.Key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(after == TableShown(w.form));
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(before == TableShown(w.form));
    w.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(after == TableShown(w.form));
    // What a read or a load brought is what was kept: no edits to lose.
    if (change == Change::Load || change == Change::Read)
        QVERIFY(!w.form.HasUnsavedEdits());
}

// The history keeps TableUndo::kMostSteps steps: past them the oldest go. Undo goes back as far
// as the oldest kept step, not to the table before it; the saved state went with the steps, so
// the edits stay unsaved; redo comes forward to the newest.
void TableEditTest::HistoryKeepsTheNewestSteps() {
    Window w;
    w.SetCount(2);
    const int first = w.Steps();
    const int made = TableUndo::kMostSteps + 7 - first;
    for (int i = 1; i <= made; ++i)
        test::TypeIntoCell(w.form, kNameColumn, 1 + i % 2, QStringLiteral("Имя%1").arg(i));
    QCOMPARE(w.form.TableHistory().Stack().count(), TableUndo::kMostSteps);
    QCOMPARE(w.Steps(), TableUndo::kMostSteps);
    for (int i = 0; i < TableUndo::kMostSteps + 3; ++i)
        w.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Steps(), 0);
    // The oldest kept step is the edit made - kMostSteps + 1; the two before it stay.
    const int oldest = made - TableUndo::kMostSteps + 1;
    QCOMPARE(w.Text(kNameColumn, 1 + (oldest - 1) % 2), QStringLiteral("Имя%1").arg(oldest - 1));
    QCOMPARE(w.Text(kNameColumn, 1 + oldest % 2), QStringLiteral("Имя%1").arg(oldest - 2));
    QVERIFY(w.form.HasUnsavedEdits());
    for (int i = 0; i < TableUndo::kMostSteps; ++i)
        w.Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 1 + made % 2), QStringLiteral("Имя%1").arg(made));
    QCOMPARE(w.Text(kNameColumn, 1 + (made - 1) % 2), QStringLiteral("Имя%1").arg(made - 1));
}

// A marked range copies as a spreadsheet's cells (types by their names, tabs, CR LF); pasted at
// another row, it gives the same cells and types, and raises the count for rows beyond it.
void TableEditTest::CopiedRangePastesAsTheSameCells() {
    Window w;
    w.SetCount(2);
    test::ClickCell(w.form, kTypeColumn, 1);
    w.Key(Qt::Key_Space); // Блок усиления
    w.Key(Qt::Key_Down);
    w.Key(Qt::Key_Space);
    w.Key(Qt::Key_Space); // Цифр. АУ, no line
    test::TypeIntoCell(w.form, kAddressColumn, 1, QStringLiteral("12"));
    test::TypeIntoCell(w.form, kNameColumn, 1, QStringLiteral("Пост 1"));
    test::TypeIntoCell(w.form, kNameColumn, 2, QStringLiteral("Зал"));

    test::ClickCell(w.form, kTypeColumn, 1);
    w.ShiftClick(kNameColumn, 2);
    w.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Блок усиления\t12\t1\tПост 1\r\nЦифр. АУ\t2\t\tЗал\r\n"));

    w.Key(Qt::Key_Down); // ends the range: the current cell is (1, 2)
    w.Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.form.SpinEdit1->Value(), 3);
    QCOMPARE(w.Row(2), w.Row(1));
    QCOMPARE(w.Row(3), QStringList({"Цифр. АУ", "2", "", "Зал"}));
    QCOMPARE(int(w.fixture.state.Table.RowTypes()[2]), 1);
    QCOMPARE(int(w.fixture.state.Table.RowTypes()[3]), 2);
    // The number column keeps the row numbers.
    QCOMPARE(w.Text(kNumberColumn, 3), QStringLiteral("3"));
}

// A block with one faulty value is refused whole: the box names the value, nothing changes and
// no step is added.
void TableEditTest::FaultyPasteChangesNothing_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("message");
    QTest::newRow("address") << 2 << QStringLiteral("7\t1\tА\r\n300\t1\tБ\r\n")
                             << QStringLiteral("Вставка не выполнена: строка 3, столбец «Адрес»: "
                                               "адрес «300» должен быть целым числом от 0 до 255");
    QTest::newRow("type") << 1 << QStringLiteral("Блок\t1")
                          << QStringLiteral("Вставка не выполнена: строка 2, столбец «Тип»: "
                                            "неизвестный тип «Блок»; допустимы «Блок связи», "
                                            "«Блок усиления», «Цифр. АУ», «--» и «Код N» (N от 0 "
                                            "до 255)");
    QTest::newRow("name too long") << 4 << QStringLiteral("Центральный пост")
                                   << QStringLiteral("Вставка не выполнена: строка 2, столбец "
                                                     "«Имя»: имя «Центральный пост» длиннее 10 "
                                                     "символов");
    QTest::newRow("beyond the last column")
        << 3 << QStringLiteral("1\tПост\tлишнее")
        << QStringLiteral("Вставка не выполнена: строка 2, столбец «Имя»: значение «лишнее» "
                          "правее последнего столбца");
}

void TableEditTest::FaultyPasteChangesNothing() {
    QFETCH(int, col);
    QFETCH(QString, block);
    QFETCH(QString, message);
    Window w;
    w.SetCount(2);
    test::ClickCell(w.form, col, 2);
    const test::ShownConfiguration before = test::Snapshot(w.form);
    const int steps = w.Steps();
    QApplication::clipboard()->setText(block);
    const QString shown = test::CaptureErrorBox([&] { w.Key(Qt::Key_V, Qt::ControlModifier); });
    QCOMPARE(shown, message);
    QVERIFY(test::Snapshot(w.form) == before);
    QCOMPARE(w.Steps(), steps);
}

// A row goes in above the current one and marked rows go; the rows below move, the count follows,
// the number column keeps row numbers; 512 rows take no more, and one row stays.
void TableEditTest::InsertAndRemoveFollowTheCount() {
    Window w;
    w.SetCount(3);
    for (int row = 1; row <= 3; ++row)
        test::TypeIntoCell(w.form, kNameColumn, row, QStringLiteral("Имя %1").arg(row));
    test::ClickCell(w.form, kAddressColumn, 2);
    w.Key(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.form.SpinEdit1->Value(), 4);
    QCOMPARE(w.grid.RowCount(), 5);
    QCOMPARE(w.Row(2), QStringList({"--", "2", "1", " "}));
    QCOMPARE(w.Text(kNameColumn, 3), QStringLiteral("Имя 2"));
    QCOMPARE(w.Text(kNameColumn, 4), QStringLiteral("Имя 3"));
    QCOMPARE(w.Text(kNumberColumn, 4), QStringLiteral("4"));

    // Rows 1 and 2 marked from the keyboard.
    test::ClickCell(w.form, kNameColumn, 2);
    w.Key(Qt::Key_Up, Qt::ShiftModifier);
    w.Key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w.form.SpinEdit1->Value(), 2);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Имя 2"));
    QCOMPARE(w.Text(kNameColumn, 2), QStringLiteral("Имя 3"));
    QCOMPARE(w.Text(kNumberColumn, 2), QStringLiteral("2"));

    // The last row cannot go.
    test::ClickCell(w.form, kNameColumn, 1);
    w.ShiftClick(kNameColumn, 2);
    const int steps = w.Steps();
    w.Key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w.form.SpinEdit1->Value(), 2);
    QCOMPARE(w.Steps(), steps);
    // A full table takes no row.
    w.SetCount(512);
    test::ClickCell(w.form, kNameColumn, 1);
    w.Key(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.form.SpinEdit1->Value(), 512);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Имя 2"));
}

// Delete clears the marked names in one step; on an address or a line it is refused.
void TableEditTest::DeleteClearsNamesOnly() {
    Window w;
    w.SetCount(3);
    test::TypeIntoCell(w.form, kNameColumn, 1, QStringLiteral("Пост"));
    test::TypeIntoCell(w.form, kNameColumn, 2, QStringLiteral("Зал"));
    const int steps = w.Steps();
    test::ClickCell(w.form, kNameColumn, 1);
    w.ShiftClick(kNameColumn, 2);
    w.Key(Qt::Key_Delete);
    QCOMPARE(w.Text(kNameColumn, 1), QString());
    QCOMPARE(w.Text(kNameColumn, 2), QString());
    QCOMPARE(w.Steps(), steps + 1);
    QVERIFY(!w.grid.EditorMode());

    test::ClickCell(w.form, kLineColumn, 1);
    w.ShiftClick(kNameColumn, 1);
    w.Key(Qt::Key_Delete);
    test::ClickCell(w.form, kAddressColumn, 3);
    w.Key(Qt::Key_Delete);
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("1"));
    QCOMPARE(w.Text(kAddressColumn, 3), QStringLiteral("3"));
    QCOMPARE(w.Steps(), steps + 1);
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 2), QStringLiteral("Зал"));
}

// Ctrl+X copies the marked cells and then clears their names as Delete does: one step, which
// undo takes back whole; a range with an address or a line is copied and left as it is.
void TableEditTest::CutCopiesThenClearsAsDelete() {
    Window w;
    w.SetCount(3);
    test::TypeIntoCell(w.form, kNameColumn, 1, QStringLiteral("Пост"));
    test::TypeIntoCell(w.form, kNameColumn, 2, QStringLiteral("Зал"));
    const int steps = w.Steps();
    test::ClickCell(w.form, kNameColumn, 1);
    w.ShiftClick(kNameColumn, 2);
    QApplication::clipboard()->clear();
    w.Key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Пост\r\nЗал\r\n"));
    QCOMPARE(w.Text(kNameColumn, 1), QString());
    QCOMPARE(w.Text(kNameColumn, 2), QString());
    QCOMPARE(w.Steps(), steps + 1);
    // What was cut pastes back where it was (a click on another cell first: a click on the
    // current one would open its editor).
    test::ClickCell(w.form, kAddressColumn, 3);
    test::ClickCell(w.form, kNameColumn, 1);
    w.Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Пост"));
    QCOMPARE(w.Text(kNameColumn, 2), QStringLiteral("Зал"));
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 1), QString());
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Пост"));
    QCOMPARE(w.Text(kNameColumn, 2), QStringLiteral("Зал"));
    QCOMPARE(w.Steps(), steps);

    // With the address and the line marked too: copied, nothing cleared, no step.
    test::ClickCell(w.form, kAddressColumn, 1);
    w.ShiftClick(kNameColumn, 1);
    w.Key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), w.Text(kAddressColumn, 1) + u'\t' +
                                                    w.Text(kLineColumn, 1) +
                                                    QStringLiteral("\tПост\r\n"));
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Пост"));
    QCOMPARE(w.Steps(), steps);
}

// The menu key on the table opens its menu: every command with its shortcut, disabled where it
// cannot act; an item acts as its shortcut does.
void TableEditTest::ContextMenuOffersTheCommands() {
    Window w;
    test::ClickCell(w.form, kAddressColumn, 1);
    QApplication::clipboard()->setText(QStringLiteral("9"));
    QStringList items;
    const bool opened = test::WithContextMenu(
        w.grid.viewport(), test::CellCenter(w.form, kAddressColumn, 1), [&](QMenu& menu) {
            for (QAction* action : menu.actions()) {
                if (action->isSeparator())
                    continue;
                items << QStringLiteral("%1|%2|%3")
                             .arg(action->text(),
                                  action->shortcut().toString(QKeySequence::PortableText),
                                  action->isEnabled() ? QStringLiteral("on")
                                                      : QStringLiteral("off"));
            }
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("Вставить"))
                    action->trigger();
        });
    QVERIFY(opened);
    QCOMPARE(items,
             QStringList({"Отменить|Ctrl+Z|off", "Повторить|Ctrl+Y|off", "Вырезать|Ctrl+X|off",
                          "Копировать|Ctrl+C|on", "Вставить|Ctrl+V|on", "Вставить строку|Ctrl++|on",
                          "Удалить строки|Ctrl+-|off", "Найти…|Ctrl+F|on", "Печать…|Ctrl+P|on",
                          "Сравнить с файлом…||on", "Сравнить с пультом||off",
                          "История объекта…|Ctrl+H|on"}));
    // The paste item pasted; now there is something to undo.
    QCOMPARE(w.Text(kAddressColumn, 1), QStringLiteral("9"));
    QVERIFY(w.form.UndoAction->isEnabled());
}

QTEST_MAIN(TableEditTest)
#include "test_table_edit.moc"
