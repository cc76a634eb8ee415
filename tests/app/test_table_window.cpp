// The address table in the real window: the grid and the count field driven by real mouse and
// key events under the offscreen platform.
#include "app/CellDelegate.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "model/AddressTable.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

using namespace zumir;
using zumir::test::FormFixture;

namespace {

// One run of the window, active, so that the keyboard goes where a user's would.
struct Window {
    FormFixture fixture;
    TForm1& form;
    RunState& state;
    StringGrid& grid;
    SpinEdit& spin;

    Window()
        : form(*fixture.form), state(fixture.state), grid(*fixture.form->StringGrid1),
          spin(*fixture.form->SpinEdit1) {
        zumir::test::ActivateWindow(form);
    }

    QPoint At(int col, int row) const {
        const QRect rect = grid.CellRect(col, row);
        if (rect.isEmpty())
            qWarning("cell %d,%d is not on screen", col, row);
        return rect.center();
    }
    void Click(int col, int row) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, At(col, row));
    }
    void DoubleClick(int col, int row) { DoubleClickOn(grid.viewport(), At(col, row)); }
    // Through the window system, so that the first click arrives as a press of its own.
    static void DoubleClickOn(QWidget* widget, QPoint pos) {
        QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                           widget->mapTo(widget->window(), pos));
    }
    // Keys go to the widget that has the keyboard, as a user's do.
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Focus(), key, modifiers);
    }
    // Any character, Cyrillic too: its key is its upper-case code, as a keyboard layout gives it.
    static void Type(const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, Focus(), Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
    }

    // Replaces the count field's text by typing, the field keeping the keyboard.
    void TypeCount(const QString& text) {
        spin.setFocus(Qt::MouseFocusReason);
        QTest::keyClick(&spin, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(&spin, Qt::Key_Delete);
        else
            QTest::keyClicks(&spin, text);
    }
    // Tab moves the keyboard on from the count field.
    void LeaveCount() { QTest::keyClick(&spin, Qt::Key_Tab); }

    const QString& Text(int col, int row) const { return state.Table.Cells().Text(col, row); }
    void SetCount(const QString& text) {
        TypeCount(text);
        LeaveCount();
    }
};

// Selection reports and edit reports in the order the grid gave them.
struct ReportLog {
    QStringList entries;
    explicit ReportLog(StringGrid& grid) {
        QObject::connect(&grid, &StringGrid::SelectCellReport, &grid,
                         [this](int col, int row, bool*) {
                             entries << QStringLiteral("select %1,%2").arg(col).arg(row);
                         });
        QObject::connect(&grid, &StringGrid::SetEditTextReport, &grid,
                         [this](int col, int row, const QString& value) {
                             entries
                                 << QStringLiteral("edit %1,%2 %3").arg(col).arg(row).arg(value);
                         });
    }
};

} // namespace

class TableWindowTest : public QObject {
    Q_OBJECT

private slots:
    void StateAfterStart();
    void NothingSelectableBeforeFirstSelection();
    void GridShape();
    void HeaderStaysOnTopWhileRowsScroll();
    void FixedCellsLookFixed();

    void DoubleClickOnTypeCellSelectsThenCycles();
    void ThreeCyclingsFromCodeZero();
    void CodeAboveTwoStepsToZero();
    void CyclingAfterReset();
    void TypedLineReplacedByCycling();
    void DoubleClickAnywhereCyclesSelectedRow_data();
    void DoubleClickAnywhereCyclesSelectedRow();
    void HeldSpaceCyclesForEveryRepeat();
    void SpaceOnEditableColumnsOpensEditor_data();
    void SpaceOnEditableColumnsOpensEditor();

    void ClickOnCurrentCell();
    void KeysAndWheelReportBeforeMoving();
    void TypingReplacesCellText();
    void EditorClosesOnFocusLoss_data();
    void EditorClosesOnFocusLoss();
    void DragMarksRangeFromPressedCell();
    void MarkedRangeFollowsShrinkingCount();
    void MovesThroughTheViewAreOffered();
    void RangeMarkedWithShiftAndDrag();
    void SystemWriteUnderOpenEditor();
    void DoubleClickInsideEditor();
    void DoubleClickOnEditableCellOpensNoEditor();
    void KeyPressReportedFromEditor();

    void CountTwentyFiveTwentyKeepsTexts();
    void CurrentCellFollowsShrinkingCount();
    void CountTexts_data();
    void CountTexts();
    void CountRefusesLettersWithBeep_data();
    void CountRefusesLettersWithBeep();
    void CountPastedLettersReadAsOne();
    void CountChangeReports();
    void CountSpinButtons();
    void CountUpDownKeys_data();
    void CountUpDownKeys();
    void HugeCountNeitherHangsNorCrashes();

    void NameTakesTenTypedCharacters();
    void NameKeepsTheStartOfAPaste();
    void RightArrowOutOfLineEditor();
    void LongNameStaysUntilTheOperatorShortensIt();
    void WritesReachGridThatOutlivesAnother();
    void DelegateEditsInAPlainView();

    void FaultyCellMarkedWhenTheEditEnds();
    void MarkFollowsCountAndType();
    void NameRefusesTypedCharacterOutsideTheCodePage();
    void NamePasteIsCheckedWhole_data();
    void NamePasteIsCheckedWhole();
    void NamePasteFromTheEditorsMenu();

    void CellsReadThroughAccessibility();
};

namespace {

bool Marked(TForm1& form, int col, int row) {
    return form.Document()
        .Cells()
        .data(form.Document().Cells().index(row, col), AddressTableModel::CellFaultRole)
        .toBool();
}

// The grid as it paints itself now.
QImage Painted(StringGrid& grid) {
    return grid.viewport()->grab().toImage();
}

// The colour of the cell's frame (just inside its left edge) and of its fill (near its right
// edge, clear of the text).
QColor FrameOf(StringGrid& grid, int col, int row) {
    const QRect rect = grid.CellRect(col, row);
    return Painted(grid).pixelColor(rect.left() + 1, rect.center().y());
}
QColor FillOf(StringGrid& grid, int col, int row) {
    const QRect rect = grid.CellRect(col, row);
    return Painted(grid).pixelColor(rect.right() - 5, rect.center().y());
}

// The tooltip the grid shows for a cell when the pointer rests on it.
QString TipShown(StringGrid& grid, int col, int row) {
    // A tooltip goes a moment after it is told to.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        qWarning("an earlier tooltip stays");
    const QPoint pos = grid.CellRect(col, row).center();
    QHelpEvent help(QEvent::ToolTip, pos, grid.viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(grid.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// A value the console cannot take is marked as soon as its edit ends, in a colour that reads in
// grey scale, with a tooltip naming the range; a mended value loses the mark.
void TableWindowTest::FaultyCellMarkedWhenTheEditEnds() {
    Window w;
    w.SetCount(QStringLiteral("3"));
    const QColor frame = StringGrid::FaultFrameColor();
    const QColor fill = StringGrid::FaultFillColor();
    // Against the white cells, in grey scale: clearly darker.
    QVERIFY(qGray(frame.rgb()) < 128 && qGray(fill.rgb()) < 230);
    QVERIFY(!Marked(w.form, 2, 2));
    QVERIFY(FrameOf(w.grid, 2, 2) != frame);

    w.Click(2, 2);
    w.Type(QStringLiteral("300"));
    w.Key(Qt::Key_Return);
    QVERIFY(!w.grid.EditorMode());
    QVERIFY(Marked(w.form, 2, 2));
    QCOMPARE(w.form.Document()
                 .Cells()
                 .data(w.form.Document().Cells().index(2, 2), Qt::ToolTipRole)
                 .toString(),
             QStringLiteral("Вне допустимого диапазона. Адрес: целое число от 0 до 255."));
    // The current cell keeps its frame; moved off, the cell shows its fill too.
    QCOMPARE(FrameOf(w.grid, 2, 2), frame);
    w.Key(Qt::Key_Up);
    QCOMPARE(FrameOf(w.grid, 2, 2), frame);
    QCOMPARE(FillOf(w.grid, 2, 2), fill);
    QVERIFY(FillOf(w.grid, 2, 3) != fill);
    QCOMPARE(TipShown(w.grid, 2, 2),
             QStringLiteral("Вне допустимого диапазона. Адрес: целое число от 0 до 255."));
    QCOMPARE(TipShown(w.grid, 2, 3), QString());

    // Text that is no integer, in a line cell.
    w.Click(3, 3);
    w.Type(QStringLiteral("abc"));
    w.Key(Qt::Key_Return);
    QVERIFY(Marked(w.form, 3, 3));
    QCOMPARE(TipShown(w.grid, 3, 3),
             QStringLiteral("Не целое число. Линия: целое число от 1 до 256."));

    // Mended: the marks go.
    w.Click(2, 2);
    w.Type(QStringLiteral("$FF"));
    w.Key(Qt::Key_Return);
    w.Click(3, 3);
    w.Type(QStringLiteral("256"));
    w.Key(Qt::Key_Return);
    QVERIFY(!Marked(w.form, 2, 2));
    QVERIFY(!Marked(w.form, 3, 3));
    w.Key(Qt::Key_Up);
    QVERIFY(FrameOf(w.grid, 2, 2) != frame);
    QVERIFY(FillOf(w.grid, 2, 2) != fill);
}

// The mark is the encoding's rule for the rows now shown: a count that takes a row in or out, and
// a type that gives a row its line or takes it away, mark or unmark at once.
void TableWindowTest::MarkFollowsCountAndType() {
    Window w;
    w.SetCount(QStringLiteral("5"));
    w.form.Document().Cells().SetText(kAddressColumn, 5, QStringLiteral("256"));
    QVERIFY(Marked(w.form, 2, 5));
    w.SetCount(QStringLiteral("4"));
    QVERIFY(!Marked(w.form, 2, 5)); // beyond the count: the console never uses it
    w.SetCount(QStringLiteral("5"));
    QVERIFY(Marked(w.form, 2, 5));
    QCOMPARE(FrameOf(w.grid, 2, 5), StringGrid::FaultFrameColor());

    // A row without a line has no line to check.
    w.form.Document().Cells().SetText(kLineColumn, 4, QStringLiteral("x"));
    QVERIFY(Marked(w.form, 3, 4));
    w.state.Table.RowTypes()[4] = 2;
    w.form.Document().Cells().SetText(kLineColumn, 4, QString());
    QVERIFY(!Marked(w.form, 3, 4));
    // Cycled on to type 0 the line comes back from the image, in range.
    Window::DoubleClickOn(w.grid.viewport(), w.At(1, 4));
    QCOMPARE(int(w.state.Table.RowTypes()[4]), 0);
    QVERIFY(!Marked(w.form, 3, 4));
}

// A character a name cannot keep is refused as it is typed, with the beep, as an 11th is; the
// rest of the typing goes in.
void TableWindowTest::NameRefusesTypedCharacterOutsideTheCodePage() {
    Window w;
    QSignalSpy refused(&w.grid, &StringGrid::EditInputRefused);
    w.Click(4, 1);
    w.Type(QStringLiteral("Зал Ω2"));
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("Зал 2"));
    QCOMPARE(refused.count(), 1);
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Зал 2"));

    // A name that already holds a control character (from a settings file) can still be edited;
    // only a new such character is refused.
    const QString control(QChar(u'\x01'));
    w.form.Document().Cells().SetText(kNameColumn, 1,
                                      QStringLiteral("a") + control + QStringLiteral("b"));
    w.Key(Qt::Key_F2);
    w.Key(Qt::Key_End);
    w.Type(QStringLiteral("cΩ"));
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("a") + control + QStringLiteral("bc"));
    QCOMPARE(refused.count(), 2);
    w.Key(Qt::Key_Home);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Delete);
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("abc"));
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("abc"));
}

// A paste into a name is checked whole: one character the name cannot keep refuses it all and
// the log names the row and the character; a paste cut at ten characters says so in one line;
// a spreadsheet cell's line break is dropped.
void TableWindowTest::NamePasteIsCheckedWhole_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("logged");
    const QString before = QStringLiteral("Пост");
    QTest::newRow("outside the code page")
        << QStringLiteral("Зал Ω") << before
        << QStringList{QStringLiteral("Имя в строке 2 не изменено: в вставленном тексте символ "
                                      "«Ω», которого нет в кодировке Windows-1251")};
    QTest::newRow("tab") << QStringLiteral("a\tb") << before
                         << QStringList{QStringLiteral("Имя в строке 2 не изменено: в "
                                                       "вставленном тексте символ U+0009 "
                                                       "(управляющий)")};
    QTest::newRow("too long") << QStringLiteral("1 этаж слева") << QStringLiteral("Пост1 этаж")
                              << QStringList{QStringLiteral("Вставленное имя в строке 2 "
                                                            "сокращено до 10 символов: «Пост1 "
                                                            "этаж»")};
    QTest::newRow("spreadsheet cell")
        << QStringLiteral(" 2\r\n") << QStringLiteral("Пост 2") << QStringList{};
}
void TableWindowTest::NamePasteIsCheckedWhole() {
    QFETCH(QString, pasted);
    QFETCH(QString, name);
    QFETCH(QStringList, logged);
    Window w;
    w.SetCount(QStringLiteral("2"));
    w.Click(4, 2);
    w.Type(QStringLiteral("Пост"));
    const qsizetype lines = test::LogLines().size();
    QSignalSpy refused(&w.grid, &StringGrid::NamePasteRefused);
    QApplication::clipboard()->setText(pasted);
    w.Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.grid.Editor()->text(), name);
    QCOMPARE(w.Text(kNameColumn, 2), name);
    QCOMPARE(test::LogLines().mid(lines), logged);
    QCOMPARE(refused.count(), name == QStringLiteral("Пост") ? 1 : 0);
    // Shift+Insert is the same paste.
    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Type(QStringLiteral("Пост"));
    w.Key(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(w.grid.Editor()->text(), name);
    QCOMPARE(test::LogLines().size(), lines + 2 * logged.size());
}

// The editor's context menu pastes by the same rule.
void TableWindowTest::NamePasteFromTheEditorsMenu() {
    Window w;
    w.Click(4, 1);
    w.Type(QStringLiteral("Пост"));
    const qsizetype lines = test::LogLines().size();
    QApplication::clipboard()->setText(QStringLiteral("Ω"));
    bool pasteOffered = false;
    QLineEdit* editor = w.grid.Editor();
    const bool opened = test::WithContextMenu(editor, editor->rect().center(), [&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            // The toolkit's item, in whatever language the test runs.
            if (action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) {
                pasteOffered = action->isEnabled();
                action->trigger();
            }
        }
    });
    QVERIFY(opened);
    QVERIFY(pasteOffered);
    QCOMPARE(editor->text(), QStringLiteral("Пост"));
    QCOMPARE(test::LogLines().mid(lines),
             QStringList{QStringLiteral("Имя в строке 1 не изменено: в вставленном тексте символ "
                                        "«Ω», которого нет в кодировке Windows-1251")});
}

void TableWindowTest::StateAfterStart() {
    Window w;
    QCOMPARE(w.fixture.startupError, QString());
    QCOMPARE(w.grid.RowCount(), 2);
    const QStringList row1 = {"1", "--", "1", "1", " "};
    const QStringList header = {"Кнопка", "Тип", "Адрес", "Линия", "Имя"};
    for (int col = 0; col < kTableColumns; ++col) {
        QCOMPARE(w.Text(col, 1), row1[col]);
        QCOMPARE(w.Text(col, 0), header[col]);
        QVERIFY(!w.grid.CellRect(col, 1).isEmpty());
        QVERIFY(w.grid.CellRect(col, 2).isEmpty());
    }
    // The address a console receives for row 512: its number modulo 256.
    QCOMPARE(w.Text(kAddressColumn, 512), QStringLiteral("0"));
    QCOMPARE(w.Text(kAddressColumn, 300), QStringLiteral("44"));
    QCOMPARE(w.spin.Text(), QStringLiteral("1"));
    QCOMPARE(w.form.Edit1->text(), QStringLiteral("--"));
    QCOMPARE(w.state.Selection.SelectedCol, 0);
    QCOMPARE(w.state.Selection.SelectedRow, 0);
    QVERIFY(!w.grid.EditingOption());
    QCOMPARE(w.grid.Col(), 1);
    QCOMPARE(w.grid.Row(), 1);
}

void TableWindowTest::NothingSelectableBeforeFirstSelection() {
    Window w;
    QSignalSpy selects(&w.grid, &StringGrid::SelectCellReport);
    w.grid.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w.grid.hasFocus());
    // No cell has been reported yet: no editor opens, a space and a double click cycle nothing.
    w.Key(Qt::Key_Space);
    w.Key(Qt::Key_Return);
    w.Key(Qt::Key_F2);
    w.Type(QStringLiteral("7"));
    Window::DoubleClickOn(w.grid.viewport(), w.At(1, 0));
    QVERIFY(!w.grid.EditorMode());
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("--"));
    QCOMPARE(w.Text(kNumberColumn, 1), QStringLiteral("1"));
    QCOMPARE(int(w.state.Table.RowTypes()[1]), 0);
    QCOMPARE(selects.count(), 0);
}

void TableWindowTest::GridShape() {
    Window w;
    const QList<int> widths = {64, 117, 43, 40, 90};
    int left = 0;
    for (int col = 0; col < kTableColumns; ++col) {
        const QRect rect = w.grid.CellRect(col, 1);
        QCOMPARE(rect.width(), widths[col]);
        QCOMPARE(rect.height(), 24);
        QCOMPARE(rect.left(), left);
        left += widths[col] + 1; // a line between all cells
        QCOMPARE(w.grid.CellAt(rect.center()), QPoint(col, 1));
    }
    QCOMPARE(w.grid.CellRect(0, 1).top(), w.grid.CellRect(0, 0).bottom() + 2);
    QCOMPARE(w.grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Below the last shown row is empty area.
    QCOMPARE(w.grid.CellAt(w.At(2, 1) + QPoint(0, 60)), QPoint(-1, -1));
}

void TableWindowTest::HeaderStaysOnTopWhileRowsScroll() {
    Window w;
    w.SetCount(QStringLiteral("512"));
    QCOMPARE(w.grid.RowCount(), 513);
    QTRY_VERIFY(w.grid.verticalScrollBar()->isVisible());
    w.Click(2, 1);
    w.grid.setFocus(Qt::MouseFocusReason);
    w.Key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.grid.Row(), 512);
    QCOMPARE(w.state.Selection.SelectedRow, 512);
    QVERIFY(w.grid.TopRow() > 400);
    QVERIFY(!w.grid.CellRect(2, 512).isEmpty());
    QVERIFY(w.grid.CellRect(2, 1).isEmpty());
    // The header row keeps its place, right above the first row shown.
    QCOMPARE(w.grid.CellRect(2, 0).bottom() + 2, w.grid.CellRect(2, w.grid.TopRow()).top());
    QCOMPARE(w.grid.CellAt(w.grid.CellRect(1, 0).center()), QPoint(1, 0));
    // A click on the header or the number column selects nothing.
    QSignalSpy selects(&w.grid, &StringGrid::SelectCellReport);
    w.Click(3, 0);
    w.Click(0, 500);
    QCOMPARE(selects.count(), 0);
    QCOMPARE(w.grid.Col(), 2);
    // Page keys move the current cell and the page together.
    w.Key(Qt::Key_PageUp);
    QCOMPARE(w.grid.Row(), 512 - w.grid.VisibleRowCount());
    QCOMPARE(selects.count(), 1);
    w.Key(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w.grid.Row(), 1);
    QCOMPARE(w.grid.TopRow(), 1);
}

void TableWindowTest::FixedCellsLookFixed() {
    Window w;
    w.Click(3, 1); // the current cell is now (3, 1)
    // The whole grid: the header row lies above the viewport of the rows.
    const QImage image = w.grid.grab().toImage();
    const QColor fixed = w.grid.palette().color(QPalette::Button);
    const QColor base = w.grid.palette().color(QPalette::Base);
    auto inner = [&](int col, int row) {
        const QRect rect = w.grid.CellRect(col, row);
        const QPoint at =
            w.grid.viewport()->mapTo(&w.grid, QPoint(rect.right() - 3, rect.top() + 3));
        return image.pixelColor(at);
    };
    QCOMPARE(inner(1, 0), fixed);
    QCOMPARE(inner(0, 1), fixed);
    QCOMPARE(inner(2, 1), base);
    QVERIFY(inner(3, 1) != base); // the current cell stands out
}

void TableWindowTest::DoubleClickOnTypeCellSelectsThenCycles() {
    Window w;
    w.DoubleClick(1, 1);
    QCOMPARE(w.state.Selection.SelectedCol, 1);
    QCOMPARE(w.state.Selection.SelectedRow, 1);
    QCOMPARE(int(w.state.Table.RowTypes()[1]), 1);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("Блок усиления"));
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("1"));
    QVERIFY(!w.grid.EditingOption());
    QVERIFY(!w.grid.EditorMode());
}

void TableWindowTest::ThreeCyclingsFromCodeZero() {
    Window w;
    w.SetCount(QStringLiteral("3"));
    w.state.Table.Image()[LineCodeOffset(2)] = 4;
    w.Click(1, 2);
    const QList<std::pair<QString, QString>> steps = {
        {"Блок усиления", "5"}, {"Цифр. АУ", ""}, {"Блок связи", "5"}};
    for (const auto& [type, line] : steps) {
        w.Key(Qt::Key_Space);
        QCOMPARE(w.Text(kTypeColumn, 2), type);
        QCOMPARE(w.Text(kLineColumn, 2), line);
    }
    QCOMPARE(int(w.state.Table.RowTypes()[2]), 0);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("--"));
    QVERIFY(!w.grid.EditorMode());
}

void TableWindowTest::CodeAboveTwoStepsToZero() {
    Window w;
    // As a decoded image may bring it.
    w.state.Table.RowTypes()[1] = 7;
    w.form.Document().Cells().SetText(kTypeColumn, 1, TypeCellText(7));
    w.state.Table.Image()[LineCodeOffset(1)] = 11;
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("Код 7"));
    w.DoubleClick(1, 1);
    QCOMPARE(int(w.state.Table.RowTypes()[1]), 0);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("Блок связи"));
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("12"));
}

void TableWindowTest::CyclingAfterReset() {
    Window w;
    w.state.Table.RowTypes()[1] = 2;
    w.state.Table.Image()[LineCodeOffset(1)] = 6;
    w.Click(1, 1);
    w.Key(Qt::Key_Space); // 2 -> 0
    w.Key(Qt::Key_Space); // 0 -> 1
    w.Key(Qt::Key_Space); // 1 -> 2
    QCOMPARE(w.Text(kLineColumn, 1), QString());
    w.form.ResetTable();
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("--"));
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("1"));
    QCOMPARE(int(w.state.Table.RowTypes()[1]), 2);
    QCOMPARE(w.state.Selection.SelectedCol, 1); // the reset moved nothing
    w.Key(Qt::Key_Space);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("Блок связи"));
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("7"));
}

void TableWindowTest::TypedLineReplacedByCycling() {
    Window w;
    w.state.Table.Image()[LineCodeOffset(1)] = 2;
    w.Click(3, 1);
    QVERIFY(w.grid.EditingOption());
    w.Type(QStringLiteral("42"));
    w.Key(Qt::Key_Return);
    QVERIFY(!w.grid.EditorMode());
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("42"));
    w.Click(1, 1);
    QVERIFY(!w.grid.EditingOption());
    w.Key(Qt::Key_Space);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("Блок усиления"));
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("3"));
}

void TableWindowTest::DoubleClickAnywhereCyclesSelectedRow_data() {
    QTest::addColumn<QPoint>("cell"); // {-1, -1}: the empty area below the rows
    QTest::newRow("header row") << QPoint(2, 0);
    QTest::newRow("number column") << QPoint(0, 1);
    QTest::newRow("below the last row") << QPoint(-1, -1);
}

void TableWindowTest::DoubleClickAnywhereCyclesSelectedRow() {
    QFETCH(QPoint, cell);
    Window w;
    w.Click(1, 1);
    QSignalSpy doubles(&w.grid, &StringGrid::DblClickReport);
    const QPoint pos = cell.x() < 0 ? w.At(2, 1) + QPoint(0, 100) : w.At(cell.x(), cell.y());
    Window::DoubleClickOn(w.grid.viewport(), pos);
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("Блок усиления"));
    QCOMPARE(w.grid.Col(), 1);
    QCOMPARE(w.grid.Row(), 1);
}

void TableWindowTest::HeldSpaceCyclesForEveryRepeat() {
    Window w;
    w.Click(1, 1);
    for (int i = 0; i < 4; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                        i > 0);
        QApplication::sendEvent(Window::Focus(), &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(Window::Focus(), &release);
    QCOMPARE(int(w.state.Table.RowTypes()[1]), 1); // four steps from 0: 1, 2, 0, 1
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("Блок усиления"));
}

void TableWindowTest::SpaceOnEditableColumnsOpensEditor_data() {
    QTest::addColumn<int>("col");
    QTest::newRow("address") << 2;
    QTest::newRow("line") << 3;
    QTest::newRow("name") << 4;
}

void TableWindowTest::SpaceOnEditableColumnsOpensEditor() {
    QFETCH(int, col);
    Window w;
    w.Click(col, 1);
    QSignalSpy keys(&w.grid, &StringGrid::KeyPressReport);
    w.Key(Qt::Key_Space);
    QVERIFY(w.grid.EditorMode());
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral(" "));
    QCOMPARE(w.Text(col, 1), QStringLiteral(" "));
    w.Key(Qt::Key_Space); // into the open editor
    QCOMPARE(w.Text(col, 1), QStringLiteral("  "));
    QCOMPARE(keys.count(), 2);
    QCOMPARE(int(w.state.Table.RowTypes()[1]), 0);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("--"));
}

void TableWindowTest::ClickOnCurrentCell() {
    Window w;
    QSignalSpy selects(&w.grid, &StringGrid::SelectCellReport);
    // The initial current cell is reported once clicked, and again on every click while
    // editing is off.
    w.Click(1, 1);
    w.Click(1, 1);
    QCOMPARE(selects.count(), 2);
    QCOMPARE(selects.at(1).at(0).toInt(), 1);
    QCOMPARE(selects.at(1).at(1).toInt(), 1);
    // While editing is on, a click on the current cell opens the editor instead.
    w.Click(4, 1);
    QCOMPARE(selects.count(), 3);
    QVERIFY(!w.grid.EditorMode());
    w.Click(4, 1);
    QCOMPARE(selects.count(), 3);
    QVERIFY(w.grid.EditorMode());
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral(" "));
    QCOMPARE(Window::Focus(), w.grid.Editor());
}

void TableWindowTest::KeysAndWheelReportBeforeMoving() {
    Window w;
    w.SetCount(QStringLiteral("40"));
    w.Click(2, 3);
    QList<QPoint> seen; // the current cell at the time of each report
    QList<QPoint> offered;
    connect(&w.grid, &StringGrid::SelectCellReport, this, [&](int col, int row, bool*) {
        seen << QPoint(w.grid.Col(), w.grid.Row());
        offered << QPoint(col, row);
    });
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Down);
    w.Key(Qt::Key_Left);
    w.Key(Qt::Key_Up);
    w.Key(Qt::Key_Left); // to the type column
    w.Key(Qt::Key_Left); // the number column is never current: no move
    QWheelEvent down(QPointF(50, 50), w.grid.viewport()->mapToGlobal(QPointF(50, 50)), {},
                     {0, -240}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.grid.viewport(), &down);
    const QList<QPoint> expectedOffers = {{3, 3}, {3, 4}, {2, 4}, {2, 3}, {1, 3}, {1, 4}, {1, 5}};
    const QList<QPoint> expectedSeen = {{2, 3}, {3, 3}, {3, 4}, {2, 4}, {2, 3}, {1, 3}, {1, 4}};
    QCOMPARE(offered, expectedOffers);
    QCOMPARE(seen, expectedSeen);
    QCOMPARE(w.state.Selection.SelectedRow, 5);
    QCOMPARE(w.grid.Row(), 5);
    // A refused cell is not entered.
    connect(&w.grid, &StringGrid::SelectCellReport, this,
            [](int, int, bool* canSelect) { *canSelect = false; });
    w.Key(Qt::Key_Down);
    QCOMPARE(w.grid.Row(), 5);
}

void TableWindowTest::TypingReplacesCellText() {
    Window w;
    w.Click(2, 1);
    ReportLog log(w.grid);
    w.Type(QStringLiteral("25"));
    QVERIFY(w.grid.EditorMode());
    QCOMPARE(w.Text(kAddressColumn, 1), QStringLiteral("25"));
    w.Key(Qt::Key_Backspace);
    w.Key(Qt::Key_Return);
    QVERIFY(!w.grid.EditorMode());
    QCOMPARE(w.Text(kAddressColumn, 1), QStringLiteral("2"));
    QCOMPARE(log.entries, QStringList({"edit 2,1 2", "edit 2,1 25", "edit 2,1 2", "edit 2,1 2"}));
    // Enter and F2 open the editor with the text kept, all selected.
    w.Key(Qt::Key_F2);
    QVERIFY(w.grid.EditorMode());
    QCOMPARE(w.grid.Editor()->selectedText(), QStringLiteral("2"));
    w.Key(Qt::Key_Return);
    w.Key(Qt::Key_Return);
    QVERIFY(w.grid.EditorMode());
    QCOMPARE(w.grid.Editor()->selectedText(), QStringLiteral("2"));
    w.Key(Qt::Key_Backspace); // deleting is a change
    QCOMPARE(w.Text(kAddressColumn, 1), QString());
    QCOMPARE(log.entries.last(), QStringLiteral("edit 2,1 "));
}

void TableWindowTest::EditorClosesOnFocusLoss_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("tab") << "tab";
    QTest::newRow("shift tab") << "backtab";
    QTest::newRow("click on another control") << "click";
}

void TableWindowTest::EditorClosesOnFocusLoss() {
    QFETCH(QString, how);
    Window w;
    w.Click(4, 1);
    w.Type(QStringLiteral("Пост"));
    ReportLog log(w.grid);
    QSignalSpy keys(&w.grid, &StringGrid::KeyPressReport);
    if (how == QLatin1String("tab"))
        w.Key(Qt::Key_Tab);
    else if (how == QLatin1String("backtab"))
        w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
    else
        QTest::mouseClick(w.form.Edit1, Qt::LeftButton);
    QWidget* focus = Window::Focus();
    QVERIFY(focus && focus != &w.grid && !w.grid.isAncestorOf(focus));
    QVERIFY(!w.grid.EditorMode());
    // No editor is left on screen.
    QVERIFY(!w.grid.Editor());
    for (const QLineEdit* editor : w.grid.viewport()->findChildren<QLineEdit*>())
        QVERIFY(!editor->isVisible());
    QCOMPARE(log.entries, QStringList({"edit 4,1 Пост"}));
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Пост"));
    QCOMPARE(keys.count(), 0); // Tab types nothing
}

void TableWindowTest::DragMarksRangeFromPressedCell() {
    Window w;
    w.SetCount(QStringLiteral("10"));
    QSignalSpy selects(&w.grid, &StringGrid::SelectCellReport);
    // Editing on (an address cell is pressed): the drag marks a range all the same, and the
    // cell pressed stays current.
    QTest::mousePress(w.grid.viewport(), Qt::LeftButton, {}, w.At(2, 2));
    QTest::mouseMove(w.grid.viewport(), w.At(3, 4));
    QTest::mouseMove(w.grid.viewport(), w.At(0, 6)); // the number column is never marked
    QTest::mouseRelease(w.grid.viewport(), Qt::LeftButton, {}, w.At(0, 6));
    QCOMPARE(selects.count(), 1);
    QCOMPARE(QPoint(w.grid.Col(), w.grid.Row()), QPoint(2, 2));
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(2, 2), QPoint(3, 4)));
    QCOMPARE(w.state.Selection.SelectedRow, 2);
    QVERIFY(!w.grid.EditorMode());
    // A click still selects, typing still edits.
    w.Click(4, 5);
    QCOMPARE(w.grid.MarkedRange(), QRect(4, 5, 1, 1));
    w.Type(QStringLiteral("Пост"));
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Text(kNameColumn, 5), QStringLiteral("Пост"));
}

// A count that takes the marked range's far corner away leaves the current cell marked alone; one
// that keeps it keeps the range.
void TableWindowTest::MarkedRangeFollowsShrinkingCount() {
    Window w;
    w.SetCount(QStringLiteral("10"));
    w.Click(2, 3);
    QTest::mouseClick(w.grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, w.At(3, 8));
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(2, 3), QPoint(3, 8)));
    w.form.Document().SetAddressCountValue(9);
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(2, 3), QPoint(3, 8)));
    w.form.Document().SetAddressCountValue(6);
    QCOMPARE(w.grid.MarkedRange(), QRect(2, 3, 1, 1));
    QCOMPARE(QPoint(w.grid.Col(), w.grid.Row()), QPoint(2, 3));
    // Shift and a key carry the far corner from the current cell again.
    w.Key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(2, 3), QPoint(2, 4)));
}

// A move asked of the view itself, as any of the toolkit's code may ask it, is the grid's move
// like a click's: offered first; allowed, the window's record and the editing option follow and
// an open edit ends with its text kept; refused, the current cell and the range stay.
void TableWindowTest::MovesThroughTheViewAreOffered() {
    Window w;
    w.SetCount(QStringLiteral("5"));
    w.Click(4, 2);
    w.Type(QStringLiteral("Пост"));
    QVERIFY(w.grid.EditorMode());
    ReportLog log(w.grid);
    w.grid.setCurrentIndex(w.form.Document().Cells().index(4, kAddressColumn));
    QCOMPARE(log.entries, QStringList({"select 2,4", QStringLiteral("edit 4,2 Пост")}));
    QCOMPARE(QPoint(w.grid.Col(), w.grid.Row()), QPoint(2, 4));
    QCOMPARE(w.state.Selection.SelectedCol, 2);
    QCOMPARE(w.state.Selection.SelectedRow, 4);
    QVERIFY(w.grid.EditingOption());
    QVERIFY(!w.grid.EditorMode());
    QCOMPARE(w.Text(kNameColumn, 2), QStringLiteral("Пост"));
    QCOMPARE(w.grid.MarkedRange(), QRect(2, 4, 1, 1));
    // Into the type column: the window's rule switches editing off.
    w.grid.setCurrentIndex(w.form.Document().Cells().index(3, kTypeColumn));
    QCOMPARE(QPoint(w.grid.Col(), w.grid.Row()), QPoint(1, 3));
    QVERIFY(!w.grid.EditingOption());

    connect(&w.grid, &StringGrid::SelectCellReport, this,
            [](int, int, bool* canSelect) { *canSelect = false; });
    w.grid.setCurrentIndex(w.form.Document().Cells().index(5, kAddressColumn));
    QCOMPARE(log.entries.last(), QStringLiteral("select 2,5"));
    QCOMPARE(w.grid.currentIndex(), w.form.Document().Cells().index(3, kTypeColumn));
    QCOMPARE(w.grid.MarkedRange(), QRect(1, 3, 1, 1));
}

// Dragging and Shift mark a range in every column: the current cell stays, nothing is reported,
// and type cycling still acts on the selected row.
void TableWindowTest::RangeMarkedWithShiftAndDrag() {
    Window w;
    w.SetCount(QStringLiteral("10"));
    w.Click(1, 2);
    QSignalSpy selects(&w.grid, &StringGrid::SelectCellReport);
    QTest::mousePress(w.grid.viewport(), Qt::LeftButton, {}, w.At(1, 2));
    QTest::mouseMove(w.grid.viewport(), w.At(3, 4));
    QTest::mouseRelease(w.grid.viewport(), Qt::LeftButton, {}, w.At(3, 4));
    QCOMPARE(selects.count(), 1); // the press on the current cell, offered again
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(1, 2), QPoint(3, 4)));
    QCOMPARE(QPoint(w.grid.Col(), w.grid.Row()), QPoint(1, 2));
    QVERIFY(!w.grid.EditingOption());

    w.Key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(1, 2), QPoint(3, 5)));
    QTest::mouseClick(w.grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, w.At(2, 7));
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(1, 2), QPoint(2, 7)));
    QCOMPARE(selects.count(), 1);
    QCOMPARE(w.state.Selection.SelectedRow, 2);
    w.Type(QStringLiteral(" "));
    QCOMPARE(w.state.Table.RowTypes()[2], 1);
    QCOMPARE(w.Text(kTypeColumn, 2), TypeNames[1]);

    // A plain move ends the range.
    w.Key(Qt::Key_Down);
    QCOMPARE(selects.count(), 2);
    QCOMPARE(w.grid.MarkedRange(), QRect(1, 3, 1, 1));

    // While editing is on, Shift marks too, also out of an open editor, whose text is kept.
    w.Click(2, 3);
    w.Key(Qt::Key_Down, Qt::ShiftModifier);
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(QPoint(w.grid.Col(), w.grid.Row()), QPoint(2, 3));
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(2, 3), QPoint(3, 4)));
    w.Click(4, 6);
    w.Type(QStringLiteral("Зал"));
    QVERIFY(w.grid.EditorMode());
    w.Key(Qt::Key_Up, Qt::ShiftModifier);
    QVERIFY(!w.grid.EditorMode());
    QCOMPARE(w.Text(kNameColumn, 6), QStringLiteral("Зал"));
    QCOMPARE(w.grid.MarkedRange(), QRect(QPoint(4, 5), QPoint(4, 6)));
    QCOMPARE(w.state.Selection.SelectedRow, 6);
}

void TableWindowTest::SystemWriteUnderOpenEditor() {
    Window w;
    w.Click(2, 1);
    w.Key(Qt::Key_Return);
    QVERIFY(w.grid.EditorMode());
    QSignalSpy edits(&w.grid, &StringGrid::SetEditTextReport);
    w.form.Document().Cells().SetText(kAddressColumn, 1, QStringLiteral("200"));
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("200"));
    QCOMPARE(w.grid.Editor()->selectedText(), QStringLiteral("200"));
    QCOMPARE(edits.count(), 0); // not the operator's change
    w.form.Document().Cells().SetText(kAddressColumn, 2, QStringLiteral("9")); // another cell
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("200"));
}

void TableWindowTest::DoubleClickInsideEditor() {
    Window w;
    w.Click(1, 1); // a type cell selected ...
    w.Click(4, 1);
    w.Click(4, 1); // ... then a name cell edited
    QVERIFY(w.grid.EditorMode());
    QSignalSpy doubles(&w.grid, &StringGrid::DblClickReport);
    Window::DoubleClickOn(w.grid.Editor(), QPoint(5, 5));
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(w.Text(kTypeColumn, 1), QStringLiteral("--")); // the name column cycles nothing
}

// Its first click makes the cell current; the second only reports the double click, so no editor
// opens, whether the cell was current before or not.
void TableWindowTest::DoubleClickOnEditableCellOpensNoEditor() {
    Window w;
    QSignalSpy doubles(&w.grid, &StringGrid::DblClickReport);
    QSignalSpy selections(&w.grid, &StringGrid::SelectCellReport);
    w.DoubleClick(2, 1);
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(selections.count(), 1);
    QCOMPARE(w.state.Selection.SelectedCol, 2);
    QVERIFY(w.grid.EditingOption());
    QVERIFY(!w.grid.EditorMode());
    // A later click on the current cell opens the editor as usual.
    w.Click(2, 1);
    QVERIFY(w.grid.EditorMode());
}

void TableWindowTest::KeyPressReportedFromEditor() {
    Window w;
    w.Click(4, 1);
    QStringList keys;
    connect(&w.grid, &StringGrid::KeyPressReport, this, [&](QChar* key) {
        keys << QString(*key);
        if (*key == u'x')
            *key = QChar(); // swallowed
    });
    w.Type(QStringLiteral("abx"));
    QCOMPARE(keys, QStringList({"a", "b", "x"}));
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("ab"));
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("ab"));
}

void TableWindowTest::CountTwentyFiveTwentyKeepsTexts() {
    Window w;
    w.SetCount(QStringLiteral("20"));
    QCOMPARE(w.grid.RowCount(), 21);
    w.Click(4, 15);
    w.Type(QStringLiteral("Склад"));
    w.Key(Qt::Key_Return);
    w.SetCount(QStringLiteral("5"));
    QCOMPARE(w.grid.RowCount(), 6);
    QVERIFY(w.grid.CellRect(4, 15).isEmpty());
    QVERIFY(w.grid.CellRect(4, 6).isEmpty());
    w.SetCount(QStringLiteral("20"));
    QCOMPARE(w.grid.RowCount(), 21);
    QVERIFY(!w.grid.CellRect(4, 20).isEmpty());
    QCOMPARE(w.Text(kNameColumn, 15), QStringLiteral("Склад"));
    QCOMPARE(w.Text(kAddressColumn, 20), QStringLiteral("20"));
}

void TableWindowTest::CurrentCellFollowsShrinkingCount() {
    Window w;
    w.SetCount(QStringLiteral("20"));
    w.Click(3, 15);
    QSignalSpy selects(&w.grid, &StringGrid::SelectCellReport);
    // One step, as a decoding sets it.
    w.form.Document().SetAddressCountValue(10);
    QCOMPARE(w.spin.Text(), QStringLiteral("10"));
    QCOMPARE(w.grid.RowCount(), 11);
    QCOMPARE(selects.count(), 1);
    QCOMPARE(w.grid.Col(), 3);
    QCOMPARE(w.grid.Row(), 10);
    QCOMPARE(w.state.Selection.SelectedCol, 3);
    QCOMPARE(w.state.Selection.SelectedRow, 10);
    QVERIFY(w.grid.EditingOption());
    // The spin's Down key shrinks by one: the current cell follows again.
    w.spin.setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&w.spin, Qt::Key_Down);
    QCOMPARE(w.grid.Row(), 9);
    QCOMPARE(w.state.Selection.SelectedRow, 9);
    // A count of 0 shows the header alone: the last shown row is the header.
    w.TypeCount(QStringLiteral("0"));
    QCOMPARE(w.grid.RowCount(), 1);
    QCOMPARE(w.state.Selection.SelectedRow, 0);
    QCOMPARE(w.grid.Row(), 0);
    // A reset shows row 1 again and leaves the record where the shrinking put it.
    w.form.ResetTable();
    QCOMPARE(w.grid.RowCount(), 2);
    QCOMPARE(w.state.Selection.SelectedRow, 0);
}

void TableWindowTest::CountTexts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rowsWhileEditing");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("0") << "0" << 1 << "1" << 2;
    QTest::newRow("-5") << "-5" << 1 << "1" << 2;
    QTest::newRow("600") << "600" << 601 << "512" << 513;
    QTest::newRow("512") << "512" << 513 << "512" << 513;
    QTest::newRow("empty") << "" << 2 << "" << 2;
    QTest::newRow("sign alone") << "-" << 2 << "-" << 2;
    QTest::newRow("+7") << "+7" << 8 << "+7" << 8;
    QTest::newRow("decimal separator") << QStringLiteral("2") + QLocale().decimalPoint() + "5" << 2
                                       << QStringLiteral("2") + QLocale().decimalPoint() + "5" << 2;
}

void TableWindowTest::CountTexts() {
    QFETCH(QString, typed);
    QFETCH(int, rowsWhileEditing);
    QFETCH(QString, textAfter);
    QFETCH(int, rowsAfter);
    Window w;
    w.TypeCount(typed);
    QCOMPARE(w.spin.Text(), typed);
    QCOMPARE(w.grid.RowCount(), rowsWhileEditing);
    w.LeaveCount();
    QVERIFY(!w.spin.hasFocus());
    QCOMPARE(w.spin.Text(), textAfter);
    QCOMPARE(w.grid.RowCount(), rowsAfter);
}

void TableWindowTest::CountRefusesLettersWithBeep_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << int(Qt::Key_A) << "a";
    QTest::newRow("cyrillic letter") << int(Qt::Key_unknown) << "ж";
    QTest::newRow("space") << int(Qt::Key_Space) << " ";
    QTest::newRow("enter") << int(Qt::Key_Return) << "\r";
}

void TableWindowTest::CountRefusesLettersWithBeep() {
    QFETCH(int, key);
    QFETCH(QString, text);
    Window w;
    w.SetCount(QStringLiteral("12"));
    w.spin.setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&w.spin, Qt::Key_End);
    QSignalSpy refused(&w.spin, &SpinEdit::KeyRefused);
    QSignalSpy changes(&w.spin, &SpinEdit::ChangeReport);
    QTest::sendKeyEvent(QTest::KeyAction::Click, &w.spin, Qt::Key(key), text, Qt::NoModifier);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(w.spin.Text(), QStringLiteral("12"));
    // Digits, signs, backspace go in.
    QTest::keyClicks(&w.spin, QStringLiteral("3"));
    QTest::keyClick(&w.spin, Qt::Key_Backspace);
    QTest::keyClick(&w.spin, Qt::Key_Home);
    QTest::keyClicks(&w.spin, QStringLiteral("+"));
    QCOMPARE(w.spin.Text(), QStringLiteral("+12"));
    QCOMPARE(refused.count(), 1);
}

void TableWindowTest::CountPastedLettersReadAsOne() {
    Window w;
    w.SetCount(QStringLiteral("30"));
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    w.spin.setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&w.spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&w.spin, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.spin.Text(), QStringLiteral("abc"));
    QCOMPARE(w.spin.Value(), 1);
    QCOMPARE(w.grid.RowCount(), 2);
    w.LeaveCount();
    QCOMPARE(w.spin.Text(), QStringLiteral("abc"));
}

void TableWindowTest::CountChangeReports() {
    Window w;
    QSignalSpy changes(&w.spin, &SpinEdit::ChangeReport);
    w.form.Document().SetAddressCountValue(1); // the text it shows
    QCOMPARE(changes.count(), 0);
    w.form.Document().SetAddressCountValue(1000);
    QCOMPARE(w.spin.Text(), QStringLiteral("512"));
    QCOMPARE(changes.count(), 1);
    w.form.Document().SetAddressCountValue(-3);
    QCOMPARE(w.spin.Text(), QStringLiteral("1"));
    QCOMPARE(changes.count(), 2);
    w.TypeCount(QStringLiteral("45"));
    QCOMPARE(changes.count(), 4); // "4", "45"
    QCOMPARE(w.grid.RowCount(), 46);
}

void TableWindowTest::CountSpinButtons() {
    Window w;
    w.SetCount(QStringLiteral("7"));
    const QPoint up(w.spin.width() - 6, 6);
    const QPoint down(w.spin.width() - 6, w.spin.height() - 6);
    QTest::mouseClick(&w.spin, Qt::LeftButton, {}, up);
    QCOMPARE(w.spin.Text(), QStringLiteral("8"));
    QCOMPARE(w.grid.RowCount(), 9);
    QTest::mouseClick(&w.spin, Qt::LeftButton, {}, down);
    QTest::mouseClick(&w.spin, Qt::LeftButton, {}, down);
    QCOMPARE(w.spin.Text(), QStringLiteral("6"));
    // A held Ctrl steps by one all the same.
    QTest::mouseClick(&w.spin, Qt::LeftButton, Qt::ControlModifier, up);
    QCOMPARE(w.spin.Text(), QStringLiteral("7"));
    // From a text that spells no number: the value read is 1.
    w.TypeCount(QStringLiteral("-"));
    QTest::mouseClick(&w.spin, Qt::LeftButton, {}, up);
    QCOMPARE(w.spin.Text(), QStringLiteral("2"));
}

void TableWindowTest::CountUpDownKeys_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");
    QTest::newRow("up") << "7" << int(Qt::Key_Up) << "8";
    QTest::newRow("down") << "7" << int(Qt::Key_Down) << "6";
    QTest::newRow("up from 600") << "600" << int(Qt::Key_Up) << "512";
    QTest::newRow("down from 600") << "600" << int(Qt::Key_Down) << "512";
    QTest::newRow("up at 512") << "512" << int(Qt::Key_Up) << "512";
    QTest::newRow("down at 1") << "1" << int(Qt::Key_Down) << "1";
    QTest::newRow("down from 0") << "0" << int(Qt::Key_Down) << "1";
    QTest::newRow("up from letters") << "" << int(Qt::Key_Up) << "2";
    QTest::newRow("up from largest integer") << "2147483647" << int(Qt::Key_Up) << "512";
    // A held Ctrl steps by 1 all the same.
    QTest::newRow("ctrl up") << "7" << (Qt::ControlModifier | Qt::Key_Up).toCombined() << "8";
    QTest::newRow("ctrl down") << "7" << (Qt::ControlModifier | Qt::Key_Down).toCombined() << "6";
}

void TableWindowTest::CountUpDownKeys() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, result);
    Window w;
    w.TypeCount(typed);
    const auto combination = QKeyCombination::fromCombined(key);
    QTest::keyClick(&w.spin, combination.key(), combination.keyboardModifiers());
    QCOMPARE(w.spin.Text(), result);
    QCOMPARE(w.grid.RowCount(), result.toInt() + 1);
}

void TableWindowTest::HugeCountNeitherHangsNorCrashes() {
    Window w;
    QElapsedTimer timer;
    timer.start();
    w.TypeCount(QStringLiteral("99999999"));
    QCOMPARE(w.spin.Value(), 99999999);
    QCOMPARE(w.grid.RowCount(), StringGrid::kMaxShownRows);
    w.grid.viewport()->repaint();
    // Scroll to the very end: rows beyond 512 are shown empty and never become current.
    w.grid.verticalScrollBar()->setValue(w.grid.verticalScrollBar()->maximum());
    w.grid.viewport()->repaint();
    const int lastShown = w.grid.TopRow();
    QVERIFY(lastShown > 512);
    QCOMPARE(w.Text(kAddressColumn, lastShown), QString());
    // The wheel (which leaves the keyboard in the field) stops the current cell at row 512.
    QWheelEvent down(QPointF(50, 50), w.grid.viewport()->mapToGlobal(QPointF(50, 50)), {},
                     {0, -120 * 600}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.grid.viewport(), &down);
    QVERIFY(w.spin.hasFocus());
    QCOMPARE(w.grid.Row(), 512);
    QCOMPARE(w.state.Selection.SelectedRow, 512);
    w.LeaveCount();
    QCOMPARE(w.spin.Text(), QStringLiteral("512"));
    QCOMPARE(w.grid.RowCount(), 513);
    w.grid.viewport()->repaint();
    QVERIFY2(timer.elapsed() < 20000, "a huge count must not stall the window");
}

void TableWindowTest::NameTakesTenTypedCharacters() {
    Window w;
    QSignalSpy refused(&w.grid, &StringGrid::EditInputRefused);
    w.Click(4, 1);
    w.Type(QStringLiteral("ABCDEFGHIJKLM")); // 13 characters
    // The first ten stay; each further one is refused with the beep.
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("ABCDEFGHIJ"));
    QVERIFY(!w.grid.Editor()->hasSelectedText());
    QCOMPARE(w.grid.Editor()->cursorPosition(), 10);
    QCOMPARE(refused.count(), 3);
    // A deletion makes room for one more; a marked part is replaced within the limit.
    w.Key(Qt::Key_Backspace);
    w.Type(QStringLiteral("Я"));
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("ABCDEFGHIЯ"));
    w.Key(Qt::Key_Home);
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    w.Key(Qt::Key_Right, Qt::ShiftModifier);
    w.Type(QStringLiteral("123"));
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("12CDEFGHIЯ"));
    QCOMPARE(w.grid.Editor()->cursorPosition(), 2);
    QCOMPARE(refused.count(), 4);
    // The address and line columns take any length.
    w.Key(Qt::Key_Return);
    w.Click(2, 1);
    w.Type(QStringLiteral("0123456789ABC"));
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Text(kAddressColumn, 1), QStringLiteral("0123456789ABC"));
    QCOMPARE(refused.count(), 4);
}

void TableWindowTest::NameKeepsTheStartOfAPaste() {
    Window w;
    QSignalSpy refused(&w.grid, &StringGrid::EditInputRefused);
    w.Click(4, 1);
    w.Key(Qt::Key_Return);
    QApplication::clipboard()->setText(QStringLiteral("Пульт охраны 1"));
    w.Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("Пульт охра"));
    QCOMPARE(w.grid.Editor()->text(), QStringLiteral("Пульт охра"));
    QCOMPARE(refused.count(), 1);
    // Into a name with room: what fits.
    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Type(QStringLiteral("Пост"));
    w.Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 1), QStringLiteral("ПостПульт "));
    // Cutting is a change too.
    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(w.Text(kNameColumn, 1), QString());
    // The address column keeps a long paste whole.
    w.Key(Qt::Key_Return);
    w.Click(2, 1);
    w.Key(Qt::Key_Return);
    QApplication::clipboard()->setText(QStringLiteral("Пульт охраны 1"));
    w.Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Text(kAddressColumn, 1), QStringLiteral("Пульт охраны 1"));
}

void TableWindowTest::RightArrowOutOfLineEditor() {
    Window w;
    const QString longName = QStringLiteral("Центральный пост");
    w.form.Document().Cells().SetText(kNameColumn, 1, longName);
    w.Click(3, 1);
    w.Key(Qt::Key_Return);
    w.Key(Qt::Key_End);
    w.Type(QStringLiteral("2"));
    w.Key(Qt::Key_Left);
    w.Key(Qt::Key_Right); // back at the end: still inside the text
    QVERIFY(w.grid.EditorMode());
    QCOMPARE(w.grid.Col(), 3);
    ReportLog log(w.grid);
    w.Key(Qt::Key_Right); // at the end: out to the name cell
    QCOMPARE(log.entries, QStringList({"select 4,1", "edit 3,1 12"}));
    QCOMPARE(w.grid.Col(), 4);
    QCOMPARE(w.state.Selection.SelectedCol, 4);
    QVERIFY(!w.grid.EditorMode());
    QCOMPARE(w.Text(kNameColumn, 1), longName);
    QCOMPARE(w.Text(kLineColumn, 1), QStringLiteral("12"));
}

// A name longer than the editor takes (put there by the program, not typed) is shown and kept
// whole until the operator changes it, and takes no further character. A name of exactly ten, as
// a decoding writes, takes no more characters either.
void TableWindowTest::LongNameStaysUntilTheOperatorShortensIt() {
    Window w;
    w.SetCount(QStringLiteral("3"));
    const QString first = QStringLiteral("Первый длинный");
    const QString second = QStringLiteral("Второй длинный");
    const QString ten = QStringLiteral("Десятьбукв");
    w.form.Document().Cells().SetText(kNameColumn, 1, first);
    w.form.Document().Cells().SetText(kNameColumn, 2, second);
    w.form.Document().Cells().SetText(kNameColumn, 3, ten);
    QSignalSpy refused(&w.grid, &StringGrid::EditInputRefused);
    w.Click(4, 1);
    w.Key(Qt::Key_F2);
    QCOMPARE(w.grid.Editor()->text(), first);
    ReportLog log(w.grid);
    w.Key(Qt::Key_Down);
    QCOMPARE(log.entries, QStringList({"select 4,2", QStringLiteral("edit 4,1 ") + first}));
    QCOMPARE(w.grid.Row(), 2);
    QCOMPARE(w.Text(kNameColumn, 1), first);
    QCOMPARE(w.Text(kNameColumn, 2), second);

    w.Key(Qt::Key_Return);
    w.Key(Qt::Key_End);
    w.Type(QStringLiteral("Я"));
    QCOMPARE(w.Text(kNameColumn, 2), second);
    QCOMPARE(refused.count(), 1);
    w.Key(Qt::Key_Backspace);
    QCOMPARE(w.Text(kNameColumn, 2), second.chopped(1));

    w.Key(Qt::Key_Down);
    w.Key(Qt::Key_F2);
    w.Key(Qt::Key_End);
    w.Type(QStringLiteral("Я"));
    QCOMPARE(w.Text(kNameColumn, 3), ten);
    QCOMPARE(refused.count(), 2);
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Text(kNameColumn, 3), ten);
}

void TableWindowTest::WritesReachGridThatOutlivesAnother() {
    // A window replaced by a new one: the old grid goes after the new one showed the table.
    CellStore store;
    AddressTableModel cells(store);
    auto old = std::make_unique<StringGrid>(cells);
    StringGrid grid(cells);
    old.reset();
    grid.resize(386, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.SetRowCount(3);
    grid.SetEditingOption(true);
    grid.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&grid, Qt::Key_F2);
    QVERIFY(grid.EditorMode());
    cells.SetText(1, 1, QStringLiteral("новый"));
    QCOMPARE(grid.Editor()->text(), QStringLiteral("новый"));
}

// The cell delegate edits in any view of the table model: its editor opens on the cell's text
// all selected, every change typed is in the model at once (a name keeps out what it cannot hold
// and stops at ten), and another writer's write of the cell reaches the open editor.
void TableWindowTest::DelegateEditsInAPlainView() {
    CellStore store;
    AddressTableModel cells(store);
    cells.SetText(kNameColumn, 1, QStringLiteral("Пост"));
    QObject noRules; // the editor's keys and focus as the line edit takes them
    CellDelegate delegate(&noRules, nullptr);
    QTableView view;
    view.setModel(&cells);
    view.setItemDelegate(&delegate);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QModelIndex name = cells.index(1, kNameColumn);
    view.setCurrentIndex(name);
    view.edit(name);
    CellEditor* editor = delegate.OpenEditor();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("Пост"));
    QStringList stored;
    for (const QChar ch : QStringLiteral("Зал Ω12345678")) {
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
        stored << store.Text(kNameColumn, 1);
    }
    QCOMPARE(stored.first(), QStringLiteral("З"));
    QCOMPARE(stored.at(5), QStringLiteral("Зал 1")); // the Ω before it refused
    QCOMPARE(stored.last(), QStringLiteral("Зал 123456"));
    QCOMPARE(editor->text(), QStringLiteral("Зал 123456"));

    cells.SetText(kNameColumn, 1, QStringLiteral("Склад"));
    QCOMPARE(editor->text(), QStringLiteral("Склад"));
    QCOMPARE(editor->selectedText(), QStringLiteral("Склад"));
}

// Assistive technology reads the table: the cells' texts as the operator types them, and the
// header's names as the columns' descriptions.
void TableWindowTest::CellsReadThroughAccessibility() {
    Window w;
    w.SetCount(QStringLiteral("3"));
    w.Click(4, 2);
    w.Type(QStringLiteral("Склад"));
    w.Key(Qt::Key_Return);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&w.grid);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->columnCount(), kTableColumns);
    QAccessibleInterface* name = cells->cellAt(2, kNameColumn);
    QVERIFY(name);
    QCOMPARE(name->text(QAccessible::Name), QStringLiteral("Склад"));
    QAccessibleInterface* address = cells->cellAt(3, kAddressColumn);
    QVERIFY(address);
    QCOMPARE(address->text(QAccessible::Name), QStringLiteral("3"));
    QCOMPARE(cells->columnDescription(kAddressColumn), QStringLiteral("Адрес"));
}

QTEST_MAIN(TableWindowTest)
#include "test_table_window.moc"
