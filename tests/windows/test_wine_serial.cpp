// The Windows serial system over Wine's COM ports, against the Linux console simulator that
// with-console-sims starts on COM11 to COM14: reads, writes, silence and cancel, faults. Only
// what Wine does as Windows does is asked here (not the "held" cause nor a hang-up: see the
// Linux serial tests).
#include "app/SpinEdit.h"
#include "link/ConsoleExchange.h"
#include "link/SerialPort.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/RunState.h"
#include "platform/SerialWindows.h"
#include "tests/support/FormFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace zumir;

namespace {

constexpr int kAnswers = 11;
constexpr int kSilent = 12;
constexpr int kBadControl = 13;
constexpr int kStray = 14;
constexpr int kUnusual = 15;

// The simulators' folder as this Windows program sees it: Wine shows the Unix root as Z:.
QString SimFile(int port, const QString& name) {
    return QStringLiteral("Z:") + qEnvironmentVariable("ZUMIR_SIM_DIR") +
           QStringLiteral("/COM%1/").arg(port) + name;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The port list position of COMn.
int ItemOf(int port) {
    return port - 1;
}

} // namespace

class TestWineSerial : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("ZUMIR_SIM_DIR").isEmpty(),
                 "run through tests/windows/with-console-sims");
    }

    void readsTheConsolesImageAtLineSpeed() {
        WindowsSerialSystem system;
        ConsolePort port(system);
        QCOMPARE(port.ConnectPort(ItemOf(kAnswers)).result, ConnectResult::Opened);
        ImageBytes image{};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ReceiveImage(port, image), ReadOutcome::Received);
        const qint64 ms = timer.elapsed();
        QVERIFY(image == sim::SampleImage());
        QCOMPARE(port.TransferredBytes(), std::size_t(kImageSize));
        // 7001 bytes at 115200 baud, 10 bits a byte, take 0.608 s on the wire.
        qInfo("read of the image over Wine's COM port: %lld ms (wire time 608 ms)", ms);
        QVERIFY(ms >= 550);
        port.ClosePort();
    }

    // The window's "Подключить" over Wine's COM port: the read's lines, the sample in the table,
    // and the window thread kept free meanwhile (a timer's ticks show how long it was held).
    void windowReadsTheConsole() {
        WindowsSerialSystem system;
        test::FormFixture fx(system);
        TForm1& form = *fx.form;
        while (form.ComboBox1->currentIndex() < ItemOf(kAnswers))
            QTest::keyClick(form.ComboBox1, Qt::Key_Down);
        QCOMPARE(form.ComboBox1->currentIndex(), ItemOf(kAnswers));
        const qsizetype before = test::LogLines().size();

        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticks;
        ticks.setInterval(2);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        sinceTick.start();
        ticks.start();
        QElapsedTimer read;
        read.start();
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        const qint64 readMs = read.elapsed();
        ticks.stop();

        const QStringList added = test::LogLines().mid(before);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added[0], QStringLiteral("\\\\.\\COM%1").arg(kAnswers));
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")));
        QVERIFY(fx.state.Table.Image() == sim::SampleImage());
        QCOMPARE(form.SpinEdit1->Text(), QString::number(sim::kSampleAddressCount));
        qInfo("the window's read took %lld ms; its thread's longest stall meanwhile %lld ms",
              readMs, longestStall);
    }

    void writeArrivesByteForByte() {
        WindowsSerialSystem system;
        ConsolePort port(system);
        QCOMPARE(port.ConnectPort(ItemOf(kAnswers)).result, ConnectResult::Opened);
        const ImageBytes image = test::Pattern(7);
        QVERIFY(SendImage(port, image, 0));
        QTRY_COMPARE_WITH_TIMEOUT(FileBytes(SimFile(kAnswers, QStringLiteral("received.zmr"))),
                                  test::AsBytes(image), 10000);
        port.ClosePort();
    }

    // Five reads of 70 s each, at a thousandth of the time.
    void silentConsoleIsAPacketError() {
        WindowsSerialSystem system(std::chrono::microseconds(1));
        ConsolePort port(system);
        QCOMPARE(port.ConnectPort(ItemOf(kSilent)).result, ConnectResult::Opened);
        ImageBytes image{};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ReceiveImage(port, image), ReadOutcome::PacketError);
        QVERIFY(timer.elapsed() >= 5 * 70);
        QCOMPARE(port.TransferredBytes(), std::size_t(0));
    }

    void cancelEndsAReadAtOnce() {
        WindowsSerialSystem system; // real time-outs: 70 s a read
        ConsolePort port(system);
        QCOMPARE(port.ConnectPort(ItemOf(kSilent)).result, ConnectResult::Opened);
        ImageBytes image{};
        ReadOutcome outcome = ReadOutcome::Received;
        QElapsedTimer timer;
        timer.start();
        std::thread reader([&] { outcome = ReceiveImage(port, image); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QElapsedTimer cancelled;
        cancelled.start();
        port.Cancel();
        reader.join();
        qInfo("a read cancelled after 300 ms ended %lld ms after the cancel", cancelled.elapsed());
        QCOMPARE(outcome, ReadOutcome::PacketError);
        QVERIFY(timer.elapsed() < 5000);
    }

    // A wrong control byte is told as such; stray bytes before the answer leave one more byte
    // after its 7000th, which makes the read a packet error. Both are final: with real time-outs
    // (70 s a read) the read ends as soon as the answer has come.
    void faultyAnswers_data() {
        QTest::addColumn<int>("com");
        QTest::addColumn<ReadOutcome>("outcome");
        QTest::newRow("wrong control byte") << kBadControl << ReadOutcome::ControlByteError;
        QTest::newRow("stray bytes before the answer") << kStray << ReadOutcome::PacketError;
    }
    void faultyAnswers() {
        QFETCH(int, com);
        QFETCH(ReadOutcome, outcome);
        WindowsSerialSystem system;
        ConsolePort port(system);
        QCOMPARE(port.ConnectPort(ItemOf(com)).result, ConnectResult::Opened);
        ImageBytes image{};
        QElapsedTimer took;
        took.start();
        QCOMPARE(ReceiveImage(port, image), outcome);
        qInfo("the read ended after %lld ms", took.elapsed());
        QVERIFY(took.elapsed() < 20000);
        QCOMPARE(FileBytes(SimFile(com, QStringLiteral("record.bin"))),
                 QByteArray(1, char(kReadCommand)));
    }

    // A console holding values the program never makes itself, through the window: read, named
    // after " Прочитано", shown, kept as a backup byte for byte, and written back by "Записать"
    // without a question.
    void unusualConsoleIsReadAndWrittenBack() {
        WindowsSerialSystem system;
        test::FormFixture fx(system);
        TForm1& form = *fx.form;
        while (form.ComboBox1->currentIndex() < ItemOf(kUnusual))
            QTest::keyClick(form.ComboBox1, Qt::Key_Down);
        QCOMPARE(form.ComboBox1->currentIndex(), ItemOf(kUnusual));
        const qsizetype before = test::LogLines().size();

        QTest::mouseClick(form.Button5, Qt::LeftButton);

        const QStringList added = test::LogLines().mid(before);
        QCOMPARE(added.size(), 5);
        QVERIFY(test::IsTimedLine(added[1], QStringLiteral(" Прочитано")));
        QCOMPARE(added.mid(2),
                 (QStringList{QStringLiteral("строка 1: код типа 3"),
                              QStringLiteral("строка 2: у типа «Цифр. АУ» байт линии 77"),
                              QStringLiteral("строка 3: в имени байт 0x09")}));
        QCOMPARE(fx.state.Table.Cells().Text(kTypeColumn, 1), QStringLiteral("Код 3"));
        QCOMPARE(fx.state.Table.Cells().Text(kNameColumn, 3), QStringLiteral("\tC"));
        const ImageBytes console = fx.state.Table.Image();
        const QStringList backups = QDir(QStringLiteral("backups")).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(FileBytes(QStringLiteral("backups/") + backups[0]), test::AsBytes(console));

        // The write's differences window names no value the console lacks; Enter sends.
        test::DifferencesSeen seen;
        test::ConfirmingWrite([&] { QTest::mouseClick(form.Button1, Qt::LeftButton); }, &seen);

        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.note, QString());
        // As the console gave it, but for the line byte of «Цифр. АУ», which the window writes 0.
        ImageBytes expected = console;
        expected[LineCodeOffset(2)] = 0;
        QTRY_COMPARE_WITH_TIMEOUT(FileBytes(SimFile(kUnusual, QStringLiteral("received.zmr"))),
                                  test::AsBytes(expected), 10000);
    }

    void missingPortIsNoDevice() {
        WindowsSerialSystem system;
        OpenError error;
        QVERIFY(!system.Open(QStringLiteral("\\\\.\\COM29"), &error));
        QCOMPARE(error.cause, OpenFailure::NoDevice);
        QVERIFY(!system.Open(QStringLiteral("LPT1"), &error));
        QCOMPARE(error.cause, OpenFailure::NoDevice);
    }

    void lineSettingsAreRaw115200() {
        WindowsSerialSystem system;
        auto device = system.Open(QStringLiteral("\\\\.\\COM%1").arg(kAnswers));
        QVERIFY(device);
        LineSettings settings;
        QVERIFY(device->GetLineSettings(settings));
        settings.BaudRate = 115200;
        settings.ByteSize = 8;
        settings.Parity = 0;
        settings.StopBits = 0;
        QVERIFY(device->SetLineSettings(settings));
        LineSettings now;
        QVERIFY(device->GetLineSettings(now));
        QCOMPARE(now.BaudRate, 115200u);
        QCOMPARE(int(now.ByteSize), 8);
        QCOMPARE(int(now.Parity), 0);
        QCOMPARE(int(now.StopBits), 0);
    }
};

QTEST_MAIN(TestWineSerial)
#include "test_wine_serial.moc"
