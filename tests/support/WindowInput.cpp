/*
 * Plays the user with synthetic mouse, key and context menu events sent to the form and its
 * dialogs. A menu or modal dialog runs its own event loop inside the call that opens it, so code
 * after that call cannot answer it; the answers run from timers started beforehand or from a
 * handler given the open window. ChooseFile and CancelFileDialog only build such handlers, for a
 * caller like ClickAndRespond to pass on. AnswerDifferences instead polls for its dialogs while
 * the action runs, and ConfirmingWrite is that with Enter as the answer.
 */
#include "tests/support/WindowInput.h"

#include "app/DifferencesDialog.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"
#include "tests/support/FormFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace zumir::test {

bool ActivateWindow(TForm1& form) {
    // A window of the form's that has just closed (a file dialog) can still be the active one
    // for a while, and its window counts as the form's own for qWaitForWindowActive: wait until
    // the form itself is the active window, asking again while a late hand-over takes it away.
    const bool active = QTest::qWaitFor([&form] {
        if (QApplication::activeWindow() == &form)
            return true;
        // This only asks the window system, so the result is looked at on the next poll and not
        // here.
        form.activateWindow();
        return false;
    });
    if (!active)
        qWarning("window not active");
    return active;
}

QPoint CellCenter(TForm1& form, int col, int row) {
    return form.StringGrid1->CellRect(col, row).center();
}

void ClickCell(TForm1& form, int col, int row) {
    QTest::mouseClick(form.StringGrid1->viewport(), Qt::LeftButton, {}, CellCenter(form, col, row));
}

void DoubleClickCell(TForm1& form, int col, int row) {
    QWidget* viewport = form.StringGrid1->viewport();
    // Sent to the form's window and not to the viewport, so Qt itself finds the widget under the
    // point; the cell's centre therefore has to be mapped into the form's coordinates first.
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {},
                       viewport->mapTo(&form, CellCenter(form, col, row)));
}

void TypeText(const QString& text, QWidget* widget) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget ? widget : QApplication::focusWidget(),
                            Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

void TypeIntoCell(TForm1& form, int col, int row, const QString& text) {
    ClickCell(form, col, row);
    TypeText(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

bool WithContextMenu(QWidget* widget, const QPoint& at, const std::function<void(QMenu&)>& act) {
    bool opened = false;
    // The menu runs an event loop of its own until it closes; the timer acts from inside it.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no popup open nothing is acted on, and the caller gets false.
        if (!menu)
            return;
        opened = true;
        act(*menu);
        menu->close();
    });
    // Started before the event is sent, because sendEvent does not return while the menu's loop
    // runs. If no menu opens, the timer usually dies unfired with this function.
    timer.start(0);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &menuKey);
    return opened;
}

void ClickAndRespond(QAbstractButton* button, const std::function<void(QWidget*)>& respond) {
    RespondToModal([&] { QTest::mouseClick(button, Qt::LeftButton); }, respond);
}

QLineEdit* FileNameField(QFileDialog* dialog) {
    // The name Qt gives the field in its own dialog; a native dialog has no such child, and the
    // result is null.
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void ChooseFileType(QFileDialog* dialog, const QString& filter) {
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    const int wanted = types->findText(filter);
    QVERIFY(wanted >= 0);
    // At most one of the two loops runs: from entry 0 to entry 2 it is two Down presses, from 2 to
    // 0 two Up presses.
    while (types->currentIndex() < wanted)
        QTest::keyClick(types, Qt::Key_Down);
    while (types->currentIndex() > wanted)
        QTest::keyClick(types, Qt::Key_Up);
    // The box showing the entry is not enough: the dialog itself must have taken the filter over.
    QCOMPARE(dialog->selectedNameFilter(), filter);
}

namespace {

// Has to be called before the dialog is touched, as it stores the opening state. Each call raises
// the count and overwrites the rest, so after several dialogs the last one is described.
void Record(QFileDialog* dialog, FileDialogSeen* seen) {
    if (!seen)
        return;
    ++seen->count;
    seen->directory = dialog->directory().absolutePath();
    seen->fileName = FileNameField(dialog)->text();
    seen->defaultSuffix = dialog->defaultSuffix();
    seen->save = dialog->acceptMode() == QFileDialog::AcceptSave;
    seen->cwd = QDir::currentPath();
    seen->filters = dialog->nameFilters();
    seen->selectedFilter = dialog->selectedNameFilter();
}

} // namespace

std::function<void(QWidget*)> ChooseFile(const QString& name, FileDialogSeen* seen,
                                         const QString& filter, ReplaceQuestion* replace) {
    // The name and filter are copied, but seen and replace are kept as pointers and must outlive
    // the returned handler.
    return [name, seen, filter, replace](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        Record(dialog, seen);
        if (!filter.isEmpty()) {
            ChooseFileType(dialog, filter);
            if (seen) {
                seen->suffixAfterTypeChange = dialog->defaultSuffix();
                seen->fieldAfterTypeChange = FileNameField(dialog)->text();
            }
        }
        if (name.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The question runs its own loop inside the key press: answered from a timer.
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [dialog, replace] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Only a question that belongs to this dialog is answered; on other ticks there is
            // nothing to do.
            if (!box || box->parent() != dialog)
                return;
            const QMessageBox::StandardButton answer = replace ? replace->answer : QMessageBox::Yes;
            if (replace) {
                ++replace->asked;
                replace->text = box->text();
                for (QAbstractButton* button : box->buttons())
                    replace->buttons << button->text();
            }
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        // Repeats every 10 ms until the handler returns, so it is already running when the Return
        // key below brings up the question.
        answerer.start(10);
        QLineEdit* edit = FileNameField(dialog);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        // After "No" the dialog is expected to remain, so its state is noted first and then Escape
        // closes it; otherwise the check below would take it for a refused name.
        if (replace && replace->answer == QMessageBox::No) {
            replace->dialogStayed = dialog->isVisible();
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        if (dialog->isVisible()) {
            qWarning("the dialog did not take the name %s: its field shows %s", qPrintable(name),
                     qPrintable(edit->text()));
            dialog->reject(); // never left open, so the test fails on its checks instead of hanging
        }
    };
}

std::function<void(QWidget*)> CancelFileDialog(FileDialogSeen* seen) {
    return [seen](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            Record(dialog, seen);
        // Sent to a modal window of another kind as well, which is then not recorded.
        QTest::keyClick(modal, Qt::Key_Escape);
    };
}

void AnswerDifferences(const std::function<void()>& action, DifferencesSeen* seen,
                       const std::function<void(DifferencesDialog*)>& answer) {
    QTimer timer;
    // The dialog already dealt with. It is set before the wait for the keyboard, so a later tick
    // that meets the same dialog does not count or answer it again.
    DifferencesDialog* last = nullptr;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<DifferencesDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == last || !dialog->isVisible())
            return;
        last = dialog;
        // Answered as a user would: once it has the keyboard.
        WaitUntilActive(dialog);
        if (seen) {
            ++seen->count;
            seen->title = dialog->windowTitle();
            auto text = [dialog](const char* name) {
                auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
                // A label that is missing or hidden gives an empty text, so a test can tell from
                // the text alone whether it was shown.
                return label && label->isVisible() ? label->text() : QString();
            };
            seen->note = text("DifferencesNote");
            seen->sides = text("DifferencesSides");
            seen->empty = text("DifferencesEmpty");
            // Lists are emptied first, so with several dialogs in one action they hold the last
            // one's entries, while count covers them all.
            seen->lines.clear();
            if (dialog->List()->isVisible())
                for (int i = 0; i < dialog->List()->count(); ++i)
                    seen->lines << dialog->List()->item(i)->text();
            seen->buttons.clear();
            seen->defaultButton.clear();
            for (QPushButton* button :
                 dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) {
                seen->buttons << button->text();
                if (button->isDefault())
                    seen->defaultButton = button->text();
            }
            // Sorted by text, so a comparison does not depend on the order in which the buttons
            // were found.
            seen->buttons.sort();
            const QRect free = dialog->screen()->availableGeometry();
            // The frame includes the title bar and borders, so a dialog whose contents fit can
            // still fail this.
            seen->fitsScreen = free.contains(dialog->frameGeometry());
        }
        answer(dialog);
    });
    // Must be running before the action, which is held inside the dialog's event loop until answer
    // closes the dialog. The lambda's references to locals stay valid because the timer ends with
    // this function.
    timer.start(10);
    action();
}

void ConfirmingWrite(const std::function<void()>& action, DifferencesSeen* seen) {
    AnswerDifferences(action, seen, [](DifferencesDialog* dialog) {
        // The key goes to the child that has the dialog's focus, as a real key press would; with
        // no such child the dialog gets it itself.
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_Return);
    });
}

} // namespace zumir::test
