// The main window as designed, its start-up and its close sequence, on the real form.
#include "app/AppSetup.h"
#include "app/HandlerGuard.h"
#include "app/MemoLogView.h"
#include "app/PortList.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "app/Unit1.h"
#include "log/EventLog.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/ExclusiveFile.h"
#include "platform/Regional.h"
#include "tests/log/EventLogTestText.h"
#include "tests/support/FormFixture.h"
#include "tests/support/SerialFake.h"
#include "tests/support/WindowInput.h"

#include "model/CellStore.h"
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/RunState.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>
#include <QWindow>

#include <fcntl.h>

using namespace zumir;
using zumir::test::ChooseFile;
using zumir::test::ExitLines;
using zumir::test::FormFixture;
using zumir::test::kExitWord;
using zumir::test::ReadFile;

namespace {

QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* s = qobject_cast<SpinEdit*>(w))
        return s->Text();
    return QString();
}

bool HasFocus(QWidget* w) {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus));
}

// Runs action; the modal windows that open meanwhile, one after another (the second may open from
// inside the first), go each to the next responder. A responder must close its window.
void RespondToModals(const std::function<void()>& action,
                     const QList<std::function<void(QWidget*)>>& responders) {
    // One timer each: a timer does not fire again while its own responder runs.
    std::vector<std::unique_ptr<QTimer>> timers;
    int next = 0;
    QWidget* last = nullptr;
    for (int i = 0; i < responders.size(); ++i) {
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [&, i] {
            QWidget* modal = QApplication::activeModalWidget();
            if (next != i || !modal || modal == last)
                return;
            last = modal;
            ++next;
            responders[i](modal);
        });
        timer->start(10);
        timers.push_back(std::move(timer));
    }
    action();
}

// What the close question showed, and the button to press: "Да", "Нет" or "Отмена".
struct CloseQuestion {
    explicit CloseQuestion(const QString& button) : press(button) {}
    QString press;
    int asked = 0;
    QString text;
    QString title;
    QStringList buttons;
};

std::function<void(QWidget*)> Answer(CloseQuestion* question) {
    return [question](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        ++question->asked;
        question->text = box->text();
        question->title = box->windowTitle();
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            question->buttons << button->text();
            if (button->text().remove(u'&') == question->press)
                pressed = button;
        }
        if (!pressed) {
            box->reject();
            return;
        }
        QTest::mouseClick(pressed, Qt::LeftButton);
    };
}

// An edit of each kind the close asks about, made with the mouse and the keyboard.
void MakeEdit(TForm1& form, const QString& kind) {
    QVERIFY(zumir::test::ActivateWindow(form));
    StringGrid* grid = form.StringGrid1;
    if (kind == "cell") {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 1).center());
        // Each key to where the keyboard is: the first one opens the editor.
        for (const char key : {'7', '7'})
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.State().Table.Cells().Text(kAddressColumn, 1), QStringLiteral("77"));
    } else if (kind == "name") {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(4, 1).center());
        for (const char key : {'P', 'o', 's', 't'})
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.State().Table.Cells().Text(kNameColumn, 1), QStringLiteral("Post"));
    } else if (kind == "count") {
        form.SpinEdit1->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(form.SpinEdit1, Qt::Key_Up);
        QCOMPARE(form.SpinEdit1->Text(), QStringLiteral("2"));
    } else if (kind == "check box") {
        QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
    } else if (kind == "type") {
        const QPoint at = grid->viewport()->mapTo(&form, grid->CellRect(1, 1).center());
        QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(form.State().Table.RowTypes()[1], std::uint8_t(1));
    } else if (kind == "check box twice") {
        QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
        QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
    }
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void windowAsDesigned() {
        FormFixture f;
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Настройка пульта ЗУМИР V 1.3"));
        // The desktop shows it as it stands: no name of the program appended.
        QCOMPARE(test::ShownTitle(*f.form), QStringLiteral("Настройка пульта ЗУМИР V 1.3"));
        QCOMPARE(f.form->size(), QSize(592, 661));
        QVERIFY(!f.form->windowIcon().isNull());
        QCOMPARE(f.form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(f.form->font().pointSize(), 8);
        QVERIFY(f.startupError.isNull());
    }

    void controlsAsDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("hint");
        const auto row = [](const char* name, const char* kind, QRect place, const QString& text,
                            int points, bool visible, const QString& hint = QString()) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << place
                                << text << points << visible << hint;
        };
        row("ComboBox1", "QComboBox", {16, 8, 145, 21}, QStringLiteral("COM порт не выбран"), 8,
            true);
        row("Button5", "QPushButton", {16, 40, 75, 25}, QStringLiteral("Подключить"), 8, true);
        row("Button6", "QPushButton", {16, 80, 75, 25}, QStringLiteral("Отключить"), 8, true);
        row("Button1", "QPushButton", {24, 192, 75, 25}, QStringLiteral("Записать"), 8, true);
        row("ProgressBar1", "QProgressBar", {24, 223, 150, 17}, QString(), 8, true);
        row("Label2", "QLabel", {24, 256, 105, 13}, QStringLiteral("Количество адресов"), 8, true);
        row("SpinEdit1", "zumir::SpinEdit", {24, 275, 121, 33}, QStringLiteral("1"), 14, true);
        row("Label1", "QLabel", {26, 314, 99, 13}, QStringLiteral("Количество кнопок"), 8, true);
        row("Edit1", "QLineEdit", {26, 333, 41, 31}, QStringLiteral("--"), 14, true);
        row("CheckBox1", "QCheckBox", {16, 375, 137, 17}, QStringLiteral("Данный пульт 2-й"), 8,
            false,
            QStringLiteral("Установить, если данный пульт будет использоваться в качастве "
                           "дублирующего"));
        row("CheckBox2", "QCheckBox", {16, 398, 137, 17}, QStringLiteral("Наличие 2-ого пульта"), 8,
            true, QStringLiteral("Устанавливать, если с системе будет дублирующий пульт"));
        row("Button2", "QPushButton", {18, 424, 153, 25}, QStringLiteral("Загрузить настройки"), 8,
            false,
            QStringLiteral("В дублирующий пульт будут загружены предыдущие настройки которые были "
                           "загружены в предыдущий ( главный ) пульт. Они храняться на диске в "
                           "файле backup.zmr   "));
        row("Button3", "QPushButton", {16, 453, 153, 25}, QStringLiteral("Загрузить из файла"), 8,
            true);
        row("Button4", "QPushButton", {18, 484, 151, 25}, QStringLiteral("Записать в файл"), 8,
            true);
        row("Memo1", "QPlainTextEdit", {8, 516, 185, 129}, QString(), 8, true);
        row("StringGrid1", "zumir::StringGrid", {199, 8, 386, 637}, QString(), 8, true);
    }
    void controlsAsDesigned() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(int, points);
        QFETCH(bool, visible);
        QFETCH(QString, hint);
        FormFixture f;
        auto* w = f.form->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), f.form.get());
        QVERIFY(w->inherits(kind.toLatin1().constData()));
        if (kind == "QLabel" || kind == "QCheckBox") {
            // A label or a check box keeps its place and grows where its text needs more in this
            // font.
            QCOMPARE(w->pos(), place.topLeft());
            QVERIFY(w->width() >= place.width() && w->height() >= place.height());
        } else {
            QCOMPARE(w->geometry(), place);
        }
        const QRect placed = w->geometry();
        if (!text.isNull())
            QCOMPARE(TextOf(w), text);
        QCOMPARE(w->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(w->font().pointSize(), points);
        // The face really drawn: Tahoma itself, or Wine's metric-compatible one.
        if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
            QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(w->isVisibleTo(f.form.get()), visible);
        QCOMPARE(w->toolTip(), hint);

        // A larger window gives its room to the table (across and down) and the log (down);
        // every other control stays as designed. Back at the designed size, or smaller, all are
        // as designed.
        const QSize design = f.form->size();
        f.form->resize(design + QSize(308, 139));
        const QMargins grown(0, 0, name == "StringGrid1" ? 308 : 0,
                             name == "StringGrid1" || name == "Memo1" ? 139 : 0);
        QCOMPARE(w->geometry(), placed + grown);
        f.form->resize(design);
        QCOMPARE(w->geometry(), placed);
        f.form->resize(300, 200);
        QCOMPARE(w->geometry(), placed);
    }

    // Every text of a label or a check box fits the control in the font it is drawn with here
    // (Tahoma's metrics differ between Windows, Wine and Linux): nothing is cut.
    void textsFitTheirControls() {
        FormFixture f;
        const QList<QLabel*> labels = f.form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), 3);
        for (QLabel* label : labels) {
            const QFontMetrics metrics(label->font());
            const QRect room = label->contentsRect();
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= room.width() &&
                         metrics.height() <= room.height(),
                     qPrintable(label->objectName()));
        }
        for (QCheckBox* box : {f.form->CheckBox1, f.form->CheckBox2})
            QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
    }

    void controlSettings() {
        FormFixture f;
        TForm1& form = *f.form;
        QVERIFY(form.ComboBox1->isEditable());
        QCOMPARE(form.ComboBox1->count(), 31);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(form.ComboBox1->itemText(i), QStringLiteral("COM%1").arg(i + 1));
        QCOMPARE(form.ComboBox1->itemText(30), QString());
        QCOMPARE(form.ComboBox1->currentIndex(), -1);

        QCOMPARE(form.ProgressBar1->minimum(), 0);
        QCOMPARE(form.ProgressBar1->maximum(), 100);
        QCOMPARE(form.ProgressBar1->value(), 0);
        QVERIFY(!form.ProgressBar1->isTextVisible());

        QCOMPARE(form.SpinEdit1->MinValue(), 1);
        QCOMPARE(form.SpinEdit1->MaxValue(), 512);
        QCOMPARE(form.SpinEdit1->Value(), 1);
        QVERIFY(form.Edit1->isReadOnly());

        QVERIFY(form.Memo1->isReadOnly());
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);

        for (QFileDialog* dialog : {form.OpenDialog1, form.SaveDialog1}) {
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters(),
                     QStringList({QStringLiteral("*.zmr"), QStringLiteral("Таблица CSV (*.csv)")}));
            QVERIFY(!dialog->isVisible());
        }
        QCOMPARE(form.OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(form.SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
    }

    // The count field, the button count and the two boxes show what the document holds, and
    // what the operator changes in them goes to the document: each change once, one undo step.
    void controlsAreViewsOfTheDocument() {
        FormFixture f;
        TForm1& form = *f.form;
        ConfigDocument& document = form.Document();
        document.SetAddressCountValue(300);
        document.SetButtonCountText(QStringLiteral("12"));
        document.SetSecondConsolePresentChecked(true);
        document.SetThisConsoleSecondChecked(true);
        QCOMPARE(form.SpinEdit1->Text(), QStringLiteral("300"));
        QCOMPARE(form.StringGrid1->RowCount(), 301);
        QCOMPARE(form.Edit1->text(), QStringLiteral("12"));
        QVERIFY(form.CheckBox2->isChecked());
        QVERIFY(form.CheckBox1->isChecked());

        // Edit1 is the operator's to read only; what the window writes into it is the document's.
        form.Edit1->setText(QStringLiteral("13"));
        QCOMPARE(document.ButtonCountText(), QStringLiteral("13"));

        QSignalSpy counted(&document, &ConfigDocument::AddressCountChanged);
        QSignalSpy present(&document, &ConfigDocument::SecondConsolePresentChanged);
        const int steps = form.TableHistory().Stack().count();
        QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
        QVERIFY(!document.SecondConsolePresentChecked());
        QCOMPARE(present.count(), 1);

        QVERIFY(zumir::test::ActivateWindow(form));
        form.SpinEdit1->setFocus(Qt::MouseFocusReason);
        form.SpinEdit1->selectAll();
        QTest::keyClicks(form.SpinEdit1, QStringLiteral("7"));
        QCOMPARE(document.AddressCountText(), QStringLiteral("7"));
        QCOMPARE(form.StringGrid1->RowCount(), 8);
        QCOMPARE(counted.count(), 1);
        QTest::keyClick(form.SpinEdit1, Qt::Key_Up);
        QCOMPARE(document.AddressCountText(), QStringLiteral("8"));
        QCOMPARE(counted.count(), 2);
        // The count set, typed and stepped in a row is one step of the history: undo gives back
        // the count from before it, in the document and in its views.
        QCOMPARE(form.TableHistory().Stack().count(), steps);
        form.UndoActionExecute();
        QCOMPARE(document.AddressCountText(), QStringLiteral("1"));
        QCOMPARE(form.SpinEdit1->Text(), QStringLiteral("1"));
        QCOMPARE(form.StringGrid1->RowCount(), 2);
        QCOMPARE(counted.count(), 3);
    }

    // The title's "*" is the undo history's clean state, and that state tells whether the
    // document holds what was last kept: an edit leaves it, undo or the same text typed back
    // returns to it, and a change made outside the history (a box set from the document) leaves
    // it too.
    void titleMarkIsTheHistorysCleanState() {
        FormFixture f;
        TForm1& form = *f.form;
        const QString caption = QStringLiteral("Настройка пульта ЗУМИР V 1.3");
        QUndoStack& stack = form.TableHistory().Stack();
        QSignalSpy cleanChanged(&stack, &QUndoStack::cleanChanged);
        QVERIFY(stack.isClean());
        test::TypeIntoCell(form, kAddressColumn, 1, QStringLiteral("42"));
        QTRY_COMPARE(test::ShownTitle(form), caption + u'*');
        QVERIFY(!stack.isClean());
        form.UndoActionExecute();
        QTRY_COMPARE(test::ShownTitle(form), caption);
        QVERIFY(stack.isClean());
        form.RedoActionExecute();
        QTRY_COMPARE(test::ShownTitle(form), caption + u'*');
        test::ClickCell(form, kNameColumn, 1);
        test::TypeIntoCell(form, kAddressColumn, 1, QStringLiteral("1"));
        QCOMPARE(form.Document().Cells().Text(kAddressColumn, 1), QStringLiteral("1"));
        QTRY_COMPARE(test::ShownTitle(form), caption);
        QVERIFY(stack.isClean());
        form.Document().SetSecondConsolePresentChecked(true);
        QTRY_COMPARE(test::ShownTitle(form), caption + u'*');
        QVERIFY(!stack.isClean());
        QVERIFY(cleanChanged.count() >= 5);
    }

    // The port list is editable, but what the operator types never adds an item: the list stays
    // COM1..COM30 and the empty item; Enter on a typed item name chooses that item, and typing
    // over a choice undoes it.
    void typedPortNameAddsNoItem() {
        FormFixture f;
        TForm1& form = *f.form;
        form.ComboBox1->setFocus();
        form.ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(form.ComboBox1, QStringLiteral("port 7"));
        QTest::keyClick(form.ComboBox1, Qt::Key_Return);
        QCOMPARE(form.ComboBox1->count(), 31);
        QCOMPARE(form.ComboBox1->currentIndex(), -1);

        form.ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(form.ComboBox1, QStringLiteral("COM7"));
        QTest::keyClick(form.ComboBox1, Qt::Key_Return);
        QCOMPARE(form.ComboBox1->count(), 31);
        QCOMPARE(form.ComboBox1->currentIndex(), 6);

        // Typing over a chosen port leaves none chosen, so "Подключить" cannot open COM7 while
        // the box shows something else.
        QTest::keyClick(form.ComboBox1, Qt::Key_Backspace);
        QCOMPARE(form.ComboBox1->currentIndex(), -1);
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("COM"));
        QTest::keyClicks(form.ComboBox1, QStringLiteral("x"));
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("COMx"));
        QCOMPARE(form.ComboBox1->count(), 31);
    }

    void hintShownOnHover() {
        FormFixture f;
        QWidget* box = f.form->CheckBox2;
        QTest::mouseMove(f.form.get(), QPoint(5, 5));
        QTest::mouseMove(box, QPoint(20, 8));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Устанавливать, если с системе будет дублирующий пульт"));
        QToolTip::hideText();
    }

    void tabOrderAsDesigned() {
        FormFixture f;
        TForm1& form = *f.form;
        // The whole chain, tab 0 to tab 14, with "Проверять запись" after "Записать", then the site
        // after the buttons above it.
        const QList<QWidget*> designed = {
            form.Memo1,     form.CheckBox1,   form.Edit1,   form.SpinEdit1,
            form.CheckBox2, form.StringGrid1, form.Button1, form.CheckBoxVerify,
            form.Button2,   form.Button3,     form.Button4, form.ProgressBar1,
            form.ComboBox1, form.Button5,     form.Button6, form.SiteBox};
        QList<QWidget*> chain;
        QWidget* w = form.Memo1;
        for (int guard = 0; guard < 200 && chain.size() < designed.size(); ++guard) {
            if (designed.contains(w) && !chain.contains(w))
                chain.append(w);
            w = w->nextInFocusChain();
        }
        QCOMPARE(chain, designed);

        // The Tab key walks the controls that take focus in that order, round to the start.
        QVERIFY(zumir::test::ActivateWindow(form));
        form.Memo1->setFocus();
        QTRY_VERIFY(HasFocus(form.Memo1));
        const QList<QWidget*> walk = {
            form.Edit1,          form.SpinEdit1, form.CheckBox2, form.StringGrid1, form.Button1,
            form.CheckBoxVerify, form.Button3,   form.Button4,   form.ComboBox1,   form.Button5,
            form.Button6,        form.SiteBox,   form.Memo1};
        for (QWidget* next : walk) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(HasFocus(next), qPrintable(next->objectName() + QStringLiteral(" expected, ") +
                                                (QApplication::focusWidget()
                                                     ? QApplication::focusWidget()->objectName()
                                                     : QStringLiteral("none"))));
        }
    }

    void firstRunShowsTheStartLines() {
        FakeSerialSystem noPorts;
        const QString date = DateText(), before = TimeText();
        FormFixture f(noPorts);
        const QString after = TimeText();
        QVERIFY(f.startupError.isNull());
        const QStringList lines = f.form->Memo1->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QCOMPARE(lines[1], date);
        QVERIFY(lines[2] == before + QStringLiteral(" Вход в программу") ||
                lines[2] == after + QStringLiteral(" Вход в программу"));
        QCOMPARE(lines[3], QString());
        QVERIFY(!f.form->Memo1->toPlainText().contains(QStringLiteral("Memo1")));
    }

    // OpenLog, then the port probe, then the table reset, all before the window shows.
    void startupRunsInOrder() {
        FakeSerialSystem serial;
        serial.Line(1);
        FormFixture f(serial, false);
        QVERIFY(f.startupError.isNull());
        const QStringList lines = f.form->Memo1->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(lines[2].endsWith(QStringLiteral(" Вход в программу")));
        QVERIFY(lines[3].endsWith(QStringLiteral(" COM1")));
        QCOMPARE(f.state.Table.Cells().Text(0, 0), QStringLiteral("Кнопка"));
        QVERIFY(!f.form->isVisible());
    }

    // A log that another program holds at the start (as `flock -x log.txt sleep 4` would, or on
    // Windows a program that opened it without sharing): after a second the start goes on with
    // the log in memory. The error box names the file; the window is whole (header row, probe
    // lines, the remembered port); the start lines reach the file once it is let go, ahead of
    // this run's exit line.
    void lockedLogStillBuildsTheWindow() {
        test::ScopedPortsFolder ports;
        FakeSerialSystem serial;
        serial.Line(1).description = PortDescription{QStringLiteral("fake COM1"), {}, {}, {}};
        RememberPort(1);
        test::ScopedWorkDir dir;
        {
            QFile file(QStringLiteral("log.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier\r\n");
        }
        UniqueFd holder = OpenWithoutSharing(QStringLiteral("log.txt"), O_RDONLY);
        QVERIFY(holder.IsOpen());

        RunState state;
        std::unique_ptr<TForm1> form;
        const QString message =
            test::CaptureErrorBox([&] { form = std::make_unique<TForm1>(state, serial); });
        QVERIFY2(message.contains(QStringLiteral("\"log.txt\"")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("занят")), qPrintable(message));
        const QStringList lines = form->Memo1->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(lines[2].endsWith(QStringLiteral(" Вход в программу")));
        QVERIFY(lines[3].endsWith(QStringLiteral(" COM1")));
        QCOMPARE(state.Table.Cells().Text(0, 0), QStringLiteral("Кнопка"));
        QCOMPARE(form->ComboBox1->currentIndex(), 0);
        QVERIFY(form->Log().HasUnwrittenLines());
        holder.Reset();
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), QByteArray("earlier\r\n"));
        QTRY_VERIFY(!form->Log().HasUnwrittenLines());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->windowHandle()->close();
        const QStringList saved = FromAnsi(ReadFile(QStringLiteral("log.txt"))).split(u'\n');
        QCOMPARE(saved.size(), 7);
        QCOMPARE(saved[0], QStringLiteral("earlier\r"));
        QCOMPARE(saved[1], QStringLiteral("------------\r"));
        QVERIFY(saved[3].endsWith(QStringLiteral(" Вход в программу\r")));
        QVERIFY(saved[4].endsWith(QStringLiteral(" COM1\r")));
        QVERIFY(saved[5].endsWith(kExitWord + QStringLiteral("\r")));
    }

    void longLogShowsItsNewestLine() {
        test::ScopedPortsFolder ports;
        test::ScopedWorkDir dir;
        {
            QFile file(QStringLiteral("log.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 20000; ++i)
                file.write(QByteArray::number(i) + " line\r\n");
        }
        RunState state;
        FakeSerialSystem serial;
        TForm1 form(state, serial);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QScrollBar* bar = form.Memo1->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The entry line, the newest, is in sight.
        const QTextCursor newest(form.Memo1->document()->lastBlock().previous());
        QVERIFY(newest.block().text().endsWith(QStringLiteral(" Вход в программу")));
        QTRY_VERIFY(form.Memo1->viewport()->rect().contains(form.Memo1->cursorRect(newest)));
        QVERIFY(form.Log().View().Text().startsWith(QStringLiteral("0 line\r\n1 line\r\n")));
    }

    void closeSavesTheLogAndCloses() {
        FakeSerialSystem noPorts;
        FormFixture f(noPorts);
        QElapsedTimer timer;
        timer.start();
        const QString message = test::CaptureErrorBox([&] { f.form->windowHandle()->close(); });
        QVERIFY(timer.elapsed() >= 500); // the pause before the save
        QVERIFY2(message.isNull(), qPrintable(message));
        QVERIFY(!f.form->isVisible());

        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY(saved.endsWith("\r\n"));
        const QList<QByteArray> lines = saved.chopped(2).split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0] == "------------\r");
        const QString last = FromAnsi(lines.last());
        QVERIFY2(last.endsWith(kExitWord), qPrintable(last));
        // The time text directly followed by the word, with no space between.
        QVERIFY(!last.endsWith(QStringLiteral(" ") + kExitWord));
        QCOMPARE(saved, ToAnsi(f.form->Log().View().Text()));
    }

    void closeFailsWhereTheLogCannotBeWritten_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("directory named log.txt") << "directory";
        QTest::newRow("link into a missing folder") << "link";
    }
    void closeFailsWhereTheLogCannotBeWritten() {
        QFETCH(QString, obstacle);
        if (obstacle == "link" && !test::IsUnixFileSystem())
            QSKIP("no symbolic links on this system");
        FormFixture f;
        // The start lines are in the file already; the obstacle takes its place.
        QVERIFY(QFile::remove(QStringLiteral("log.txt")));
        if (obstacle == "directory")
            QVERIFY(QDir().mkdir(QStringLiteral("log.txt")));
        else
            QVERIFY(
                QFile::link(QStringLiteral("missing/folder/log.txt"), QStringLiteral("log.txt")));

        for (int request = 1; request <= 3; ++request) {
            const QString message = test::CaptureErrorBox([&] { f.form->windowHandle()->close(); });
            QVERIFY2(message.startsWith(QStringLiteral("Не удаётся записать файл \"log.txt\": ")),
                     qPrintable(message));
            QVERIFY(f.form->isVisible());
            // Each request runs the whole sequence again: one more exit line.
            QCOMPARE(ExitLines(f.form->Memo1->toPlainText()), request);
            QVERIFY(f.form->Memo1->toPlainText().startsWith(QStringLiteral("------------\n")));
        }
        QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden | QDir::System),
                 obstacle == "link" ? QStringList{QStringLiteral("log.txt")} : QStringList{});

        // Once the file can be written, the next request saves every exit line and closes.
        if (obstacle == "directory")
            QVERIFY(QDir().rmdir(QStringLiteral("log.txt")));
        else
            QVERIFY(QFile::remove(QStringLiteral("log.txt")));
        QVERIFY(test::CaptureErrorBox([&] { f.form->windowHandle()->close(); }).isNull());
        QVERIFY(!f.form->isVisible());
        QCOMPARE(ExitLines(FromAnsi(ReadFile(QStringLiteral("log.txt"))).remove(u'\r')), 4);
    }

    // Edits of the table, the address count or the check boxes make a close ask first; "Отмена"
    // keeps the window as it is, "Нет" closes it as before without saving them.
    void closeAsksAboutUnsavedEdits_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("address typed") << "cell";
        QTest::newRow("name typed") << "name";
        QTest::newRow("address count") << "count";
        QTest::newRow("check box") << "check box";
        QTest::newRow("type cycled") << "type";
    }
    void closeAsksAboutUnsavedEdits() {
        QFETCH(QString, edit);
        FormFixture f;
        MakeEdit(*f.form, edit);

        CloseQuestion cancel(QStringLiteral("Отмена"));
        RespondToModals([&] { f.form->windowHandle()->close(); }, {Answer(&cancel)});
        QCOMPARE(cancel.asked, 1);
        QCOMPARE(cancel.text, QStringLiteral("Сохранить изменения в файл?"));
        QCOMPARE(cancel.title, QStringLiteral("Настройка пульта ЗУМИР"));
        cancel.buttons.sort();
        // With mnemonics, as the toolkit's own Russian buttons have them.
        QCOMPARE(cancel.buttons, QStringList({QStringLiteral("&Да"), QStringLiteral("&Нет"),
                                              QStringLiteral("&Отмена")}));
        QVERIFY(f.form->isVisible());
        QCOMPARE(ExitLines(f.form->Memo1->toPlainText()), 0);
        QCOMPARE(ExitLines(FromAnsi(ReadFile(QStringLiteral("log.txt"))).remove(u'\r')), 0);

        CloseQuestion no(QStringLiteral("Нет"));
        RespondToModals([&] { f.form->windowHandle()->close(); }, {Answer(&no)});
        QCOMPARE(no.asked, 1);
        QVERIFY(!f.form->isVisible());
        // The close sequence as before: the exit line saved last.
        const QString saved = FromAnsi(ReadFile(QStringLiteral("log.txt")));
        QVERIFY2(saved.trimmed().endsWith(kExitWord), qPrintable(saved));
        QCOMPARE(ExitLines(saved.trimmed()), 1);
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.zmr")}, QDir::Files), QStringList());
    }

    // "Да" saves through the save dialog first; a cancelled or failed save keeps the window open
    // with the edits, and the next close asks again.
    void closeQuestionYesSavesFirst() {
        FormFixture f;
        MakeEdit(*f.form, QStringLiteral("cell"));

        CloseQuestion yes(QStringLiteral("Да"));
        RespondToModals([&] { f.form->windowHandle()->close(); }, {Answer(&yes), ChooseFile({})});
        QCOMPARE(yes.asked, 1);
        QVERIFY(f.form->isVisible());
        QCOMPARE(ExitLines(f.form->Memo1->toPlainText()), 0);

        // The save fails: its folder is missing.
        yes.asked = 0;
        RespondToModals([&] { f.form->windowHandle()->close(); },
                        {Answer(&yes), ChooseFile(QDir::current().filePath("nowhere/kept.zmr"))});
        QCOMPARE(yes.asked, 1);
        QVERIFY(f.form->isVisible());
        const QStringList lines = test::LogLines();
        QVERIFY(test::IsTimedLine(lines[lines.size() - 2], QStringLiteral("->Ошибка записи")));
        QCOMPARE(lines.last(),
                 QStringLiteral("Нет папки для файла %1")
                     .arg(QDir::toNativeSeparators(QDir::current().filePath("nowhere/kept.zmr"))));
        QCOMPARE(ExitLines(f.form->Memo1->toPlainText()), 0);

        yes.asked = 0;
        RespondToModals([&] { f.form->windowHandle()->close(); },
                        {Answer(&yes), ChooseFile(QStringLiteral("kept.zmr"))});
        QCOMPARE(yes.asked, 1);
        QVERIFY(!f.form->isVisible());
        const QByteArray kept = ReadFile(QStringLiteral("kept.zmr"));
        QCOMPARE(kept.size(), 7000);
        QCOMPARE(int(quint8(kept[AddressOffset(1)])), 77);
        QCOMPARE(ExitLines(FromAnsi(ReadFile(QStringLiteral("log.txt"))).remove(u'\r')), 1);
    }

    // The close question's buttons answer to their letter alone and to Alt with it: "О" keeps
    // the window, Alt+"Н" closes it without saving.
    void closeQuestionAnsweredByLetter() {
        FormFixture f;
        MakeEdit(*f.form, QStringLiteral("cell"));
        int asked = 0;
        const auto pressKey = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            return [&asked, key, modifiers](QWidget* modal) {
                QVERIFY(qobject_cast<QMessageBox*>(modal));
                ++asked;
                // Shortcuts go to the active window: the box, once it is.
                if (!QTest::qWaitForWindowActive(modal))
                    qWarning("the question is not active");
                // A Cyrillic key: its code is the letter, as a keyboard layout gives it.
                QTest::sendKeyEvent(QTest::Click, modal, key, QString(QChar(char16_t(key))),
                                    modifiers);
                // A mnemonic's click shows itself before it acts.
                if (!QTest::qWaitFor([modal] { return !modal->isVisible(); }))
                    modal->close();
            };
        };
        RespondToModals([&] { f.form->windowHandle()->close(); },
                        {pressKey(Qt::Key(u'О'), Qt::NoModifier)});
        QCOMPARE(asked, 1);
        QVERIFY(f.form->isVisible());
        QCOMPARE(ExitLines(f.form->Memo1->toPlainText()), 0);

        RespondToModals([&] { f.form->windowHandle()->close(); },
                        {pressKey(Qt::Key(u'Н'), Qt::AltModifier)});
        QCOMPARE(asked, 2);
        QVERIFY(!f.form->isVisible());
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.zmr")}, QDir::Files), QStringList());
    }

    // A number the save refuses keeps the window open too, with the error box.
    void closeQuestionYesWithARefusedNumber() {
        FormFixture f;
        f.form->Document().Cells().SetText(kAddressColumn, 1, QStringLiteral("300"));
        CloseQuestion yes(QStringLiteral("Да"));
        QString error;
        RespondToModals([&] { f.form->windowHandle()->close(); },
                        {Answer(&yes), [&](QWidget* modal) {
                             auto* box = qobject_cast<QMessageBox*>(modal);
                             QVERIFY(box);
                             error = box->text();
                             QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                         }});
        QCOMPARE(yes.asked, 1);
        QVERIFY2(error.contains(QStringLiteral("«300»")), qPrintable(error));
        QVERIFY(f.form->isVisible());
        QCOMPARE(ExitLines(f.form->Memo1->toPlainText()), 0);
    }

    // Nothing is asked when nothing would be lost: no edit, an edit undone, or edits saved.
    void closeAsksNothingWithoutUnsavedEdits_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("save");
        QTest::newRow("nothing edited") << "" << false;
        QTest::newRow("edit undone") << "check box twice" << false;
        QTest::newRow("edits saved") << "cell" << true;
    }
    void closeAsksNothingWithoutUnsavedEdits() {
        QFETCH(QString, edit);
        QFETCH(bool, save);
        FormFixture f;
        MakeEdit(*f.form, edit);
        if (save)
            RespondToModals([&] { QTest::mouseClick(f.form->Button4, Qt::LeftButton); },
                            {ChooseFile(QStringLiteral("saved.zmr"))});
        CloseQuestion none(QStringLiteral("Отмена"));
        RespondToModals([&] { f.form->windowHandle()->close(); }, {Answer(&none)});
        QCOMPARE(none.asked, 0);
        QVERIFY(!f.form->isVisible());
    }

    // A log of one line of a megabyte: the window shows its end in paragraphs of a bounded
    // length and the rest as the operator scrolls up; the text and the file keep the line whole.
    void oneLongLineIsSplitForDisplayOnly() {
        test::ScopedPortsFolder ports;
        test::ScopedWorkDir dir;
        QByteArray line;
        for (int i = 0; line.size() < (1 << 20); ++i)
            line += QByteArray::number(i) + ' ';
        {
            QFile file(QStringLiteral("log.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(line);
        }
        RunState state;
        FakeSerialSystem serial;
        TForm1 form(state, serial);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTextDocument* document = form.Memo1->document();
        // Only the end of the line is in the memo, in paragraphs of a bounded length.
        QVERIFY(document->characterCount() < (1 << 20) / 2);
        const auto longest = [&] {
            int most = 0;
            for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
                most = std::max(most, block.length() - 1);
            return most;
        };
        QVERIFY(longest() <= MemoLogView::kParagraphLength);
        QVERIFY(form.Memo1->toPlainText().contains(QStringLiteral(" Вход в программу")));
        const QString whole = QString::fromLatin1(line) + QStringLiteral("\r\n------------\r\n");
        QVERIFY(form.Log().View().Text().startsWith(whole));

        // Scrolling up brings the whole line in, still split, still whole in the text.
        form.Memo1->setFocus();
        for (int i = 0; i < 10 && form.Log().View().HasOlderLines(); ++i) {
            const int before = document->blockCount();
            QTest::keyClick(form.Memo1, Qt::Key_Home, Qt::ControlModifier);
            QTRY_VERIFY(document->blockCount() > before);
        }
        QVERIFY(!form.Log().View().HasOlderLines());
        QVERIFY(longest() <= MemoLogView::kParagraphLength);
        // The memo's first paragraph is the line's beginning.
        QVERIFY(!document->firstBlock().text().isEmpty());
        QVERIFY(QString::fromLatin1(line).startsWith(document->firstBlock().text()));
        QVERIFY(form.Log().View().Text().startsWith(whole));

        form.Log().LogEvent(kExitWord);
        form.Log().SaveLog();
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), ToAnsi(form.Log().View().Text()));
        QVERIFY(ReadFile(QStringLiteral("log.txt")).startsWith(line + "\r\n------------\r\n"));
    }

    void errorBoxIsStandardAndRussian() {
        QString text, button, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        test::RespondToModal(
            [] { RunHandler(nullptr, [] { throw Error(QStringLiteral("Проверка")); }); },
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                text = box->text();
                title = test::ShownTitle(*box);
                icon = box->icon();
                buttons = static_cast<int>(box->buttons().size());
                button = box->button(QMessageBox::Ok)->text();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
        QCOMPARE(text, QStringLiteral("Проверка"));
        QCOMPARE(title, QStringLiteral("Настройка пульта ЗУМИР"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QCOMPARE(button, QStringLiteral("ОК"));
        // The toolkit's own texts are Russian too, whatever the locale.
        if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                          QStringLiteral("/qtbase_ru.qm"))) {
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                     QStringLiteral("Отмена"));
            // The log view's own menu, too.
            QPlainTextEdit memo;
            std::unique_ptr<QMenu> menu(memo.createStandardContextMenu());
            QStringList items;
            for (QAction* action : menu->actions())
                items << action->text().remove(u'&').section(u'\t', 0, 0);
            QVERIFY2(items.contains(QStringLiteral("Копировать")), qPrintable(items.join(u'|')));
        }
    }

    void handlerStateStaysAsLeft() {
        int steps = 0;
        const QString message = test::CaptureErrorBox([&] {
            QVERIFY(!RunHandler(nullptr, [&] {
                ++steps;
                throw Error(QStringLiteral("стоп"));
                ++steps;
            }));
        });
        QCOMPARE(message, QStringLiteral("стоп"));
        QCOMPARE(steps, 1);
        // Not one of the program's errors: the box shows with an empty message.
        QCOMPARE(test::CaptureErrorBox([] { RunHandler(nullptr, [] { throw 42; }); }), QString(""));
        QVERIFY(test::CaptureErrorBox([] { QVERIFY(RunHandler(nullptr, [] {})); }).isNull());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
