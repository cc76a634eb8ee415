// The window on a screen too small for it: a 1280x1024 screen at scale factor 2 leaves 640x512 to
// a window designed 592x661. A second, larger screen holds the designed window. The screens come
// from the environment of the ctest entry.
#include "app/AppSetup.h"
#include "app/DifferencesDialog.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

using zumir::test::FormFixture;
using zumir::test::RespondToModal;

namespace {

QScrollBar* Bar(TForm1& form, Qt::Orientation orientation) {
    return form.findChild<QScrollBar*>(orientation == Qt::Vertical
                                           ? QStringLiteral("ScreenFitVertical")
                                           : QStringLiteral("ScreenFitHorizontal"),
                                       Qt::FindDirectChildrenOnly);
}

// The part of the form that shows content: all of it but the bars.
QRect View(TForm1& form) {
    QScrollBar* vertical = Bar(form, Qt::Vertical);
    QScrollBar* horizontal = Bar(form, Qt::Horizontal);
    return QRect(0, 0, vertical->isVisible() ? vertical->x() : form.width(),
                 horizontal->isVisible() ? horizontal->y() : form.height());
}

const QRect kComboBox1(16, 8, 145, 21);
const QRect kButton4(18, 484, 151, 25);
const QRect kMemo1(8, 516, 185, 129);

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        zumir::SetUpApplication();
        const QList<QScreen*> screens = QGuiApplication::screens();
        QVERIFY2(screens.size() == 2 && screens[0]->devicePixelRatio() == 2.0 &&
                     screens[0]->availableGeometry().size() == QSize(640, 512),
                 "needs the screens and the scale factor of its ctest entry");
    }

    void windowFitsTheScreen() {
        FormFixture f;
        TForm1& form = *f.form;
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.screen()->availableGeometry().contains(form.frameGeometry()));
        QVERIFY(form.height() < 661);
        QScrollBar* bar = Bar(form, Qt::Vertical);
        QVERIFY(bar && bar->isVisible());
        // The window is widened by the bar, so the content needs no horizontal one.
        QVERIFY(!Bar(form, Qt::Horizontal)->isVisible());
        QCOMPARE(View(form).width(), 592);
        QCOMPARE(bar->maximum(), 661 - View(form).height());
        // It opens at the top, where the port is chosen, though the first focus is the log.
        // Unscrolled, the controls are where the design puts them; the lower ones are hidden.
        QCOMPARE(form.ComboBox1->geometry(), kComboBox1);
        QCOMPARE(form.Memo1->geometry(), kMemo1);
        QVERIFY(!View(form).contains(form.Memo1->geometry()));
        // The bar takes no focus: the designed tab order stays.
        QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
    }

    // The differences window over every row of a full table stays within the small screen: its
    // list scrolls, and its button is within reach.
    void differencesWindowFitsTheScreen() {
        FormFixture f;
        TForm1& form = *f.form;
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        std::vector<zumir::DiffChange> changes;
        for (int row = 1; row <= 512; ++row)
            changes.push_back({row, QStringLiteral("Имя"),
                               QStringLiteral("Очень длинно %1").arg(row),
                               QStringLiteral("Ещё длиннее %1").arg(row), true});
        zumir::test::DifferencesSeen seen;
        bool scrolls = false;
        bool buttonShown = false;
        zumir::test::AnswerDifferences(
            [&] {
                zumir::ShowDifferences(&form, QStringLiteral("Сравнение"),
                                       QStringLiteral("Пульт → таблица"), changes, {});
            },
            &seen,
            [&](zumir::DifferencesDialog* dialog) {
                scrolls = dialog->List()->verticalScrollBar()->isVisible();
                QPushButton* close = dialog->AcceptButton();
                buttonShown = close->isVisible() &&
                              dialog->rect().contains(
                                  QRect(close->mapTo(dialog, QPoint(0, 0)), close->size()));
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
            });
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.lines.size(), 512);
        QVERIFY(seen.fitsScreen);
        QVERIFY(scrolls);
        QVERIFY(buttonShown);
    }

    void barReachesTheLog() {
        FormFixture f;
        TForm1& form = *f.form;
        QScrollBar* bar = Bar(form, Qt::Vertical);
        // Page by page, clicking the bar's track just above its lower arrow.
        const QPoint track(bar->width() / 2, bar->height() - bar->width() - 3);
        for (int i = 0; i < 10 && bar->value() < bar->maximum(); ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {}, track);
        QCOMPARE(bar->value(), bar->maximum());
        const int offset = bar->value();
        QCOMPARE(form.Memo1->geometry(), kMemo1.translated(0, -offset));
        QCOMPARE(form.Button4->geometry(), kButton4.translated(0, -offset));
        QCOMPARE(form.ComboBox1->geometry(), kComboBox1.translated(0, -offset));
        QVERIFY(View(form).contains(form.Memo1->geometry()));
        QVERIFY(View(form).contains(form.Button4->geometry()));

        // The log takes a click, and "Записать в файл" opens its dialog.
        QTest::mouseClick(form.Memo1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        bool dialog = false;
        RespondToModal([&] { QTest::mouseClick(form.Button4, Qt::LeftButton); },
                       [&](QWidget* modal) {
                           dialog = qobject_cast<QFileDialog*>(modal) != nullptr;
                           QTest::keyClick(modal, Qt::Key_Escape);
                       });
        QVERIFY(dialog);
    }

    void wheelOverTheBackgroundScrolls() {
        FormFixture f;
        TForm1& form = *f.form;
        const QPoint spot(185, 150); // between the left column and the grid
        QVERIFY(!form.childAt(spot));
        QWheelEvent down(spot, form.mapToGlobal(spot), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&form, &down);
        const int offset = Bar(form, Qt::Vertical)->value();
        QVERIFY(offset > 0);
        QCOMPARE(form.ComboBox1->geometry(), kComboBox1.translated(0, -offset));
    }

    // A click never moves the view: the control would slip away under the mouse.
    void clickLeavesTheViewAlone() {
        FormFixture f;
        TForm1& form = *f.form;
        QScrollBar* bar = Bar(form, Qt::Vertical);
        bar->setValue(bar->maximum() / 2);
        const int offset = bar->value();
        QTest::mouseClick(form.StringGrid1->viewport(), Qt::LeftButton, {},
                          QPoint(100, offset + 40));
        QCOMPARE(QApplication::focusWidget(), form.StringGrid1);
        QCOMPARE(bar->value(), offset);
    }

    // Tab from the last control of the order comes round to the log, below the view: the view
    // follows the focus there and back.
    void focusIsScrolledIntoView() {
        FormFixture f;
        TForm1& form = *f.form;
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.SiteBox->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        QVERIFY(View(form).contains(form.Memo1->geometry()));
        QTest::keyClick(form.Memo1, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form.SiteBox);
        QVERIFY(View(form).contains(form.SiteBox->geometry()));
    }

    // Moved to a screen that holds it, the window is as designed again.
    void largerScreenShowsTheDesign() {
        FormFixture f;
        TForm1& form = *f.form;
        QScrollBar* bar = Bar(form, Qt::Vertical);
        bar->setValue(bar->maximum());
        QScreen* large = QGuiApplication::screens().at(1);
        form.windowHandle()->setScreen(large);
        QTRY_COMPARE(form.size(), QSize(592, 661));
        QVERIFY(!bar->isVisible());
        QVERIFY(!Bar(form, Qt::Horizontal)->isVisible());
        QCOMPARE(form.ComboBox1->geometry(), kComboBox1);
        QCOMPARE(form.Memo1->geometry(), kMemo1);
    }
};

QTEST_MAIN(TestScreenFit)
#include "test_screen_fit.moc"
