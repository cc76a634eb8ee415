// "Подключить", "Отключить", "Записать" and the file-to-console command in the real window, over
// pseudo-terminals with the console simulator (and over fake ports where the console's silence
// would cost minutes of real time-outs).
#include "files/ProgramSettings.h"
#include "files/ReadBackup.h"
#include "files/SiteJournal.h"
#include "link/ConsoleExchange.h"
#include "link/ExchangeLogLines.h"
#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "model/AddressTable.h"
#include "model/CellStore.h"
#include "model/ConfigDifferences.h"
#include "model/ConfigImage.h"
#include "model/ImageCheck.h"
#include "model/PrintableText.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "platform/ExclusiveFile.h"
#include "platform/SerialLinux.h"
#include "platform/SystemErrorText.h"
#include "tests/support/ConsoleSim.h"
#include "tests/support/FormFixture.h"
#include "tests/support/SerialFake.h"
#include "tests/support/WindowInput.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include "app/DifferencesDialog.h"
#include "app/ExchangeRunner.h"
#include "app/PortList.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace zumir;
using zumir::test::AsBytes;
using zumir::test::CaptureErrorBox;
using zumir::test::ChooseFile;
using zumir::test::ConsoleSim;
using zumir::test::FormFixture;
using zumir::test::Pty;
using zumir::test::ReadFile;
using zumir::test::RespondToModal;
using zumir::test::ScopedPortsFolder;
using zumir::test::WriteFile;

namespace {

// The lines added since the log held `before` lines.
QStringList NewLines(qsizetype before) {
    return test::LogLines().mid(before);
}

// Chooses the port list position with the keyboard, as the operator would.
void SelectPort(TForm1& form, int index) {
    QVERIFY(index >= 0);
    while (form.ComboBox1->currentIndex() < index)
        QTest::keyClick(form.ComboBox1, Qt::Key_Down);
    while (form.ComboBox1->currentIndex() > index)
        QTest::keyClick(form.ComboBox1, Qt::Key_Up);
    QCOMPARE(form.ComboBox1->currentIndex(), index);
}

// Opens the port list's popup with a click on the box's arrow.
QAbstractItemView* OpenPortList(TForm1& form) {
    QComboBox* box = form.ComboBox1;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    QAbstractItemView* view = box->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }))
        return nullptr;
    return view;
}

// What the popup shows for the item of the port list at index.
QString ShownItem(TForm1& form, int index) {
    return PortItemDelegate::ShownText(form.ComboBox1->model()->index(index, 0));
}

void Connect(TForm1& form, int index) {
    SelectPort(form, index);
    QTest::mouseClick(form.Button5, Qt::LeftButton);
}

// What the window shows of a configuration.
QList<QStringList> ShownCells(TForm1& form) {
    return test::Snapshot(form).rows;
}

// Records the position and the range's end the progress bar shows each time it is painted, and
// how often it was shown.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    QList<int> painted;
    QList<int> maxima;
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == bar_ && event->type() == QEvent::Paint) {
            painted << bar_->value();
            maxima << bar_->maximum();
        }
        if (watched == bar_ && event->type() == QEvent::Show)
            ++shows;
        return false;
    }

private:
    QProgressBar* bar_;
};

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget* widget_;
};

QString Describe(const QList<int>& values) {
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts.join(u' ');
}

const QString kCancelWindowTitle = QStringLiteral("Обмен с пультом");

// The cancel window of an exchange, when it is the active modal window.
QDialog* CancelWindow() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->windowTitle() == kCancelWindowTitle ? dialog : nullptr;
}

// The texts of the cancel window's labels, a line each.
QString CancelWindowText(QDialog* window) {
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'\n');
}

QPushButton* CancelButton(QDialog* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Отмена"))
            return button;
    return nullptr;
}

// Notes when each cancel window opens, counted from the watch's start.
class CancelWindowWatch : public QObject {
public:
    CancelWindowWatch() {
        QApplication::instance()->installEventFilter(this);
        since.start();
    }
    ~CancelWindowWatch() override { QApplication::instance()->removeEventFilter(this); }
    QList<qint64> openedAfterMs;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && dialog->windowTitle() == kCancelWindowTitle)
            openedAfterMs << since.elapsed();
        return false;
    }

private:
    QElapsedTimer since;
};

// What a test does from the event loop that the window runs while an exchange waits.
struct DuringExchange {
    // Once, early in the read or write (not the opening of the port before a read, a short
    // exchange of its own that a loaded machine may stretch past the first look).
    std::function<void()> whileRunning;
    // Once, when the cancel window has opened, with the time since the action began.
    std::function<void(QDialog*, qint64)> onCancelWindow;
};

// Runs action, which starts an exchange and returns once it has ended, doing what script says
// meanwhile.
void RunExchange(TForm1& form, const std::function<void()>& action, const DuringExchange& script) {
    QElapsedTimer since;
    bool early = false;
    bool opened = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The bar counts the image's bytes only while a read or a write runs.
        if (!early && form.ExchangeRunning() && form.ProgressBar1->maximum() >= kImageSize) {
            early = true;
            if (script.whileRunning)
                script.whileRunning();
        }
        if (QDialog* window = opened ? nullptr : CancelWindow()) {
            opened = true;
            if (script.onCancelWindow)
                script.onCancelWindow(window, since.elapsed());
        }
    });
    timer.start(10);
    since.start();
    action();
}

// The scaffolding of most tests here: a ports folder of the test's own, the console simulator on
// COM<port> linked into it (its files in a folder of their own), and the window started after
// it, whose start-up probes the ports.
struct ConsoleAndWindow {
    explicit ConsoleAndWindow(int port, const QStringList& options = {})
        : sim(ports.Path(), port, simDir.Path(), options) {}

    ScopedPortsFolder ports;
    test::ScopedWorkDir simDir;
    ConsoleSim sim;
    FormFixture fx;
};

// The sample as the window encodes it back: no button count, the rest as it came.
QByteArray SampleEncoded() {
    ImageBytes image = sim::SampleImage();
    image[kButtonCountOffset] = 0;
    return AsBytes(image);
}

// The port is free again: the program released the device and its lock.
bool PortFree(int number) {
    LinuxSerialSystem system;
    auto device = system.Open(QStringLiteral("COM%1").arg(number));
    LineSettings settings;
    return device && device->GetLineSettings(settings);
}

// The lines with the time text of a timed line replaced by "<timed>".
QStringList WithoutTimes(const QStringList& lines) {
    static const QRegularExpression time(
        QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}( ?[AaPp][Mm])?(?= )"));
    QStringList result;
    for (const QString& line : lines)
        result << QString(line).replace(time, QStringLiteral("<timed>"));
    return result;
}

// Lets another user reach the ports folder: the temporary folder above it is its owner's alone.
void OpenToOthers(const ScopedPortsFolder& ports) {
    QDir top(ports.Path());
    QVERIFY(top.cdUp() && top.cdUp());
    QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
}

const QString kNoPermission = QStringLiteral(
    "Нет прав на доступ к порту: добавьте пользователя в группу dialout и войдите заново");

const QByteArray kRead(1, char(kReadCommand));
const QByteArray kWrite(1, char(kWriteCommand));

} // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void probeListsTheFreePortsInOrder() {
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        ConsoleSim one(ports.Path(), 1, simDir.Path());
        ConsoleSim held(ports.Path(), 2, simDir.Path(), {QStringLiteral("--hold")});
        ConsoleSim three(ports.Path(), 3, simDir.Path());
        QVERIFY(one.Ready() && held.Ready() && three.Ready());
        WriteFile(simDir.File(QStringLiteral("plain")), "not a terminal");
        QVERIFY(QFile::link(simDir.File(QStringLiteral("plain")),
                            ports.Path() + QStringLiteral("/COM4")));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports.Path() + QStringLiteral("/COM5")));

        FormFixture fx;
        QVERIFY(fx.startupError.isNull());
        QStringList portLines;
        for (const QString& line : test::LogLines())
            if (line.contains(QStringLiteral(" COM")))
                portLines << line;
        QCOMPARE(portLines.size(), 2);
        QVERIFY(test::IsTimedLine(portLines[0], QStringLiteral(" COM1")));
        QVERIFY(test::IsTimedLine(portLines[1], QStringLiteral(" COM3")));
        QVERIFY(!fx.form->Port().PortIsOpen());
        // Nothing was sent, and the ports are free again.
        QVERIFY(one.Received().isEmpty());
        QVERIFY(three.Received().isEmpty());
        QVERIFY(PortFree(1));
        QVERIFY(PortFree(3));
    }

    // Where the machine has serial ports but this user may open none of them, the start-up says
    // once, after the probe's lines, how to get them.
    void startupTellsOfMissingPermission_data() {
        QTest::addColumn<QList<int>>("refused"); // for lack of permission
        QTest::addColumn<QList<int>>("usable");
        QTest::addColumn<QList<int>>("heldElsewhere");
        QTest::addColumn<QList<int>>("notSerial");
        QTest::addColumn<QStringList>("expected"); // after the log's opening lines
        const QString timed = QStringLiteral("<timed> COM%1");
        QTest::newRow("every port refused") << QList<int>{1, 7} << QList<int>{} << QList<int>{}
                                            << QList<int>{} << QStringList{kNoPermission};
        QTest::newRow("refused, held and not serial")
            << QList<int>{2} << QList<int>{} << QList<int>{3} << QList<int>{4}
            << QStringList{kNoPermission};
        QTest::newRow("one port opens") << QList<int>{1, 2} << QList<int>{5} << QList<int>{}
                                        << QList<int>{} << QStringList{timed.arg(5)};
        QTest::newRow("none refused, none opens")
            << QList<int>{} << QList<int>{} << QList<int>{3} << QList<int>{4} << QStringList{};
        QTest::newRow("no ports") << QList<int>{} << QList<int>{} << QList<int>{} << QList<int>{}
                                  << QStringList{};
    }
    void startupTellsOfMissingPermission() {
        QFETCH(QList<int>, refused);
        QFETCH(QList<int>, usable);
        QFETCH(QList<int>, heldElsewhere);
        QFETCH(QList<int>, notSerial);
        QFETCH(QStringList, expected);
        FakeSerialSystem fake;
        for (int n : refused)
            fake.Line(n).refusal = OpenFailure::NoPermission;
        for (int n : usable)
            fake.Line(n);
        for (int n : notSerial)
            fake.Line(n).isSerialPort = false;
        std::vector<std::unique_ptr<SerialDevice>> others;
        for (int n : heldElsewhere) {
            fake.Line(n);
            others.push_back(fake.Open(QStringLiteral("COM%1").arg(n)));
        }

        FormFixture fx(fake);

        QCOMPARE(WithoutTimes(test::LogLines().mid(3)), expected);
    }

    // The same with the machine's own terminals, as an ordinary user in a child process: a
    // terminal of root's refuses it, one of its own opens.
    void startupTellsOfMissingPermissionAsAUser_data() {
        QTest::addColumn<bool>("ownTerminal");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("root's terminals only") << false << QStringList{kNoPermission};
        QTest::newRow("a terminal of its own")
            << true << QStringList{QStringLiteral("<timed> COM3")};
    }
    void startupTellsOfMissingPermissionAsAUser() {
        QFETCH(bool, ownTerminal);
        QFETCH(QStringList, expected);
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        ScopedPortsFolder ports;
        OpenToOthers(ports);
        Pty first;
        Pty second;
        QVERIFY(QFile::link(first.path, ports.Path() + QStringLiteral("/COM1")));
        QVERIFY(QFile::link(second.path, ports.Path() + QStringLiteral("/COM3")));
        if (ownTerminal)
            QVERIFY(::chown(QFile::encodeName(second.path).constData(), test::kNobody,
                            test::kNobody) == 0);

        const std::optional<QByteArray> written = test::RunAsNobody([] {
            // Not shown: nothing may paint in the child (see above).
            FormFixture fx(false);
            return test::LogLines().mid(3).join(u'\n').toUtf8();
        });

        QVERIFY(written);
        const QString text = QString::fromUtf8(*written);
        QCOMPARE(WithoutTimes(text.isEmpty() ? QStringList{} : text.split(u'\n')), expected);
    }

    // A failed connect logs " Ошибка открытия порта" and then, where a port was chosen, one
    // plain line with the cause. "%pid" stands for the simulator's process id.
    void connectWithoutAPortLogsTheFailure_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("cause");
        const QString notSerial = QStringLiteral("Устройство не является последовательным портом");
        QTest::newRow("held by another program")
            << 1 << false
            << QStringLiteral("Порт занят другой программой: zumir-console-sim (PID %pid)");
        QTest::newRow("held, the holder not shown to another user")
            << 1 << true << QStringLiteral("Порт занят другой программой");
        QTest::newRow("regular file") << 3 << false << notSerial;
        QTest::newRow("null device") << 4 << false << notSerial;
        QTest::newRow("folder") << 7 << false << notSerial;
        QTest::newRow("no entry") << 5 << false << QStringLiteral("Нет устройства для порта COM6");
        QTest::newRow("link to nothing")
            << 6 << false << QStringLiteral("Нет устройства для порта COM7");
        QTest::newRow("no permission") << 8 << true << kNoPermission;
        QTest::newRow("nothing chosen") << -1 << false << QString();
        QTest::newRow("empty item") << 30 << false << QString();
    }
    void connectWithoutAPortLogsTheFailure() {
        QFETCH(int, index);
        QFETCH(bool, asNobody);
        QFETCH(QString, cause);
        if (asNobody && ::geteuid() != 0)
            QSKIP("needs root to act as another user");
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        ConsoleSim held(ports.Path(), 2, simDir.Path(), {QStringLiteral("--hold")});
        QVERIFY(held.Ready());
        WriteFile(simDir.File(QStringLiteral("plain")), "not a terminal");
        QVERIFY(QFile::link(simDir.File(QStringLiteral("plain")),
                            ports.Path() + QStringLiteral("/COM4")));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports.Path() + QStringLiteral("/COM5")));
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/no-such"),
                            ports.Path() + QStringLiteral("/COM7")));
        QVERIFY(QFile::link(simDir.Path(), ports.Path() + QStringLiteral("/COM8")));
        // A terminal of root's, which another user may not open.
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        QVERIFY(QFile::link(pty.path, ports.Path() + QStringLiteral("/COM9")));
        if (asNobody) {
            OpenToOthers(ports);
            // The held terminal as anyone may open it: only the other program keeps them out.
            QVERIFY(::chmod(QFile::encodeName(
                                QFile::symLinkTarget(ports.Path() + QStringLiteral("/COM2")))
                                .constData(),
                            0666) == 0);
        }
        // Another user acts in a forked child, where nothing may paint: the painter's helper
        // threads stayed behind in the parent. The window is not shown there, and it is made
        // there: its file dialogs' threads, busy reading folders, must not be running in the
        // parent at the fork, where one could hold a lock that the child then waits for without
        // end (a sanitizer run hung so).
        const auto press = [&](bool shown) {
            FormFixture fx(shown);
            const test::ShownConfiguration before = test::Snapshot(*fx.form);
            const qsizetype lines = test::LogLines().size();
            if (index >= 0)
                SelectPort(*fx.form, index);
            QTest::mouseClick(fx.form->Button5, Qt::LeftButton);
            QStringList outcome = NewLines(lines);
            outcome << (fx.form->Port().PortIsOpen() ? QStringLiteral("open")
                                                     : QStringLiteral("closed"));
            outcome << (test::Snapshot(*fx.form) == before ? QStringLiteral("unchanged")
                                                           : QStringLiteral("changed"));
            return outcome;
        };
        QStringList outcome;
        if (asNobody) {
            const std::optional<QByteArray> written =
                test::RunAsNobody([&] { return press(false).join(u'\n').toUtf8(); });
            QVERIFY(written);
            outcome = QString::fromUtf8(*written).split(u'\n');
        } else {
            outcome = press(true);
        }

        QStringList expected{QStringLiteral("<timed>")};
        if (!cause.isNull())
            expected << QString(cause).replace(QStringLiteral("%pid"), QString::number(held.Pid()));
        expected << QStringLiteral("closed") << QStringLiteral("unchanged");
        QVERIFY2(!outcome.isEmpty() &&
                     test::IsTimedLine(outcome[0], QStringLiteral(" Ошибка открытия порта")),
                 qPrintable(outcome.join(u'|')));
        outcome[0] = QStringLiteral("<timed>");
        QCOMPARE(outcome, expected);
        QVERIFY(held.Received().isEmpty());
        QCOMPARE(QFile(simDir.File(QStringLiteral("plain"))).size(), qint64(14));
    }

    // The popup of the port list shows beside each number with a device what the system says it
    // is; the items, their order and the field stay as they were, and the choice connects as
    // before. Adapters plugged in or out while the window is open show at the next opening.
    void portListDescribesTheDevices() {
        test::FakeSysfs sys;
        sys.AddUsbTerminal(QStringLiteral("ttyUSB0"), QStringLiteral("1-2"),
                           QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                           QStringLiteral("A10K1234"));
        sys.AddUsbTerminal(QStringLiteral("ttyACM0"), QStringLiteral("1-3"),
                           QStringLiteral("CP2102"), QString(), QString());
        QTemporaryDir dev;
        for (const char* name : {"ttyUSB0", "ttyACM0"})
            WriteFile(dev.filePath(QString::fromLatin1(name)), QByteArray());
        ScopedPortsFolder ports;
        Pty pty;
        QVERIFY(QFile::link(pty.path, ports.Path() + QStringLiteral("/COM1")));
        QVERIFY(QFile::link(dev.filePath(QStringLiteral("ttyUSB0")),
                            ports.Path() + QStringLiteral("/COM3")));
        QVERIFY(QFile::link(dev.filePath(QStringLiteral("ttyACM0")),
                            ports.Path() + QStringLiteral("/COM4")));
        LinuxSerialSystem system(std::chrono::milliseconds(1), sys.Root());
        FormFixture fx(system);
        TForm1& form = *fx.form;
        QComboBox* box = form.ComboBox1;

        QAbstractItemView* view = OpenPortList(form);
        QVERIFY(view);
        const QString com3 = QStringLiteral("COM3 — FT232R USB UART, FTDI (A10K1234) — ") +
                             dev.filePath(QStringLiteral("ttyUSB0"));
        QCOMPARE(ShownItem(form, 0), QStringLiteral("COM1 — ") + pty.path);
        QCOMPARE(ShownItem(form, 1), QStringLiteral("COM2"));
        QCOMPARE(ShownItem(form, 2), com3);
        QCOMPARE(ShownItem(form, 3),
                 QStringLiteral("COM4 — CP2102 — ") + dev.filePath(QStringLiteral("ttyACM0")));
        for (int i = 4; i < 30; ++i)
            QCOMPARE(ShownItem(form, i), QStringLiteral("COM%1").arg(i + 1));
        QCOMPARE(ShownItem(form, 30), QString());
        // The items themselves, and so the field, stay as they were.
        QCOMPARE(box->count(), 31);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(box->itemText(i), QStringLiteral("COM%1").arg(i + 1));
        QCOMPARE(box->itemText(30), QString());
        QCOMPARE(box->currentText(), QStringLiteral("COM порт не выбран"));
        // The popup paints the description, and is wide enough for it.
        QStyleOptionViewItem option;
        option.initFrom(view);
        const QFontMetrics metrics(view->font());
        QVERIFY(view->itemDelegate()->sizeHint(option, box->model()->index(2, 0)).width() >=
                metrics.horizontalAdvance(com3));
        QVERIFY(view->width() >= metrics.horizontalAdvance(com3));

        // Chosen from the popup, the field shows the number alone, and the number connects.
        // (The popup takes no click within the double-click time of its opening.)
        const QPoint com3Place = view->visualRect(box->model()->index(2, 0)).center();
        QTRY_VERIFY(([&] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, com3Place);
            return !view->isVisible();
        }()));
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("COM3"));
        const qsizetype lines = test::LogLines().size();
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2); // the adapter's stand-in is a plain file
        QCOMPARE(added[1], QStringLiteral("Устройство не является последовательным портом"));

        // One adapter goes, another comes; F4 opens the popup too.
        Pty plugged;
        QVERIFY(QFile::link(plugged.path, ports.Path() + QStringLiteral("/COM2")));
        QVERIFY(QFile::remove(ports.Path() + QStringLiteral("/COM3")));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(ShownItem(form, 1), QStringLiteral("COM2 — ") + plugged.path);
        QCOMPARE(ShownItem(form, 2), QStringLiteral("COM3"));
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("COM3"));
    }

    // The port of the last successful connect is chosen at the next start while its device is
    // there; a connect that fails changes nothing remembered.
    void lastPortIsRemembered() {
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        ConsoleSim console(ports.Path(), 3, simDir.Path());
        ConsoleSim faulty(ports.Path(), 1, simDir.Path(), {QStringLiteral("--bad-control")});
        QVERIFY(console.Ready() && faulty.Ready());
        const auto chosen = [] {
            FormFixture fx;
            return std::pair{fx.form->ComboBox1->currentIndex(), fx.form->ComboBox1->currentText()};
        };
        const std::pair<int, QString> none{-1, QStringLiteral("COM порт не выбран")};
        const std::pair<int, QString> com3{2, QStringLiteral("COM3")};
        QCOMPARE(chosen(), none);

        {
            FormFixture fx;
            Connect(*fx.form, 2);
            QVERIFY(test::IsTimedLine(test::LogLines().last(), QStringLiteral(" Прочитано")));
        }
        // Kept where the user's settings are: in the program's folder of the config home.
        QDir config(ports.Path());
        QVERIFY(config.cdUp());
        QFile settings(config.filePath(QStringLiteral("zumir-setup.conf")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("COM3"));
        QCOMPARE(chosen(), com3);

        {
            FormFixture fx;
            Connect(*fx.form, 0); // opens, but the read fails
            QVERIFY(test::IsTimedLine(test::LogLines().last(), QStringLiteral(" Ошибка чтения")));
            Connect(*fx.form, 5); // no device
        }
        QCOMPARE(chosen(), com3);

        console.Stop(); // its port goes with it
        QVERIFY(!QFileInfo::exists(ports.Path() + QStringLiteral("/COM3")));
        QCOMPARE(chosen(), none);
    }

    void connectReadsTheConsole_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("answer at once") << QStringList{};
        QTest::newRow("answer in two pieces within the time-out")
            << QStringList{QStringLiteral("--pieces"), QStringLiteral("3000"),
                           QStringLiteral("--pause"), QStringLiteral("300")};
    }
    void connectReadsTheConsole() {
        QFETCH(QStringList, options);
        ConsoleAndWindow run(3, options);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        const qsizetype lines = test::LogLines().size();

        Connect(*fx.form, 2);

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM3"));
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")));
        QCOMPARE(AsBytes(fx.state.Table.Image()), AsBytes(sim::SampleImage()));
        QCOMPARE(sim.Received(), kRead);

        // The window shows the sample.
        QCOMPARE(form.SpinEdit1->Text(), QString::number(sim::kSampleAddressCount));
        QCOMPARE(form.Edit1->text(), QString::number(sim::kSampleButtonCount));
        QVERIFY(form.CheckBox2->isChecked());
        QVERIFY(!form.CheckBox1->isChecked());
        QVERIFY(form.CheckBox1->isVisible());
        for (const sim::SampleRow& r : sim::kSampleRows) {
            QCOMPARE(fx.state.Table.Cells().Text(kTypeColumn, r.row), TypeCellText(r.type));
            QCOMPARE(fx.state.Table.Cells().Text(kAddressColumn, r.row),
                     QString::number(r.address));
            QCOMPARE(fx.state.Table.Cells().Text(kLineColumn, r.row),
                     HasLine(r.type) ? QString::number(r.line) : QString());
            QCOMPARE(fx.state.Table.Cells().Text(kNameColumn, r.row), QString::fromUtf16(r.name));
            QCOMPARE(int(fx.state.Table.RowTypes()[r.row]), int(r.type));
        }
        QVERIFY(fx.form->Port().PortIsOpen());
        QVERIFY(!PortFree(3));

        // "Отключить" closes it; a second press only logs again.
        for (int press = 1; press <= 2; ++press) {
            QTest::mouseClick(form.Button6, Qt::LeftButton);
            const QStringList more = NewLines(lines + 2);
            QCOMPARE(more.size(), press);
            QVERIFY(test::IsTimedLine(more.last(), QStringLiteral(" Отключено")));
            QVERIFY(!fx.form->Port().PortIsOpen());
        }
        QVERIFY(PortFree(3));
        QVERIFY(form.CheckBox1->isVisible()); // for the rest of the run
    }

    // The title names the port "Записать" would write to, whatever the port list shows.
    void titleNamesTheHeldPort() {
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        ConsoleSim one(ports.Path(), 1, simDir.Path(), {QStringLiteral("--bad-control")});
        ConsoleSim three(ports.Path(), 3, simDir.Path());
        QVERIFY(one.Ready() && three.Ready());
        FormFixture fx;
        TForm1& form = *fx.form;
        const QString caption = QStringLiteral("Настройка пульта ЗУМИР V 1.3");
        const QString onCom3 = caption + QStringLiteral(" — COM3");
        QCOMPARE(test::ShownTitle(form), caption); // the probe holds no port

        Connect(form, 2);
        QVERIFY(form.Port().PortIsOpen());
        QCOMPARE(test::ShownTitle(form), onCom3);
        QTest::keyClick(form.ComboBox1, Qt::Key_Up); // another choice in the list
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("COM2"));
        QCOMPARE(test::ShownTitle(form), onCom3);

        QTest::mouseClick(form.Button6, Qt::LeftButton); // "Отключить"
        QCOMPARE(test::ShownTitle(form), caption);

        Connect(form, 2);
        QCOMPARE(test::ShownTitle(form), onCom3);
        test::ConfirmingWrite(
            [&] { QTest::mouseClick(form.Button1, Qt::LeftButton); }); // "Записать" closes the port
        QVERIFY(three.WaitFor(QStringLiteral("received image")));
        QCOMPARE(test::ShownTitle(form), caption);

        Connect(form, 2);
        QCOMPARE(test::ShownTitle(form), onCom3);
        Connect(form, 0); // COM1 answers with a wrong control byte: no port is held after it
        QVERIFY(!form.Port().PortIsOpen());
        QCOMPARE(test::ShownTitle(form), caption);
    }

    // A console that reports 12 buttons, saved to a file and loaded back: nothing changes, the
    // button count included, while a write still sends 0 there. The title names the port and the
    // file, and ends in "*" while edits are not kept; the log names the files.
    void buttonCountAndTitleThroughReadSaveAndLoad() {
        ConsoleAndWindow run(3);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        QVERIFY(zumir::test::ActivateWindow(form));
        const QString caption = QStringLiteral("Настройка пульта ЗУМИР V 1.3");
        const auto typeInto = [&](int col, int row, const QString& text) {
            // The keyboard back in the window after a dialog.
            QVERIFY(zumir::test::ActivateWindow(form));
            // From the type cell, so that the click selects the cell rather than edits it.
            QTest::mouseClick(form.StringGrid1->viewport(), Qt::LeftButton, {},
                              form.StringGrid1->CellRect(kTypeColumn, row).center());
            QTest::mouseClick(form.StringGrid1->viewport(), Qt::LeftButton, {},
                              form.StringGrid1->CellRect(col, row).center());
            // To the grid, then to its editor once a key has opened it.
            const auto target = [&]() -> QWidget* {
                StringGrid* grid = form.StringGrid1;
                return grid->EditorMode() ? static_cast<QWidget*>(grid->Editor()) : grid;
            };
            for (const QChar ch : text)
                QTest::sendKeyEvent(QTest::Click, target(), Qt::Key(ch.toUpper().unicode()),
                                    QString(ch), Qt::NoModifier);
            QTest::keyClick(target(), Qt::Key_Return);
            QCOMPARE(fx.state.Table.Cells().Text(col, row), text);
        };
        QCOMPARE(test::ShownTitle(form), caption);

        Connect(form, 2);
        QCOMPARE(form.Edit1->text(), QStringLiteral("12"));
        QCOMPARE(test::ShownTitle(form), caption + QStringLiteral(" — COM3"));
        const test::ShownConfiguration read = test::Snapshot(form);

        // Saved as read: the file keeps the 12 buttons.
        qsizetype lines = test::LogLines().size();
        RespondToModal([&] { QTest::mouseClick(form.Button4, Qt::LeftButton); },
                       ChooseFile(QStringLiteral("pult3.zmr")));
        const QByteArray saved = ReadFile(fx.workDir.File(QStringLiteral("pult3.zmr")));
        QCOMPARE(saved.size(), kImageSize);
        QCOMPARE(int(quint8(saved[kButtonCountOffset])), sim::kSampleButtonCount);
        QCOMPARE(NewLines(lines).size(), 1);
        QVERIFY(
            test::IsTimedLine(NewLines(lines)[0], QStringLiteral(" Сохранено в файл pult3.zmr")));
        QCOMPARE(test::ShownTitle(form), caption + QStringLiteral(" — COM3 — pult3.zmr"));

        // An edit shows at once; undone, the "*" goes.
        typeInto(kAddressColumn, 2, QStringLiteral("99"));
        QTRY_COMPARE(test::ShownTitle(form), caption + QStringLiteral(" — COM3 — pult3.zmr*"));
        typeInto(kAddressColumn, 2, read.rows[1][1]);
        QTRY_COMPARE(test::ShownTitle(form), caption + QStringLiteral(" — COM3 — pult3.zmr"));
        typeInto(kNameColumn, 1, QStringLiteral("Другое"));
        QTRY_COMPARE(test::ShownTitle(form), caption + QStringLiteral(" — COM3 — pult3.zmr*"));

        // Loaded back: the window as read, the button count included.
        lines = test::LogLines().size();
        RespondToModal([&] { QTest::mouseClick(form.Button3, Qt::LeftButton); },
                       ChooseFile(QStringLiteral("pult3.zmr")));
        QCOMPARE(test::Snapshot(form), read);
        QCOMPARE(NewLines(lines).size(), 1);
        QVERIFY(
            test::IsTimedLine(NewLines(lines)[0], QStringLiteral(" Загружено из файла pult3.zmr")));
        QCOMPARE(test::ShownTitle(form), caption + QStringLiteral(" — COM3 — pult3.zmr"));

        // "Отключить": the port leaves the title, the file stays.
        QTest::mouseClick(form.Button6, Qt::LeftButton);
        QCOMPARE(test::ShownTitle(form), caption + QStringLiteral(" — pult3.zmr"));

        // A read replaces the table: no file any more. The write sends no button count.
        Connect(form, 2);
        QCOMPARE(test::ShownTitle(form), caption + QStringLiteral(" — COM3"));
        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        QVERIFY(sim.WaitFor(QStringLiteral("received image")));
        QCOMPARE(int(quint8(sim.SavedImage().at(kButtonCountOffset))), 0);
        QCOMPARE(test::ShownTitle(form), caption);
    }

    // Every read that succeeds keeps what the console sent in "backups" beside "log.txt", byte
    // for byte, named by the time and the port; nothing more is logged.
    void readLeavesItsBackup() {
        ConsoleAndWindow run(3);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        QVERIFY(sim.Ready());
        const qsizetype lines = test::LogLines().size();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        Connect(*fx.form, 2);

        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")));
        const QDir backups(fx.workDir.File(QStringLiteral("backups")));
        const QStringList files = backups.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QRegularExpression name(
            QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)_COM3\\.zmr$"));
        const QRegularExpressionMatch match = name.match(files[0]);
        QVERIFY2(match.hasMatch(), qPrintable(files[0]));
        const QDateTime stamp =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        QVERIFY(stamp >= before && stamp <= after);
        QCOMPARE(ReadFile(backups.filePath(files[0])), AsBytes(sim::SampleImage()));
    }

    // A second read in a second that already has a backup gets "-2" before the extension, and
    // the file there is left as it was.
    void secondReadInTheSameSecond() {
        ConsoleAndWindow run(3);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        QVERIFY(sim.Ready());
        const QDir backups(fx.workDir.File(QStringLiteral("backups")));
        QVERIFY(QDir().mkdir(backups.path()));
        // The first backup of each of the next seconds, in which the read will be.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList first;
        for (int s = 0; s < 30; ++s) {
            first << BackupFileName(now.addSecs(s), 3);
            WriteFile(backups.filePath(first.last()), "earlier");
        }

        Connect(*fx.form, 2);

        QStringList made = backups.entryList(QDir::Files);
        for (const QString& name : first) {
            QCOMPARE(ReadFile(backups.filePath(name)), QByteArray("earlier"));
            made.removeOne(name);
        }
        QCOMPARE(made.size(), 1);
        QVERIFY2(made[0].endsWith(QStringLiteral("_COM3-2.zmr")), qPrintable(made[0]));
        QVERIFY(first.contains(
            QString(made[0]).replace(QStringLiteral("-2.zmr"), QStringLiteral(".zmr"))));
        QCOMPARE(ReadFile(backups.filePath(made[0])), AsBytes(sim::SampleImage()));
    }

    // A backup that cannot be written fails nothing: the read shows, the port stays open, and
    // the log has two plain lines more: that the backup is missing, and why.
    void backupThatCannotBeWrittenIsNoted_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("a file named backups") << "file";
        QTest::newRow("a link to nothing named backups") << "dangling";
    }
    void backupThatCannotBeWrittenIsNoted() {
        QFETCH(QString, obstacle);
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        QVERIFY(sim.Ready());
        const QString backups = fx.workDir.File(QStringLiteral("backups"));
        if (obstacle == "file") {
            WriteFile(backups, "not a folder");
        } else if (obstacle == "dangling") {
            QVERIFY(QFile::link(fx.workDir.File(QStringLiteral("gone")), backups));
        } else {
            QVERIFY(QDir().mkdir(backups));
            QVERIFY(QFile::setPermissions(backups, QFile::ReadOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup));
        }
        const qsizetype lines = test::LogLines().size();
        {
            test::ScopedFilePermissions permissions;
            QVERIFY(permissions.Active());
            Connect(*fx.form, 0);
        }
        QFile::setPermissions(backups, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 4);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM1"));
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")));
        QCOMPARE(added[2], QStringLiteral("Резервная копия не сохранена"));
        const QString shown = QDir::toNativeSeparators(QFileInfo(backups).absoluteFilePath());
        if (obstacle == "file")
            QCOMPARE(added[3], shown + QStringLiteral(" — не папка"));
        else if (obstacle == "dangling")
            QCOMPARE(added[3], shown + QStringLiteral(" — ссылка на несуществующую папку"));
        else
            QVERIFY2(added[3].startsWith(QStringLiteral("Файл ") + shown) &&
                         added[3].endsWith(QStringLiteral("_COM1.zmr не записан: ") +
                                           SystemErrorText(EACCES)),
                     qPrintable(added[3]));
        QVERIFY(fx.form->Port().PortIsOpen());
        QCOMPARE(fx.form->SpinEdit1->Text(), QString::number(sim::kSampleAddressCount));
        if (obstacle == "read-only")
            QCOMPARE(
                QDir(backups).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());
    }

    void connectingAgainReleasesTheHeldPort() {
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        ConsoleSim one(ports.Path(), 1, simDir.Path());
        ConsoleSim three(ports.Path(), 3, simDir.Path(), {QStringLiteral("--bad-control")});
        QVERIFY(one.Ready() && three.Ready());
        FormFixture fx;
        Connect(*fx.form, 0);
        QVERIFY(fx.form->Port().PortIsOpen());
        QVERIFY(!PortFree(1));

        Connect(*fx.form, 2); // fails its read, so no port is held afterwards

        QCOMPARE(three.Received(), kRead);
        QVERIFY(!fx.form->Port().PortIsOpen());
        QVERIFY(PortFree(1));
        QVERIFY(PortFree(3));
        QCOMPARE(one.Received(), kRead);
    }

    void failedReadLeavesTheWindowAlone_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("shortTimeouts"); // time-outs run 100 times faster
        QTest::addColumn<QString>("cause");
        const QString packet = QStringLiteral("Ошибка пакета");
        const QString control = QStringLiteral("Ошибка контрольного байта");
        QTest::newRow("short answer")
            << QStringList{QStringLiteral("--short"), QStringLiteral("100")} << true << packet;
        QTest::newRow("answer in two pieces past the time-out")
            << QStringList{QStringLiteral("--pieces"), QStringLiteral("3000"),
                           QStringLiteral("--pause"), QStringLiteral("1500")}
            << true << packet;
        QTest::newRow("wrong control byte")
            << QStringList{QStringLiteral("--bad-control")} << false << control;
        QTest::newRow("hang-up in the middle")
            << QStringList{QStringLiteral("--hangup-after"), QStringLiteral("3000")} << false
            << packet;
    }
    void failedReadLeavesTheWindowAlone() {
        QFETCH(QStringList, options);
        QFETCH(bool, shortTimeouts);
        QFETCH(QString, cause);
        LinuxSerialSystem system =
            shortTimeouts ? LinuxSerialSystem(std::chrono::microseconds(10)) : LinuxSerialSystem();
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        ConsoleSim sim(ports.Path(), 1, simDir.Path(), options);
        QVERIFY(sim.Ready());
        FormFixture fx(system);
        // Bytes beyond the table's fields, which a save keeps: what arrived of a refused answer
        // must not take their place.
        for (std::size_t i = 0; i < fx.state.Table.Image().size(); ++i)
            fx.state.Table.Image()[i] = static_cast<std::uint8_t>(255 - i % 256);
        const QByteArray image = AsBytes(fx.state.Table.Image());
        const test::ShownConfiguration before = test::Snapshot(*fx.form);
        const qsizetype lines = test::LogLines().size();

        Connect(*fx.form, 0);

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 3);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM1"));
        QCOMPARE(added[1], cause);
        QVERIFY(test::IsTimedLine(added[2], QStringLiteral(" Ошибка чтения")));
        QVERIFY(!fx.form->Port().PortIsOpen());
        QVERIFY(test::Snapshot(*fx.form) == before);
        QCOMPARE(AsBytes(fx.state.Table.Image()), image);
        QVERIFY(!fx.form->CheckBox1->isVisible());
        QCOMPARE(sim.Received(), kRead);
        if (!options.contains(QStringLiteral("--hangup-after")))
            QVERIFY(PortFree(1));
    }

    // Five reads of 70 s each cost no real time on the fake clock.
    void consoleSilenceOnTheFakeClock_data() {
        QTest::addColumn<QList<int>>("pieces"); // sizes, 75 s apart
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("no answer") << QList<int>{} << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("answer in two pieces")
            << QList<int>{3000, 4000} << QList<int>{3000, 4000, 0, 0, 0};
    }
    void consoleSilenceOnTheFakeClock() {
        QFETCH(QList<int>, pieces);
        QFETCH(QList<int>, counts);
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(2);
        const QByteArray sample = AsBytes(sim::SampleImage());
        line.onWrite = [&](FakeSerialLine& l, const QByteArray& bytes) {
            if (bytes != kRead)
                return;
            int from = 0;
            for (int i = 0; i < pieces.size(); ++i) {
                l.Arrive(l.NowMs() + 1 + std::int64_t{75000} * i, sample.mid(from, pieces[i]));
                from += pieces[i];
            }
        };
        FormFixture fx(fake);
        const test::ShownConfiguration before = test::Snapshot(*fx.form);
        const qsizetype lines = test::LogLines().size();

        Connect(*fx.form, 1);

        QCOMPARE(int(line.reads.size()), 5);
        for (qsizetype i = 0; i < 5; ++i) {
            const auto& read = line.reads[static_cast<std::size_t>(i)];
            QCOMPARE(int(read.received), counts[i]);
            QCOMPARE(read.endMs - read.startMs, qint64(70000));
        }
        QCOMPARE(line.NowMs(), qint64(350000));
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 3);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM2"));
        QCOMPARE(added[1], QStringLiteral("Ошибка пакета"));
        QVERIFY(test::IsTimedLine(added[2], QStringLiteral(" Ошибка чтения")));
        QVERIFY(!line.IsOpen());
        QVERIFY(!fx.form->Port().PortIsOpen());
        QVERIFY(test::Snapshot(*fx.form) == before);
    }

    void writeAfterConnect() {
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        const QList<QStringList> defaults = ShownCells(form);
        Connect(form, 0);
        QVERIFY(fx.form->Port().PortIsOpen());
        QVERIFY(!form.HasUnsavedEdits()); // what was read is the console's
        // An edit the write must carry.
        form.Document().Cells().SetText(kAddressColumn, 2, QStringLiteral("77"));
        QVERIFY(form.HasUnsavedEdits());
        const qsizetype lines = test::LogLines().size();
        PaintRecorder recorder(form.ProgressBar1);

        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });

        QVERIFY(sim.WaitFor(QStringLiteral("received image")));
        QByteArray expected = SampleEncoded();
        expected[AddressOffset(2)] = 77;
        QCOMPARE(expected[kControlByteOffset], char(0x34));
        // The write is read back: the console keeps what it was written.
        QCOMPARE(sim.Received(), kRead + kWrite + expected + kRead);
        QCOMPARE(sim.SavedImage(), expected);
        QCOMPARE(AsBytes(fx.state.Table.Image()), expected);
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 4);
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral(" Передано")));
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Записано")));
        // What the write changed on the console, in the terms of the differences.
        QCOMPARE(added[2], QStringLiteral("строка 2: Адрес: %1 -> 77")
                               .arg(int(sim::SampleImage()[AddressOffset(2)])));
        QVERIFY(test::IsTimedLine(added[3], QStringLiteral(" Проверено")));
        // The bar showed while the bytes left (a terminal takes them at once) and went again.
        QCOMPARE(recorder.shows, 1);
        QVERIFY(!form.ProgressBar1->isVisible());
        QCOMPARE(ShownCells(form), defaults);
        QCOMPARE(form.SpinEdit1->Text(), QStringLiteral("1"));
        QVERIFY(!form.HasUnsavedEdits()); // written to the console
        QVERIFY(!fx.form->Port().PortIsOpen());
        QVERIFY(PortFree(1));

        // Again, with no port: nothing goes out, the table stays as it is, no bar.
        form.Document().Cells().SetText(kNameColumn, 1, QStringLiteral("Правка"));
        const QList<QStringList> kept = ShownCells(form);
        recorder.shows = 0;
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        const QStringList again = NewLines(lines + 4);
        QCOMPARE(again.size(), 2);
        QVERIFY(test::IsTimedLine(again[0], QStringLiteral(" Ошибка записи")));
        QCOMPARE(again[1], WriteFaultText({WriteFailure::PortClosed, 0}));
        QCOMPARE(ShownCells(form), kept);
        QVERIFY(form.HasUnsavedEdits()); // a failed write keeps nothing
        QCOMPARE(recorder.shows, 0);
        QVERIFY(!form.ProgressBar1->isVisible());
        // The next thing the console hears is the next connect's read command.
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        QTRY_COMPARE(sim.Count(QStringLiteral("answered")), 3);
        QCOMPARE(sim.Received(), kRead + kWrite + expected + kRead + kRead);
    }

    // "Записать" with its check against a console that keeps something else, or answers no
    // more: the error box names it, the table stays as it was for another try (no reset), the
    // port is closed and the log has the outcome; with "Проверять запись" off nothing is read
    // back and the table is reset as after any write. The check's times come from the settings
    // file.
    void writeChecked_data() {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("kept wrong")
            << QStringList{QStringLiteral("--store-fault")} << true
            << QStringLiteral("Проверка не пройдена: пульт хранит другую конфигурацию, не ту, что "
                              "записана:\n\nстрока 1: Имя: «Правка» → «Xравка»\n\nТаблица "
                              "оставлена для новой попытки, порт закрыт.")
            << QStringList{QStringLiteral("~ Проверка не пройдена"),
                           QStringLiteral("строка 1: Имя: «Правка» -> «Xравка»")};
        QTest::newRow("silent")
            << QStringList{QStringLiteral("--silent-after-write")} << true
            << QStringLiteral("Проверка записи не выполнена: пульт не ответил на чтение за 300 "
                              "мс.\n\nХранит ли пульт записанную конфигурацию, неизвестно. "
                              "Таблица оставлена, порт закрыт.")
            << QStringList{QStringLiteral("~ Проверка не выполнена"),
                           QStringLiteral("Пульт не ответил на чтение за 300 мс")};
        QTest::newRow("not checking") << QStringList{QStringLiteral("--silent-after-write")}
                                      << false << QString() << QStringList();
    }
    void writeChecked() {
        QFETCH(QStringList, simOptions);
        QFETCH(bool, checking);
        QFETCH(QString, box);
        QFETCH(QStringList, lines);
        ConsoleAndWindow run(1, simOptions);
        QVERIFY(run.sim.Ready());
        QDir config(run.ports.Path());
        QVERIFY(config.cdUp());
        WriteFile(config.filePath(QStringLiteral("zumir-setup.conf")),
                  "[check]\npause_ms=0\nstart_limit_ms=300\n");
        TForm1& form = *run.fx.form;
        QVERIFY(form.CheckBoxVerify->isChecked()); // on when nothing is remembered
        if (!checking)
            QTest::mouseClick(form.CheckBoxVerify, Qt::LeftButton);
        QCOMPARE(form.CheckBoxVerify->isChecked(), checking);
        Connect(form, 0);
        form.Document().Cells().SetText(kNameColumn, 1, QStringLiteral("Правка"));
        const QList<QStringList> edited = ShownCells(form);
        const qsizetype before = test::LogLines().size();

        const QString message = CaptureErrorBox([&] {
            test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        });

        QCOMPARE(message, box);
        QVERIFY(!form.Port().PortIsOpen());
        QVERIFY(PortFree(1));
        const QStringList added = NewLines(before);
        QVERIFY2(added.size() >= 3, qPrintable(added.join(u'|')));
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Записано")));
        const QStringList after = added.mid(3);
        QCOMPARE(after.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(u'~'))
                QVERIFY2(test::IsTimedLine(after[i], lines[i].mid(1)), qPrintable(after[i]));
            else
                QCOMPARE(after[i], lines[i]);
        }
        const int readCommands = int(run.sim.Received().count(kRead));
        if (checking) {
            QCOMPARE(ShownCells(form), edited); // kept for another try
            QVERIFY(form.HasUnsavedEdits());
            QVERIFY(readCommands >= 2);
        } else {
            QVERIFY(ShownCells(form) != edited); // reset, as after any write
            QCOMPARE(run.sim.Received().right(kImageSize + 1).left(1), kWrite);
        }
        // The choice is remembered for the next start.
        FormFixture again;
        QCOMPARE(again.form->CheckBoxVerify->isChecked(), checking);
    }

    // "Отмена" covers the whole checked write: the cancel window says which step runs (the pause
    // while the console stores, the read back), the bar goes over both images, and a cancel ends
    // the check as not done, with its box, the table kept and the port closed.
    void writeCheckCancelled_data() {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<QString>("doing");
        QTest::addColumn<int>("barValue");
        QTest::newRow("in the pause")
            << 30000 << QStringLiteral("Проверка записи: пульт сохраняет настройки") << kImageSize;
        QTest::newRow("in the read back")
            << 0 << QStringLiteral("Проверка записи: чтение настроек пульта") << kImageSize;
    }
    void writeCheckCancelled() {
        QFETCH(int, pauseMs);
        QFETCH(QString, doing);
        QFETCH(int, barValue);
        ConsoleAndWindow run(1, {QStringLiteral("--silent-after-write")});
        QVERIFY(run.sim.Ready());
        QDir config(run.ports.Path());
        QVERIFY(config.cdUp());
        WriteFile(config.filePath(QStringLiteral("zumir-setup.conf")),
                  QStringLiteral("[check]\npause_ms=%1\n").arg(pauseMs).toUtf8());
        TForm1& form = *run.fx.form;
        Connect(form, 0);
        form.Document().Cells().SetText(kNameColumn, 1, QStringLiteral("Правка"));
        const QList<QStringList> edited = ShownCells(form);
        const qsizetype before = test::LogLines().size();
        QString shown;
        int barMaximum = 0;
        int barAt = 0;
        QString box;
        DuringExchange script;
        script.onCancelWindow = [&](QDialog* window, qint64) {
            shown = CancelWindowText(window);
            barMaximum = form.ProgressBar1->maximum();
            barAt = form.ProgressBar1->value();
            QTest::mouseClick(CancelButton(window), Qt::LeftButton);
        };

        // The box comes after the exchange, from the same handler: answered as it shows.
        QTimer boxWatch;
        QObject::connect(&boxWatch, &QTimer::timeout, [&] {
            if (auto* shownBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box = shownBox->text();
                QTest::mouseClick(shownBox->button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
        boxWatch.start(10);
        RunExchange(
            form,
            [&] {
                test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
            },
            script);
        boxWatch.stop();

        QVERIFY2(shown.startsWith(doing), qPrintable(shown));
        QCOMPARE(barMaximum, 2 * kImageSize);
        QCOMPARE(barAt, barValue);
        QCOMPARE(box, QStringLiteral("Проверка записи не выполнена: отменено оператором.\n\nХранит "
                                     "ли пульт записанную конфигурацию, неизвестно. Таблица "
                                     "оставлена, порт закрыт."));
        const QStringList added = NewLines(before);
        QVERIFY2(added.size() >= 2, qPrintable(added.join(u'|')));
        QVERIFY(
            test::IsTimedLine(added[added.size() - 2], QStringLiteral(" Проверка не выполнена")));
        QCOMPARE(added.last(), QStringLiteral("Отменено оператором"));
        QCOMPARE(ShownCells(form), edited);
        QVERIFY(!form.Port().PortIsOpen());
    }

    // A name with a control code encodes to bytes the console cannot take: "Записать" refuses
    // the image with the command line's text before anything is sent, and the table, the port and
    // the console stay as they were.
    // A value the program never makes itself, which the console does not hold now (a control
    // code in a name, as a file or another program may bring), is named at the top of the write's
    // differences window before anything is sent, and "Отмена" is then its default: Enter and
    // Escape send nothing and keep the table and the port; a click on "Записать" sends it as it
    // stands.
    void unusualValueTheConsoleLacksIsAsked_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("byte");
        QTest::addColumn<int>("answer"); // a key, or 0 for a click on "Записать"
        QTest::newRow("TAB, Enter")
            << QStringLiteral("А\tБ") << QStringLiteral("09") << int(Qt::Key_Return);
        QTest::newRow("01 02 1B, Escape")
            << QStringLiteral("\x01\x02\x1B") << QStringLiteral("01") << int(Qt::Key_Escape);
        QTest::newRow("CR, Записать") << QStringLiteral("А\rБ") << QStringLiteral("0D") << 0;
    }
    void unusualValueTheConsoleLacksIsAsked() {
        QFETCH(QString, name);
        QFETCH(QString, byte);
        QFETCH(int, answer);
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        Connect(form, 0);
        QVERIFY(form.Port().PortIsOpen());
        const QString before = form.Document().Cells().Text(kNameColumn, 3);
        form.Document().Cells().SetText(kNameColumn, 3, name);
        const QList<QStringList> cells = ShownCells(form);
        const qsizetype lines = test::LogLines().size();

        test::DifferencesSeen seen;
        test::AnswerDifferences([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); }, &seen,
                                [&](DifferencesDialog* dialog) {
                                    if (answer != 0)
                                        QTest::keyClick(dialog->focusWidget(), Qt::Key(answer));
                                    else
                                        QTest::mouseClick(dialog->AcceptButton(), Qt::LeftButton);
                                });

        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Запись в пульт"));
        QVERIFY2(seen.note.contains(QStringLiteral("строка 3: в имени байт 0x%1").arg(byte)),
                 qPrintable(seen.note));
        QCOMPARE(seen.buttons,
                 (QStringList{QStringLiteral("&Записать"), QStringLiteral("&Отмена")}));
        QCOMPARE(seen.defaultButton, QStringLiteral("&Отмена"));
        QCOMPARE(seen.lines, QStringList{QStringLiteral("строка 3: Имя: «%1» → «%2»")
                                             .arg(Printable(before), Printable(name))});
        if (answer != 0) {
            QCOMPARE(sim.Received(), kRead);
            QVERIFY(NewLines(lines).isEmpty());
            QCOMPARE(ShownCells(form), cells);
            QVERIFY(form.Port().PortIsOpen());
            return;
        }
        QVERIFY(sim.WaitFor(QStringLiteral("received image")));
        QByteArray expected = SampleEncoded();
        const QByteArray bytes = ToAnsi(name);
        expected.replace(NameOffset(3), kNameSize,
                         bytes + QByteArray(kNameSize - bytes.size(), '\0'));
        QCOMPARE(sim.SavedImage(), expected);
        QVERIFY(!form.Port().PortIsOpen());
    }

    // A console holding what the program never makes itself (codes above 2, a line byte of
    // «Цифр. АУ», control codes and 0x98 in names, flags other than 0 and 1, more than ten of
    // them) is read as it is: named after " Прочитано", shown, kept byte for byte as a backup,
    // and "Записать" gives it back with nothing named above its differences.
    void unusualConsoleIsReadKeptAndWrittenBack() {
        ImageBytes image = sim::SampleImage();
        const int count = 14;
        image[kAddressCountOffset] = count;
        image[TypeCodeOffset(2)] = 3;
        image[LineCodeOffset(2)] = 40;
        image[LineCodeOffset(3)] = 77; // row 3 is «Цифр. АУ»
        image[static_cast<std::size_t>(NameOffset(4))] = 0x09;
        image[static_cast<std::size_t>(NameOffset(5)) + 2] = 0x98;
        for (int row = 6; row <= count; ++row) {
            image[TypeCodeOffset(row)] = static_cast<std::uint8_t>(240 + row);
            image[LineCodeOffset(row)] = static_cast<std::uint8_t>(row);
        }
        image[TypeCodeOffset(count + 1)] = 200; // beyond the count: not named
        image[kSecondConsolePresentOffset] = 7;
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        const QString imageFile = simDir.File(QStringLiteral("console.zmr"));
        WriteFile(imageFile, AsBytes(image));
        ConsoleSim sim(ports.Path(), 1, simDir.Path(), {QStringLiteral("--image"), imageFile});
        QVERIFY(sim.Ready());
        FormFixture fx;
        TForm1& form = *fx.form;
        const qsizetype lines = test::LogLines().size();

        Connect(form, 0);

        QVERIFY(form.Port().PortIsOpen());
        const QStringList added = NewLines(lines);
        const QStringList named = {
            QStringLiteral("строка 2: код типа 3"),
            QStringLiteral("строка 3: у типа «Цифр. АУ» байт линии 77"),
            QStringLiteral("строка 4: в имени байт 0x09"),
            QStringLiteral("строка 5: в имени байт 0x98"),
            QStringLiteral("строка 6: код типа 246"),
            QStringLiteral("строка 7: код типа 247"),
            QStringLiteral("строка 8: код типа 248"),
            QStringLiteral("строка 9: код типа 249"),
            QStringLiteral("строка 10: код типа 250"),
            QStringLiteral("строка 11: код типа 251"),
            QStringLiteral("… и ещё 3"),
        };
        QCOMPARE(added.size(), 2 + named.size());
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")));
        QCOMPARE(added.mid(2), named);
        QCOMPARE(fx.state.Table.Cells().Text(kTypeColumn, 2), QStringLiteral("Код 3"));
        QCOMPARE(fx.state.Table.Cells().Text(kLineColumn, 2), QString());
        QCOMPARE(fx.state.Table.Cells().Text(kNameColumn, 4),
                 QStringLiteral("\t") + QString::fromUtf16(sim::kSampleRows[3].name).mid(1));
        QCOMPARE(form.SpinEdit1->Text(), QString::number(count));
        QVERIFY(form.CheckBox2->isChecked());
        const QStringList backups = QDir(QStringLiteral("backups")).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(ReadFile(QStringLiteral("backups/") + backups[0]), AsBytes(image));

        test::DifferencesSeen seen;
        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); }, &seen);

        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.note, QString());
        QCOMPARE(seen.defaultButton, QStringLiteral("&Записать"));
        // What the window writes itself of such values (a flag as 1, no line byte for «Цифр. АУ»)
        // reads the same to the operator.
        QCOMPARE(seen.lines, QStringList());
        QCOMPARE(seen.empty, QStringLiteral("Конфигурация пульта не изменится"));
        QVERIFY(sim.WaitFor(QStringLiteral("received image")));
        // As the console gave it, but for what the window always writes itself: no button
        // count, the flags as 0 or 1, the line byte of «Цифр. АУ» as 0. The codes above 2 keep
        // their line bytes, which only the console knows the meaning of.
        ImageBytes expected = image;
        expected[kButtonCountOffset] = 0;
        expected[kSecondConsolePresentOffset] = 1;
        expected[LineCodeOffset(3)] = 0;
        QCOMPARE(sim.SavedImage(), AsBytes(expected));
    }

    void letterInAnAddressCellSendsNothing() {
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        Connect(form, 0);
        form.Document().Cells().SetText(kAddressColumn, 3, QStringLiteral("q5"));
        const QList<QStringList> cells = ShownCells(form);
        const qsizetype lines = test::LogLines().size();

        const QString message =
            CaptureErrorBox([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });

        QCOMPARE(message, QStringLiteral("Значение «q5» в строке 3, столбце «Адрес», не является "
                                         "целым числом."));
        QCOMPARE(test::LogLines().size(), lines);
        QVERIFY(fx.form->Port().PortIsOpen());
        QCOMPARE(ShownCells(form), cells);
        // Mended, the write goes out whole: no command byte went before it.
        form.Document().Cells().SetText(kAddressColumn, 3, QStringLiteral("9"));
        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        QVERIFY(sim.WaitFor(QStringLiteral("received image")));
        QByteArray expected = SampleEncoded();
        expected[AddressOffset(3)] = 9;
        QCOMPARE(sim.Received(), kRead + kWrite + expected + kRead);
    }

    // Cells the console cannot take are marked in the table as they are, and refused by "Записать
    // в файл" and "Записать" alike, before any dialog and before any byte goes out, with a Russian
    // box that names the cell; the cell is current and has the keyboard after it. The integer
    // rules' other forms pass in range.
    void numbersOutOfRangeAreRefused_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset"); // the byte the cell fills
        QTest::addColumn<int>("byte");   // -1: refused
        QTest::addColumn<QString>("fault");
        const int address = kAddressColumn;
        const int line = kLineColumn;
        const QString addresses = QStringLiteral("вне допустимого диапазона: от 0 до 255.");
        const QString lines = QStringLiteral("вне допустимого диапазона: от 1 до 256.");
        const QString integer = QStringLiteral("не является целым числом.");
        QTest::newRow("address 300")
            << address << 2 << "300" << AddressOffset(2) << -1 << addresses;
        QTest::newRow("address -1") << address << 4 << "-1" << AddressOffset(4) << -1 << addresses;
        QTest::newRow("address 256")
            << address << 5 << "256" << AddressOffset(5) << -1 << addresses;
        QTest::newRow("address 0x100")
            << address << 1 << "0x100" << AddressOffset(1) << -1 << addresses;
        QTest::newRow("address abc") << address << 4 << "abc" << AddressOffset(4) << -1 << integer;
        QTest::newRow("address empty") << address << 2 << "" << AddressOffset(2) << -1 << integer;
        QTest::newRow("line 0") << line << 1 << "0" << LineCodeOffset(1) << -1 << lines;
        QTest::newRow("line 257") << line << 4 << "257" << LineCodeOffset(4) << -1 << lines;
        QTest::newRow("line -1") << line << 2 << "-1" << LineCodeOffset(2) << -1 << lines;
        QTest::newRow("line 1.5") << line << 4 << "1.5" << LineCodeOffset(4) << -1 << integer;
        QTest::newRow("line empty") << line << 1 << "" << LineCodeOffset(1) << -1 << integer;
        QTest::newRow("address $FF") << address << 2 << "$FF" << AddressOffset(2) << 255 << "";
        QTest::newRow("address 0x0") << address << 3 << "0x0" << AddressOffset(3) << 0 << "";
        QTest::newRow("address +7") << address << 5 << "+7" << AddressOffset(5) << 7 << "";
        QTest::newRow("line 256") << line << 4 << "256" << LineCodeOffset(4) << 0xFF << "";
        QTest::newRow("line 0x10") << line << 2 << "0x10" << LineCodeOffset(2) << 15 << "";
        QTest::newRow("line of a row without one")
            << line << 3 << "999" << LineCodeOffset(3) << 0 << "";
        QTest::newRow("address beyond the count")
            << address << 6 << "300" << AddressOffset(6) << 44 << "";
    }
    void numbersOutOfRangeAreRefused() {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, byte);
        QFETCH(QString, fault);
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        Connect(form, 0);
        QVERIFY(form.Port().PortIsOpen());
        form.Document().Cells().SetText(col, row, text);
        const QList<QStringList> cells = ShownCells(form);
        const qsizetype lines = test::LogLines().size();
        const QModelIndex cell = form.Document().Cells().index(row, col);
        const QString columnName =
            col == kAddressColumn ? QStringLiteral("Адрес") : QStringLiteral("Линия");
        // The table marks what the save and the write will refuse, and only that.
        QCOMPARE(form.Document().Cells().data(cell, AddressTableModel::CellFaultRole).toBool(),
                 byte < 0);
        const QString tip = form.Document().Cells().data(cell, Qt::ToolTipRole).toString();
        if (byte < 0)
            QVERIFY2(tip.contains(columnName) &&
                         tip.contains(col == kAddressColumn ? QStringLiteral("от 0 до 255")
                                                            : QStringLiteral("от 1 до 256")),
                     qPrintable(tip));
        else
            QVERIFY(tip.isEmpty());

        // "Записать в файл": the error box instead of the dialog, or the dialog and the file.
        QString message;
        bool dialogShown = false;
        RespondToModal([&] { QTest::mouseClick(form.Button4, Qt::LeftButton); },
                       [&](QWidget* modal) {
                           if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                               message = box->text();
                               QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                               return;
                           }
                           dialogShown = true;
                           ChooseFile(QStringLiteral("cell.zmr"))(modal);
                       });
        const QString saved = fx.workDir.File(QStringLiteral("cell.zmr"));
        if (byte < 0) {
            QVERIFY(!dialogShown);
            QCOMPARE(message, QStringLiteral("Значение «%1» в строке %2, столбце «%3», %4")
                                  .arg(text)
                                  .arg(row)
                                  .arg(columnName, fault));
            QVERIFY(!QFile::exists(saved));
            // The faulty cell is current, in view and has the keyboard: F2 edits it.
            QCOMPARE(form.StringGrid1->Col(), col);
            QCOMPARE(form.StringGrid1->Row(), row);
            QVERIFY(!form.StringGrid1->CellRect(col, row).isEmpty());
            QTRY_COMPARE(QApplication::focusWidget(), form.StringGrid1);
            QTest::keyClick(form.StringGrid1, Qt::Key_F2);
            QVERIFY(form.StringGrid1->EditorMode());
            QCOMPARE(form.StringGrid1->Editor()->text(), text);
            QTest::keyClick(form.StringGrid1->Editor(), Qt::Key_Return);
            QCOMPARE(ShownCells(form), cells);
        } else {
            QVERIFY(dialogShown);
            QVERIFY(message.isNull());
            QFile file(saved);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(int(quint8(file.readAll().at(offset))), byte);
        }

        // "Записать": refused before the write command, the port and the table kept; a value that
        // is taken goes out once the write's differences window is confirmed.
        form.ComboBox1->setFocus();
        const QString writeMessage = CaptureErrorBox([&] {
            test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        });
        if (byte < 0) {
            QCOMPARE(writeMessage, message);
            QCOMPARE(sim.Received(), kRead);
            QVERIFY(form.Port().PortIsOpen());
            QCOMPARE(ShownCells(form), cells);
            QCOMPARE(test::LogLines().size(), lines);
            QCOMPARE(form.StringGrid1->Col(), col);
            QCOMPARE(form.StringGrid1->Row(), row);
            QTRY_COMPARE(QApplication::focusWidget(), form.StringGrid1);
        } else {
            QVERIFY(writeMessage.isNull());
            QVERIFY(sim.WaitFor(QStringLiteral("received image")));
            QCOMPARE(int(quint8(sim.SavedImage().at(offset))), byte);
            QCOMPARE(sim.Received().left(2), kRead + kWrite);
        }
    }

    void writeToAConsoleThatHungUp() {
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        Connect(form, 0);
        QVERIFY(fx.form->Port().PortIsOpen());
        sim.Stop();
        const QList<QStringList> cells = ShownCells(form);
        const qsizetype lines = test::LogLines().size();

        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });

        // The cause follows: the line has hung up, the port's other end is gone.
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral(" Ошибка записи")));
        QCOMPARE(added[1], WriteFaultText({WriteFailure::HungUp, 0}));
        QCOMPARE(ShownCells(form), cells);
        QVERIFY(!fx.form->Port().PortIsOpen());
    }

    void fileToConsoleCancelled() {
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        QVERIFY(sim.Ready());
        Connect(*fx.form, 0);
        const QByteArray image = AsBytes(fx.state.Table.Image());
        const qsizetype lines = test::LogLines().size();

        RespondToModal([&] { fx.form->Button2->click(); },
                       [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral("->Ошибка открытия")));
        QCOMPARE(added[1], QStringLiteral("Файл не выбран"));
        QCOMPARE(AsBytes(fx.state.Table.Image()), image);
        QVERIFY(fx.form->Port().PortIsOpen());
        // Nothing went out: the next byte the console hears is a write command with its block.
        test::ConfirmingWrite([&] { QTest::mouseClick(fx.form->Button1, Qt::LeftButton); });
        QVERIFY(sim.WaitFor(QStringLiteral("received image")));
        QCOMPARE(sim.Received(), kRead + kWrite + SampleEncoded() + kRead);
    }

    void fileToConsole_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("after a connect") << true;
        QTest::newRow("no port") << false;
    }
    void fileToConsole() {
        QFETCH(bool, connected);
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        FormFixture& fx = run.fx;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        if (connected)
            Connect(form, 0);
        const ImageBytes before = fx.state.Table.Image();
        const test::ShownConfiguration shown = test::Snapshot(form);
        QByteArray file(100, '\0');
        for (int i = 0; i < file.size(); ++i)
            file[i] = char(200 - i);
        const QString path = fx.workDir.File(QStringLiteral("short.zmr"));
        WriteFile(path, file);
        const qsizetype lines = test::LogLines().size();

        RespondToModal([&] { form.Button2->click(); },
                       ChooseFile(QStringLiteral("short.zmr"))); // hidden button

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), connected ? 1 : 2);
        QVERIFY2(test::IsTimedLine(added[0], connected ? QStringLiteral(" Записано")
                                                       : QStringLiteral(" Ошибка записи")),
                 qPrintable(added[0]));
        if (!connected)
            QCOMPARE(added[1], WriteFaultText({WriteFailure::PortClosed, 0}));
        QByteArray expected = AsBytes(before);
        expected.replace(0, file.size(), file);
        expected[kThisConsoleSecondOffset] = 1;
        QCOMPARE(AsBytes(fx.state.Table.Image()), expected);
        QVERIFY(test::Snapshot(form) == shown);
        // The file was closed again: another open without sharing gets it.
        QVERIFY(OpenWithoutSharing(path, O_RDONLY).IsOpen());
        if (connected) {
            QVERIFY(sim.WaitFor(QStringLiteral("received image")));
            QCOMPARE(sim.Received(), kRead + kWrite + expected);
            QVERIFY(fx.form->Port().PortIsOpen()); // left as it was
        } else {
            QVERIFY(sim.Received().isEmpty());
        }
    }
    // A console that does not answer, the fake line waiting in real time: the window lives on
    // (it repaints), the cancel window opens after a second with the attempt, the bytes and the
    // time left, and Escape ends the read as one that got no answer.
    void silentConsoleCancelledWithEscape() {
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(2);
        line.waitsInRealTime = true;
        FormFixture fx(fake);
        TForm1& form = *fx.form;
        const test::ShownConfiguration before = test::Snapshot(form);
        const qsizetype lines = test::LogLines().size();
        PaintCounter paints(&form);
        int paintsWhenAsked = -1;
        int paintsAtWindow = -1;
        bool barShown = false;
        qint64 openedAfterMs = -1;
        QString shown;

        DuringExchange script;
        script.whileRunning = [&] {
            paintsWhenAsked = paints.count;
            barShown = form.ProgressBar1->isVisible();
            form.update();
        };
        script.onCancelWindow = [&](QDialog* window, qint64 ms) {
            openedAfterMs = ms;
            paintsAtWindow = paints.count;
            shown = CancelWindowText(window);
            QTest::keyClick(window, Qt::Key_Escape);
        };
        RunExchange(
            form, [&] { Connect(form, 1); }, script);

        QVERIFY(paintsWhenAsked >= 0);
        QVERIFY2(paintsAtWindow > paintsWhenAsked, "the window did not repaint while it waited");
        QVERIFY(barShown);
        QVERIFY2(openedAfterMs >= ExchangeRunner::kCancelWindowDelayMs,
                 qPrintable(QString::number(openedAfterMs)));
        QVERIFY2(shown.contains(QStringLiteral("попытка 1 из 5")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Принято байт: 0 из 7000")), qPrintable(shown));
        // Five reads of 70 s from the start, a second of which has gone.
        QVERIFY2(shown.contains(QRegularExpression(
                     QStringLiteral("Ожидание прекратится через 5 мин (4[5-9]|50) с"))),
                 qPrintable(shown));
        // The read's lines, then that the operator ended it: not a console that never answered.
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 4);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM2"));
        QCOMPARE(added[1], QStringLiteral("Ошибка пакета"));
        QVERIFY(test::IsTimedLine(added[2], QStringLiteral(" Ошибка чтения")));
        QCOMPARE(added[3], QStringLiteral("Отменено оператором"));
        QVERIFY(!line.IsOpen());
        QVERIFY(!form.Port().PortIsOpen());
        // Ended by the cancel: one read, cut short, and no further attempts.
        QCOMPARE(int(line.reads.size()), 1);
        QVERIFY(line.reads[0].endMs < 70000);
        QVERIFY(test::Snapshot(form) == before);
        QVERIFY(!form.ProgressBar1->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // What the operator does to the main window while a read waits is dropped, not kept for
    // afterwards: no save dialog, no second connect, no disconnect line, no edit, no close.
    void inputDuringAReadIsDropped() {
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(2);
        line.waitsInRealTime = true;
        FormFixture fx(fake);
        TForm1& form = *fx.form;
        const test::ShownConfiguration before = test::Snapshot(form);
        const qsizetype lines = test::LogLines().size();
        const int opens = line.opens; // by the start-up probe
        bool closed = true;

        DuringExchange script;
        script.whileRunning = [&] {
            QTest::mouseClick(form.Button4, Qt::LeftButton); // "Записать в файл"
            QTest::mouseClick(form.Button6, Qt::LeftButton); // "Отключить"
            QTest::mouseClick(form.Button5, Qt::LeftButton); // "Подключить"
            QTest::keyClick(form.SpinEdit1, Qt::Key_Up);     // one address more
            closed = form.close();
        };
        script.onCancelWindow = [&](QDialog* window, qint64) {
            QTest::mouseClick(CancelButton(window), Qt::LeftButton);
        };
        RunExchange(
            form, [&] { Connect(form, 1); }, script);
        // Whatever had been kept for after the exchange would run now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        QVERIFY(!closed);
        QVERIFY(form.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 4);
        QCOMPARE(added[1], QStringLiteral("Ошибка пакета"));
        QCOMPARE(added[3], QStringLiteral("Отменено оператором"));
        QCOMPARE(line.opens, opens + 1);
        QVERIFY(test::Snapshot(form) == before);
    }

    // A command that reaches the window by another way than input while a read waits (a
    // button's signal, an action triggered, the grid's reports) is refused at the window's one
    // command door: no disconnect, no second connect, no find bar, no edit of the table.
    void commandsDuringAReadAreRefused() {
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(2);
        line.waitsInRealTime = true;
        FormFixture fx(fake);
        TForm1& form = *fx.form;
        const test::ShownConfiguration before = test::Snapshot(form);
        const qsizetype lines = test::LogLines().size();
        const int opens = line.opens;
        bool portHeldMeanwhile = false;

        DuringExchange script;
        script.whileRunning = [&] {
            form.Button6->click(); // "Отключить"
            form.Button5->click(); // "Подключить"
            portHeldMeanwhile = form.Port().PortIsOpen();
            form.FindAction->trigger();
            form.InsertRowAction->trigger();
            form.RemoveRowsAction->trigger();
            emit form.StringGrid1->DeleteReport();
            emit form.SpinEdit1->ChangeReport();
        };
        script.onCancelWindow = [&](QDialog* window, qint64) {
            QTest::mouseClick(CancelButton(window), Qt::LeftButton);
        };
        RunExchange(
            form, [&] { Connect(form, 1); }, script);
        QCoreApplication::processEvents();

        QVERIFY(portHeldMeanwhile);
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 4);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM2"));
        QCOMPARE(added[1], QStringLiteral("Ошибка пакета"));
        QCOMPARE(added[3], QStringLiteral("Отменено оператором"));
        QCOMPARE(line.opens, opens + 1);
        QVERIFY(!form.findChild<QWidget*>(QStringLiteral("FindBar1"))->isVisible());
        QVERIFY(test::Snapshot(form) == before);
        // Once the exchange has ended, the same door lets the command in.
        form.FindAction->trigger();
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("FindBar1"))->isVisible());
    }

    // Over a real line the bar counts the answer's bytes as they arrive: it paints counts between
    // none and all, never going back. The read of 0.61 s normally ends before the cancel window
    // would open. On a loaded machine the read may take longer, and the window thread may get to
    // paint only once meanwhile; the cancel window, if it opens, must still have waited its delay.
    void readShowsTheBytesArriving() {
        ConsoleAndWindow run(1);
        ConsoleSim& sim = run.sim;
        TForm1& form = *run.fx.form;
        QVERIFY(sim.Ready());
        PaintRecorder recorder(form.ProgressBar1);
        const qsizetype lines = test::LogLines().size();

        CancelWindowWatch watch;
        QElapsedTimer read;
        read.start();
        Connect(form, 0);
        const qint64 readMs = read.elapsed();

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")));
        QList<int> counts;
        for (qsizetype i = 0; i < recorder.painted.size(); ++i)
            if (recorder.maxima[i] == kImageSize)
                counts << recorder.painted[i];
        QVERIFY2(std::is_sorted(counts.begin(), counts.end()), qPrintable(Describe(counts)));
        QList<int> between;
        for (int count : counts)
            if (count > 0 && count < kImageSize && !between.contains(count))
                between << count;
        QVERIFY2(!between.isEmpty(), qPrintable(Describe(counts)));
        QVERIFY(!form.ProgressBar1->isVisible());
        if (readMs < ExchangeRunner::kCancelWindowDelayMs)
            QCOMPARE(watch.openedAfterMs.size(), 0);
        for (qint64 ms : watch.openedAfterMs)
            QVERIFY2(ms >= ExchangeRunner::kCancelWindowDelayMs, qPrintable(QString::number(ms)));
    }

    // A line that lets nothing out: the write ends when twice its wire time plus a second has
    // passed, as a failed write; the table stays for another try.
    void writeThatNeverDrainsEndsAtItsDeadline() {
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(2);
        const QByteArray sample = AsBytes(sim::SampleImage());
        line.onWrite = [&](FakeSerialLine& l, const QByteArray& bytes) {
            if (bytes == kRead)
                l.Arrive(l.NowMs() + 1, sample);
        };
        FormFixture fx(fake);
        TForm1& form = *fx.form;
        Connect(form, 1);
        QVERIFY(form.Port().PortIsOpen());
        line.drainLimit = size_t(line.written.size()); // from now on nothing leaves
        const QList<QStringList> cells = ShownCells(form);
        const qsizetype lines = test::LogLines().size();
        const qint64 start = line.NowMs();

        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral(" Ошибка записи")));
        QCOMPARE(added[1], WriteFaultText({WriteFailure::TimedOut, 0}));
        QCOMPARE(line.NowMs() - start, qint64(WriteTimeLimitMs(kImageSize + 1)));
        QCOMPARE(line.written, kRead);
        QVERIFY(!line.IsOpen());
        QVERIFY(!form.Port().PortIsOpen());
        QCOMPARE(ShownCells(form), cells);
        QVERIFY(!form.ProgressBar1->isVisible());
    }

    // "Отмена" during a write that the line holds back: the window showed the bytes that had
    // left, and the write ends at once as a failed one, before its deadline.
    void cancelledWrite() {
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(2);
        const QByteArray sample = AsBytes(sim::SampleImage());
        line.onWrite = [&](FakeSerialLine& l, const QByteArray& bytes) {
            if (bytes == kRead)
                l.Arrive(l.NowMs() + 1, sample);
        };
        line.waitsInRealTime = true;
        FormFixture fx(fake);
        TForm1& form = *fx.form;
        Connect(form, 1);
        QVERIFY(form.Port().PortIsOpen());
        // The command byte and 3000 bytes of the block leave; the rest is held back.
        line.drainLimit = size_t(line.written.size()) + 1 + 3000;
        const QList<QStringList> cells = ShownCells(form);
        const qsizetype lines = test::LogLines().size();
        const qint64 start = line.NowMs();
        QString shown;
        int bar = -1;

        DuringExchange script;
        script.onCancelWindow = [&](QDialog* window, qint64) {
            shown = CancelWindowText(window);
            bar = form.ProgressBar1->value();
            QTest::mouseClick(CancelButton(window), Qt::LeftButton);
        };
        RunExchange(
            form,
            [&] {
                test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
            },
            script);

        QVERIFY2(shown.contains(QStringLiteral("Передано байт: 3000 из 7000")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("попытка")), qPrintable(shown));
        QCOMPARE(bar, 3000);
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY(test::IsTimedLine(added[0], QStringLiteral(" Ошибка записи")));
        QCOMPARE(added[1], QStringLiteral("Отменено оператором"));
        QVERIFY(line.NowMs() - start < qint64(WriteTimeLimitMs(kImageSize + 1)));
        QVERIFY(!line.IsOpen());
        QVERIFY(!form.Port().PortIsOpen());
        QCOMPARE(ShownCells(form), cells);
        QVERIFY(!form.ProgressBar1->isVisible());
    }

    // A whole answer of the wrong form: shifted by a stray byte before it (the byte after the
    // 7000th shows it), followed by a byte of its own, or with a wrong control byte. Each is
    // final: the console answers a command once, so the read ends at once with its cause instead
    // of waiting out four more attempts (70 s each), and nothing is shown or kept as a backup.
    void refusedWholeAnswerEndsTheRead_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("causes");
        const QStringList shifted = {
            QStringLiteral("Ошибка пакета"),
            QStringLiteral("Ответ пульта длиннее 7000 байт: его начало сдвинуто")};
        QTest::newRow("a stray byte before, the byte before the control byte 0x34")
            << QStringList{QStringLiteral("--stray"), QStringLiteral("1")} << shifted;
        QTest::newRow("three stray bytes before")
            << QStringList{QStringLiteral("--stray"), QStringLiteral("3")} << shifted;
        QTest::newRow("a byte after the answer")
            << QStringList{QStringLiteral("--extra"), QStringLiteral("1")} << shifted;
        QTest::newRow("a wrong control byte")
            << QStringList{QStringLiteral("--bad-control")}
            << QStringList{QStringLiteral("Ошибка контрольного байта")};
    }
    void refusedWholeAnswerEndsTheRead() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, causes);
        ScopedPortsFolder ports;
        zumir::test::ScopedWorkDir simDir;
        ImageBytes image = sim::SampleImage();
        image[kControlByteOffset - 1] = kControlByteValue;
        const QString imageFile = simDir.File(QStringLiteral("answer.zmr"));
        WriteFile(imageFile, AsBytes(image));
        ConsoleSim sim(ports.Path(), 1, simDir.Path(),
                       options + QStringList{QStringLiteral("--image"), imageFile});
        QVERIFY(sim.Ready());
        FormFixture fx;
        TForm1& form = *fx.form;
        const test::ShownConfiguration before = test::Snapshot(form);
        const qsizetype lines = test::LogLines().size();

        QElapsedTimer took;
        took.start();
        Connect(form, 0);

        // The answer takes 0.61 s on the line; a second attempt alone would wait 70 s.
        QVERIFY2(took.elapsed() < 20000, qPrintable(QString::number(took.elapsed())));
        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), causes.size() + 2);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM1"));
        QCOMPARE(added.mid(1, causes.size()), causes);
        QVERIFY(test::IsTimedLine(added.last(), QStringLiteral(" Ошибка чтения")));
        QVERIFY(test::Snapshot(form) == before);
        QVERIFY(!form.CheckBox1->isVisible());
        QVERIFY(!QDir(QStringLiteral("backups")).exists());
        QVERIFY(!form.Port().PortIsOpen());
        QCOMPARE(sim.Received(), kRead);
    }

    // The byte after a refused answer stays behind in the port; the next connect drops it before
    // its command and reads the answer as sent.
    void strayByteAfterAnAnswerDoesNotShiftTheNext() {
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(1);
        const QByteArray sample = AsBytes(sim::SampleImage());
        int reads = 0;
        line.onWrite = [&](FakeSerialLine& l, const QByteArray& bytes) {
            // The first answer comes with two bytes after it; the second as it should.
            if (bytes == kRead)
                l.Arrive(l.NowMs() + 1, sample + (++reads == 1 ? QByteArray("\xA5\xA5") : ""));
        };
        FormFixture fx(fake);
        TForm1& form = *fx.form;
        Connect(form, 0);
        QVERIFY(!form.Port().PortIsOpen());
        const qsizetype lines = test::LogLines().size();

        Connect(form, 0);

        const QStringList added = NewLines(lines);
        QCOMPARE(added.size(), 2);
        QVERIFY2(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")), qPrintable(added[1]));
        QCOMPARE(AsBytes(fx.state.Table.Image()), sample);
        QCOMPARE(fx.state.Table.Cells().Text(kNameColumn, 1),
                 QString::fromUtf16(sim::kSampleRows[0].name));
        QCOMPARE(line.written, kRead + kRead);
    }

    // Two sites, each read and written on a console of its own through the window: every file
    // and record lands in its own site's folder, nothing in the archive's root; the list offers
    // both sites as typed, and the site of the last connect comes back with the next window.
    void sitesAreKeptApart() {
        ScopedPortsFolder ports;
        test::ScopedWorkDir simDir;
        ConsoleSim bank(ports.Path(), 1, simDir.Path());
        ConsoleSim pharmacy(ports.Path(), 2, simDir.Path());
        QVERIFY(bank.Ready() && pharmacy.Ready());
        FormFixture fx;
        TForm1& form = *fx.form;
        QVERIFY(form.SiteBox->isVisible() && form.SiteBox->isEditable());
        QCOMPARE(form.SiteBox->currentText(), QString());
        // Between "Отключить" and "Записать", clear of both.
        QVERIFY(form.SiteBox->geometry().top() > form.Button6->geometry().bottom());
        QVERIFY(form.SiteBox->geometry().bottom() < form.Button1->geometry().top());
        QVERIFY(form.SiteBox->geometry().right() < form.StringGrid1->geometry().left());

        const auto work = [&](const QString& site, int index, int address) {
            form.SiteBox->lineEdit()->selectAll();
            QTest::keyClick(form.SiteBox->lineEdit(), Qt::Key_Delete);
            test::TypeText(site, form.SiteBox->lineEdit());
            QCOMPARE(form.SiteBox->currentText(), site);
            Connect(form, index);
            QVERIFY(form.Port().PortIsOpen());
            form.Document().Cells().SetText(kAddressColumn, 2, QString::number(address));
            form.Document().Cells().SetText(kNameColumn, 3, QStringLiteral("Касса"));
            test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
            QVERIFY(test::IsTimedLine(test::LogLines().last(), QStringLiteral(" Проверено")));
        };
        work(QStringLiteral("Банк/отделение 1"), 0, 77);
        work(QStringLiteral("Аптека"), 1, 78);

        const QDir archive(fx.workDir.File(QStringLiteral("backups")));
        QCOMPARE(archive.entryList(QDir::Files), QStringList());
        QCOMPARE(archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"Аптека", "Банк_отделение 1"}));
        const struct {
            QString site, folder, port;
            int address;
        } sites[] = {{"Банк/отделение 1", "Банк_отделение 1", "COM1", 77},
                     {"Аптека", "Аптека", "COM2", 78}};
        for (const auto& site : sites) {
            const QString folder = archive.filePath(site.folder);
            const Outcome<std::vector<JournalRecord>> journal = ReadJournal(folder);
            QVERIFY(journal);
            // The read, the write and its check by reading back, in that order.
            QCOMPARE(journal->size(), std::size_t{3});
            const JournalRecord& read = journal->at(0);
            const JournalRecord& write = journal->at(1);
            const JournalRecord& check = journal->at(2);
            QCOMPARE(read.event, JournalEvent::Read);
            QCOMPARE(write.event, JournalEvent::Write);
            QCOMPARE(check.event, JournalEvent::CheckPassed);
            for (const JournalRecord& record : journal.Value()) {
                QCOMPARE(record.site, site.site);
                QCOMPARE(record.port, site.port);
                QCOMPARE(record.console, 1);
                QCOMPARE(record.technician, TechnicianName());
                QVERIFY(!record.technician.isEmpty());
            }
            QVERIFY2(read.file.endsWith(site.port + QStringLiteral(".zmr")), qPrintable(read.file));
            QVERIFY2(write.file.endsWith(site.port + QStringLiteral("_запись.zmr")),
                     qPrintable(write.file));
            QVERIFY(!read.changes);
            // The address and the name: the button count a console reports is no change.
            QCOMPARE(write.changes, std::optional<int>(2));
            QCOMPARE(ReadFile(QDir(folder).filePath(read.file)), AsBytes(sim::SampleImage()));
            // The image kept is the one the console received.
            const QByteArray sent = ReadFile(QDir(folder).filePath(write.file));
            QCOMPARE(sent.at(AddressOffset(2)), static_cast<char>(site.address));
            QCOMPARE(sent.mid(NameOffset(3), 6), ToAnsi(QStringLiteral("Касса")) + '\0');
            QCOMPARE(sent, (site.port == "COM1" ? bank : pharmacy).SavedImage());
            // The read back is kept beside them: what the console answered after the write.
            QVERIFY(!check.changes);
            QVERIFY2(check.file.endsWith(QStringLiteral(".zmr")) && check.file != read.file,
                     qPrintable(check.file));
            QCOMPARE(ReadFile(QDir(folder).filePath(check.file)).mid(AddressOffset(2), 1),
                     QByteArray(1, static_cast<char>(site.address)));
            QStringList files({read.file, write.file, check.file, kJournalFileName});
            files.sort();
            QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);
        }

        QStringList offered;
        for (int i = 0; i < form.SiteBox->count(); ++i)
            offered << form.SiteBox->itemText(i);
        QCOMPARE(offered, QStringList({"Аптека", "Банк/отделение 1"}));
        FormFixture next;
        QCOMPARE(next.form->SiteBox->currentText(), QStringLiteral("Аптека"));
    }

    // Without a site the backups stay in the archive's root as they always were, with no journal
    // and no written image; the archive's root follows the setting.
    void archiveRootFromTheSettings() {
        ConsoleAndWindow run(1);
        QVERIFY(run.sim.Ready());
        TForm1& form = *run.fx.form;
        Connect(form, 0);
        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        QVERIFY(test::IsTimedLine(test::LogLines().last(), QStringLiteral(" Проверено")));
        // The read and the check's read back.
        const QDir backups(run.fx.workDir.File(QStringLiteral("backups")));
        QCOMPARE(backups.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
        QCOMPARE(backups.entryList().filter(QStringLiteral("_COM1")).size(), 2);

        const QString shared = run.fx.workDir.File(QStringLiteral("общая папка/архив"));
        {
            QSettings settings(ProgramSettingsPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("archive/root"), shared);
            settings.setValue(QStringLiteral("archive/technician"), QStringLiteral("Петров П."));
        }
        test::TypeText(QStringLiteral("  ТЦ «Мега»  "), form.SiteBox->lineEdit());
        Connect(form, 0);
        const Outcome<std::vector<JournalRecord>> journal =
            ReadJournal(QDir(shared).filePath(QStringLiteral("ТЦ «Мега»")));
        QVERIFY(journal);
        QCOMPARE(journal->size(), std::size_t{1});
        QCOMPARE(journal->front().site, QStringLiteral("ТЦ «Мега»"));
        QCOMPARE(journal->front().technician, QStringLiteral("Петров П."));
        QCOMPARE(backups.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    }
};

QTEST_MAIN(ConsoleWindowTest)
#include "test_console_window.moc"
