// One contract, every serial device: the same cases against the machine's own devices (Linux
// terminals over the console simulator's pseudo-terminals; Windows COM ports under Wine, behind
// which with-console-sims runs the simulator) and against the fake device of tests/support, so
// that the fake the window and tool tests stand on behaves as the real ones do. Each case has a
// row per device; each row makes its device and console afresh.
#include "platform/SerialDevice.h"
#include "tests/platform/SerialContract.h"
#include "tests/support/SerialFake.h"
#include "tests/support/TestSupport.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace zumir;

Q_DECLARE_METATYPE(zumir::CommTimeouts)

namespace {

// The fake device: COM1 answers the read command with the simulator's sample image and keeps
// what is written; COM2 never sends a byte.
class FakeSerialUnderTest : public test::SerialUnderTest {
public:
    FakeSerialUnderTest() {
        FakeSerialLine& answering = system_.Line(1);
        answering.onWrite = [this](FakeSerialLine& line, const QByteArray& bytes) {
            if (bytes == QByteArray(1, '\x33'))
                line.Arrive(line.NowMs() + 1, Answer());
        };
        system_.Line(2);
    }
    std::unique_ptr<SerialDevice> OpenAnswering() override {
        return system_.Open(QStringLiteral("\\\\.\\COM1"));
    }
    std::unique_ptr<SerialDevice> OpenSilent(bool realTime) override {
        system_.Line(2).waitsInRealTime = realTime;
        return system_.Open(QStringLiteral("\\\\.\\COM2"));
    }
    QByteArray Answer() const override {
        const ImageBytes image = sim::SampleImage();
        return QByteArray(reinterpret_cast<const char*>(image.data()), kImageSize);
    }
    QByteArray ReceivedBlock() override {
        const QByteArray& written = system_.Line(1).written;
        if (written.size() < kImageSize + 1 || written[written.size() - kImageSize - 1] != '\x05')
            return {};
        return written.right(kImageSize);
    }
    std::int64_t SilentClockMs() override { return system_.Line(2).NowMs(); }

private:
    FakeSerialSystem system_;
};

// The line as the link sets it: 115200 8N1, reads of 10 ms a byte.
bool SetUpLine(SerialDevice& device) {
    LineSettings settings;
    if (!device.GetLineSettings(settings))
        return false;
    settings.BaudRate = 115200;
    settings.ByteSize = 8;
    settings.Parity = 0;
    settings.StopBits = 0;
    CommTimeouts timeouts;
    timeouts.ReadTotalTimeoutMultiplier = 10;
    return device.SetLineSettings(settings) && device.SetTimeouts(timeouts);
}

bool Send(SerialDevice& device, const QByteArray& bytes, TransferControl& control,
          std::uint64_t& timeLeftMs) {
    return device.Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        static_cast<std::size_t>(bytes.size()), timeLeftMs, control);
}

QByteArray Receive(SerialDevice& device, std::size_t n, TransferControl& control) {
    QByteArray bytes(static_cast<qsizetype>(n), '\0');
    const std::size_t got = device.Read(reinterpret_cast<std::uint8_t*>(bytes.data()), n, control);
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

} // namespace

class TestSerialContract : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SerialUnderTest> under_;

    // A row per kind of device.
    static void AddDeviceRows() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("machine") << QStringLiteral("machine");
        QTest::newRow("fake") << QStringLiteral("fake");
    }

    // The row's device and console; null (the test failed) when they cannot be had.
    test::SerialUnderTest* Under() {
        QFETCH(QString, kind);
        QString why;
        under_ = kind == u"fake" ? std::make_unique<FakeSerialUnderTest>()
                                 : test::MachineSerialUnderTest(why);
        if (!under_)
            qWarning("%s", qPrintable(why));
        return under_.get();
    }

private slots:
    void cleanup() { under_.reset(); }

    // A fresh open reports time-outs of all zero; what is set is what is read back, the line's
    // four fields as much as the time-out record.
    void keepsWhatIsSet_data() { AddDeviceRows(); }
    void keepsWhatIsSet() {
        test::SerialUnderTest* under = Under();
        QVERIFY(under);
        const auto device = under->OpenAnswering();
        QVERIFY(device);
        CommTimeouts timeouts{1, 2, 3};
        QVERIFY(device->GetTimeouts(timeouts));
        QCOMPARE(timeouts.ReadIntervalTimeout, 0u);
        QCOMPARE(timeouts.ReadTotalTimeoutMultiplier, 0u);
        QCOMPARE(timeouts.ReadTotalTimeoutConstant, 0u);
        QVERIFY(device->SetTimeouts(CommTimeouts{7, 10, 250}));
        QVERIFY(device->GetTimeouts(timeouts));
        QCOMPARE(timeouts.ReadIntervalTimeout, 7u);
        QCOMPARE(timeouts.ReadTotalTimeoutMultiplier, 10u);
        QCOMPARE(timeouts.ReadTotalTimeoutConstant, 250u);

        QVERIFY(SetUpLine(*device));
        LineSettings settings;
        QVERIFY(device->GetLineSettings(settings));
        QCOMPARE(settings.BaudRate, 115200u);
        QCOMPARE(int(settings.ByteSize), 8);
        QCOMPARE(int(settings.Parity), 0);
        QCOMPARE(int(settings.StopBits), 0);
    }

    // The read command answered: the whole image in one read, byte for byte, and the progress
    // counts all of it.
    void readsTheAnswerWhole_data() { AddDeviceRows(); }
    void readsTheAnswerWhole() {
        test::SerialUnderTest* under = Under();
        QVERIFY(under);
        const auto device = under->OpenAnswering();
        QVERIFY(device);
        QVERIFY(SetUpLine(*device));
        TransferControl control;
        std::uint64_t timeLeftMs = 1000;
        QVERIFY(Send(*device, QByteArray(1, '\x33'), control, timeLeftMs));
        const QByteArray answer = Receive(*device, kImageSize, control);
        QCOMPARE(answer.size(), kImageSize);
        QVERIFY(answer == under->Answer());
        QCOMPARE(control.Progress(), std::size_t(kImageSize));
    }

    // A console that sends nothing: the read ends with nothing, not before the deadline that
    // the time-out record gives (ReadDeadlinesOf), on the device's own clock.
    void silentReadEndsAtItsDeadline_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CommTimeouts>("timeouts");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<qint64>("deadlineMs");
        const struct {
            const char* name;
            CommTimeouts timeouts;
            int bytes;
            qint64 deadlineMs;
        } rows[] = {
            {"the whole image, 10 ms a byte", {0, 10, 0}, kImageSize, 70000},
            {"a constant alone", {0, 0, 500}, 10, 500},
            {"a byte's time and a constant", {0, 10, 200}, 100, 1200},
            {"an interval time-out waits for the total when nothing comes", {50, 10, 0}, 100, 1000},
        };
        for (const char* kind : {"machine", "fake"})
            for (const auto& row : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kind, row.name)))
                    << QString::fromLatin1(kind) << row.timeouts << row.bytes << row.deadlineMs;
    }
    void silentReadEndsAtItsDeadline() {
        QFETCH(CommTimeouts, timeouts);
        QFETCH(int, bytes);
        QFETCH(qint64, deadlineMs);
        test::SerialUnderTest* under = Under();
        QVERIFY(under);
        const auto device = under->OpenSilent(false);
        QVERIFY(device);
        QVERIFY(SetUpLine(*device));
        QVERIFY(device->SetTimeouts(timeouts));
        TransferControl control;
        const std::int64_t start = under->SilentClockMs();
        QCOMPARE(Receive(*device, std::size_t(bytes), control).size(), 0);
        QVERIFY2(under->SilentClockMs() - start >= deadlineMs,
                 qPrintable(QString::number(under->SilentClockMs() - start)));
        QCOMPARE(control.Progress(), std::size_t(0));
    }

    // "Отмена" during a read of 70 s wakes it at once; the control stays cancelled (a further
    // transfer is refused at once) until it is reset, and the device still works after it.
    void cancelEndsAWaitingRead_data() { AddDeviceRows(); }
    void cancelEndsAWaitingRead() {
        test::SerialUnderTest* under = Under();
        QVERIFY(under);
        const auto device = under->OpenSilent(true);
        QVERIFY(device);
        QVERIFY(SetUpLine(*device));
        TransferControl control;
        std::thread canceller([&control] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            control.Cancel();
        });
        QElapsedTimer timer;
        timer.start();
        const qsizetype got = Receive(*device, kImageSize, control).size();
        const qint64 ms = timer.elapsed();
        canceller.join();
        QCOMPARE(got, 0);
        QVERIFY(control.Cancelled());
        // Ended by the cancel: its time-out is 70 s.
        QVERIFY2(ms < 20000, qPrintable(QString::number(ms)));

        std::uint64_t timeLeftMs = 1000;
        QVERIFY(!Send(*device, QByteArray(1, '\x33'), control, timeLeftMs));
        QCOMPARE(Receive(*device, 1, control).size(), 0);

        control.Reset();
        QVERIFY(!control.Cancelled());
        QVERIFY(device->SetTimeouts(CommTimeouts{0, 0, 50}));
        QCOMPARE(Receive(*device, 1, control).size(), 0);
        QVERIFY(Send(*device, QByteArray(1, '\x33'), control, timeLeftMs));
    }

    // The write command and a block of every byte value reach the console whole, within the
    // time given, of which the time left is never more than was given.
    void writeReachesTheConsole_data() { AddDeviceRows(); }
    void writeReachesTheConsole() {
        test::SerialUnderTest* under = Under();
        QVERIFY(under);
        const auto device = under->OpenAnswering();
        QVERIFY(device);
        QVERIFY(SetUpLine(*device));
        const QByteArray block = test::AsBytes(test::Pattern(7));
        TransferControl control;
        // Twice the wire time and a second, as the link gives a write.
        const std::uint64_t given = 2 * 7001 * 10 * 1000 / 115200 + 1000;
        std::uint64_t timeLeftMs = given;
        QVERIFY(Send(*device, QByteArray(1, '\x05'), control, timeLeftMs));
        QVERIFY(Send(*device, block, control, timeLeftMs));
        QVERIFY(timeLeftMs <= given);
        QCOMPARE(control.Progress(), std::size_t(kImageSize));
        QVERIFY(under->ReceivedBlock() == block);
    }

    // A closed device does nothing: no settings, no transfer; a second close is harmless.
    void closedDeviceDoesNothing_data() { AddDeviceRows(); }
    void closedDeviceDoesNothing() {
        test::SerialUnderTest* under = Under();
        QVERIFY(under);
        const auto device = under->OpenAnswering();
        QVERIFY(device);
        QVERIFY(SetUpLine(*device));
        device->Close();
        LineSettings settings;
        CommTimeouts timeouts;
        QVERIFY(!device->GetLineSettings(settings));
        QVERIFY(!device->SetLineSettings(settings));
        QVERIFY(!device->GetTimeouts(timeouts));
        QVERIFY(!device->SetTimeouts(timeouts));
        TransferControl control;
        std::uint64_t timeLeftMs = 1000;
        QVERIFY(!Send(*device, QByteArray(1, '\x33'), control, timeLeftMs));
        QCOMPARE(Receive(*device, 1, control).size(), 0);
        device->DiscardInput();
        device->Close();
        // The port is free again for the next open.
        QVERIFY(under->OpenAnswering());
    }
};

QTEST_GUILESS_MAIN(TestSerialContract)
#include "test_serial_contract.moc"
