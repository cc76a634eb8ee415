// The find bar of the real window: Ctrl+F, typing, Enter and Escape as real key events under the
// offscreen platform; the current cell moves as the grid's own moves do.
#include "app/FindBar.h"
#include "app/StringGrid.h"
#include "model/AddressTableModel.h"
#include "model/CellStore.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zumir;
using zumir::test::FormFixture;

namespace {

// The window, active, with six rows: addresses and names a read could have left.
struct Window {
    FormFixture fixture;
    TForm1& form;
    StringGrid& grid;
    FindBar* bar = nullptr;

    Window() : form(*fixture.form), grid(*fixture.form->StringGrid1) {
        test::ActivateWindow(form);
        form.Document().SetAddressCountValue(6);
        const char16_t* names[] = {u"Склад 1", u"Вход", u"КПП 5", u"СКЛАД-2", u"Proxy", u"склад"};
        const char16_t* addresses[] = {u"5", u"17", u"12", u"105", u"5", u"40"};
        for (int row = 1; row <= 6; ++row) {
            form.Document().Cells().SetText(kAddressColumn, row,
                                            QString::fromUtf16(addresses[row - 1]));
            form.Document().Cells().SetText(kNameColumn, row, QString::fromUtf16(names[row - 1]));
        }
        // Row 7 is hidden by the count.
        form.Document().Cells().SetText(kNameColumn, 7, QStringLiteral("Склад скрытый"));
        bar = form.findChild<FindBar*>(QStringLiteral("FindBar1"));
    }

    static QWidget* Focus() { return QApplication::focusWidget(); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Focus(), key, modifiers);
    }
    static void Type(const QString& text) { test::TypeText(text); }
    void ClickCell(int col, int row) { test::ClickCell(form, col, row); }
    QPoint Current() const { return {grid.Col(), grid.Row()}; }
    QString Status() const { return bar->findChild<QLabel*>(QStringLiteral("FindStatus"))->text(); }
};

} // namespace

class FindBarTest : public QObject {
    Q_OBJECT

private slots:
    void ctrlFOpensTheBarUnderTheTable();
    void findsAndGoesOn_data();
    void findsAndGoesOn();
    void notFoundSaysSoAndStays();
    void foundCellIsOfferedAndEditable();
    void escapeHidesTheBar();
    void closeButtonHidesTheBar();
};

void FindBarTest::ctrlFOpensTheBarUnderTheTable() {
    Window w;
    QVERIFY(w.bar);
    QVERIFY(!w.bar->isVisible());
    QCOMPARE(w.form.FindAction->text(), QStringLiteral("Найти…"));
    QCOMPARE(w.form.FindAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    const QRect table = w.grid.geometry();
    w.ClickCell(kAddressColumn, 1);
    w.Key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(w.bar->isVisible());
    QCOMPARE(w.Focus(), w.bar->TextField());
    // The bar takes the bottom of the table's place; together they fill it, nothing overlaps.
    QCOMPARE(w.grid.geometry().top(), table.top());
    QCOMPARE(w.bar->geometry().bottom(), table.bottom());
    QCOMPARE(w.grid.geometry().bottom() + 1, w.bar->geometry().top());
    QCOMPARE(w.bar->geometry().left(), table.left());
    QCOMPARE(w.bar->width(), table.width());
    QVERIFY(w.bar->height() >= w.bar->TextField()->sizeHint().height());
    // A second Ctrl+F from the table gives the bar the keyboard again, its text all selected.
    w.Type(QStringLiteral("вход"));
    w.ClickCell(kNameColumn, 3);
    QCOMPARE(w.Focus(), &w.grid);
    w.Key(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(w.Focus(), w.bar->TextField());
    QCOMPARE(w.bar->TextField()->selectedText(), QStringLiteral("вход"));
    QCOMPARE(w.grid.geometry().bottom() + 1, w.bar->geometry().top());
}

void FindBarTest::findsAndGoesOn_data() {
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QPoint>>("visits"); // the current cell after each Enter
    QTest::newRow("name, lower case finds upper")
        << QPoint(kAddressColumn, 1) << "склад" << QList<QPoint>{{4, 1}, {4, 4}, {4, 6}, {4, 1}};
    QTest::newRow("name, upper case finds lower")
        << QPoint(kTypeColumn, 2) << "СКЛАД" << QList<QPoint>{{4, 4}, {4, 6}, {4, 1}};
    QTest::newRow("name, Latin part")
        << QPoint(kAddressColumn, 1) << "rox" << QList<QPoint>{{4, 5}, {4, 5}};
    QTest::newRow("address, then names holding it")
        << QPoint(kAddressColumn, 1) << "5" << QList<QPoint>{{4, 3}, {2, 5}, {2, 1}, {4, 3}};
    QTest::newRow("address alone")
        << QPoint(kNameColumn, 6) << "17" << QList<QPoint>{{2, 2}, {2, 2}};
}

void FindBarTest::findsAndGoesOn() {
    QFETCH(QPoint, start);
    QFETCH(QString, text);
    QFETCH(QList<QPoint>, visits);
    Window w;
    w.ClickCell(start.x(), start.y());
    QCOMPARE(w.Current(), start);
    w.Key(Qt::Key_F, Qt::ControlModifier);
    w.Type(text);
    QCOMPARE(w.Status(), QString());
    for (const QPoint& expected : visits) {
        w.Key(Qt::Key_Return);
        QCOMPARE(w.Current(), expected);
        // The bar keeps the keyboard, so Enter goes on to the next.
        QCOMPARE(w.Focus(), w.bar->TextField());
        QCOMPARE(w.Status(), QString());
        QVERIFY(!w.grid.CellRect(expected.x(), expected.y()).isEmpty());
    }
}

void FindBarTest::notFoundSaysSoAndStays() {
    Window w;
    w.ClickCell(kTypeColumn, 2);
    w.Key(Qt::Key_F, Qt::ControlModifier);
    // A name only a hidden row holds is not found, and the bar says so as it is typed.
    w.Type(QStringLiteral("скрыт"));
    QCOMPARE(w.Status(), FindBar::kNotFoundText);
    QCOMPARE(FindBar::kNotFoundText, QStringLiteral("Не найдено"));
    w.Key(Qt::Key_Enter);
    QCOMPARE(w.Current(), QPoint(kTypeColumn, 2));
    QCOMPARE(w.Status(), FindBar::kNotFoundText);
    // Shown, the row is found.
    w.form.Document().SetAddressCountValue(7);
    w.Key(Qt::Key_Return);
    QCOMPARE(w.Current(), QPoint(kNameColumn, 7));
    QCOMPARE(w.Status(), QString());
    // Taking the text back to something found clears the message as it is typed.
    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Type(QStringLiteral("ПРОКСИ"));
    QCOMPARE(w.Status(), FindBar::kNotFoundText);
    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Type(QStringLiteral("pro"));
    QCOMPARE(w.Status(), QString());
}

void FindBarTest::foundCellIsOfferedAndEditable() {
    Window w;
    QList<QPoint> offered;
    connect(&w.grid, &StringGrid::SelectCellReport, &w.grid,
            [&](int col, int row, bool*) { offered << QPoint(col, row); });
    w.ClickCell(kTypeColumn, 1);
    offered.clear();
    QVERIFY(!w.grid.EditingOption());
    w.Key(Qt::Key_F, Qt::ControlModifier);
    w.Type(QStringLiteral("вход"));
    w.Key(Qt::Key_Return);
    // The move went through the select-cell rule: the name column may now be edited.
    QCOMPARE(offered, QList<QPoint>{QPoint(kNameColumn, 2)});
    QCOMPARE(w.form.State().Selection.SelectedCol, kNameColumn);
    QCOMPARE(w.form.State().Selection.SelectedRow, 2);
    QVERIFY(w.grid.EditingOption());
    // Escape hands the keyboard back to the table at the found cell: F2 edits it.
    w.Key(Qt::Key_Escape);
    QCOMPARE(w.Focus(), &w.grid);
    w.Key(Qt::Key_F2);
    QVERIFY(w.grid.EditorMode());
    w.Key(Qt::Key_End);
    w.Type(QStringLiteral("1"));
    w.Key(Qt::Key_Return);
    QCOMPARE(w.form.State().Table.Cells().Text(kNameColumn, 2), QStringLiteral("Вход1"));
}

void FindBarTest::escapeHidesTheBar() {
    Window w;
    const QRect table = w.grid.geometry();
    w.ClickCell(kAddressColumn, 1);
    w.Key(Qt::Key_F, Qt::ControlModifier);
    w.Type(QStringLiteral("нет такого"));
    QCOMPARE(w.Status(), FindBar::kNotFoundText);
    w.Key(Qt::Key_Escape);
    QVERIFY(!w.bar->isVisible());
    QCOMPARE(w.grid.geometry(), table);
    QCOMPARE(w.Focus(), &w.grid);
    QCOMPARE(w.Current(), QPoint(kAddressColumn, 1));
    // Opened again, it shows the text it had, all selected, and no stale message.
    w.Key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.bar->isVisible());
    QCOMPARE(w.bar->TextField()->selectedText(), QStringLiteral("нет такого"));
    QCOMPARE(w.Status(), QString());
    QCOMPARE(w.grid.geometry().bottom() + 1, w.bar->geometry().top());
    w.Key(Qt::Key_Escape);
    QCOMPARE(w.grid.geometry(), table);
}

void FindBarTest::closeButtonHidesTheBar() {
    Window w;
    const QRect table = w.grid.geometry();
    w.ClickCell(kAddressColumn, 1);
    w.Key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.bar->isVisible());
    QTest::mouseClick(w.bar->findChild<QToolButton*>(QStringLiteral("FindClose")), Qt::LeftButton);
    QVERIFY(!w.bar->isVisible());
    QCOMPARE(w.grid.geometry(), table);
}

QTEST_MAIN(FindBarTest)
#include "test_find_bar.moc"
