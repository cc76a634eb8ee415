// The port operations and the two exchanges over fake ports on a fake clock, so that reads that
// run into their 70 s time-out take no real time. What they report comes back as outcomes; the
// window's tests check the log lines made of them.
#include "link/ConsoleExchange.h"
#include "link/SerialPort.h"
#include "tests/support/SerialFake.h"
#include "tests/support/TestSupport.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QTest>

#include <cerrno>

#include <cstring>

#include <thread>

using namespace zumir;
using zumir::test::AsBytes;

namespace {

struct LinkFixture {
    FakeSerialSystem fake;
    ConsolePort port{fake};
};

// The same line settings record, field by field: termios has padding, whose bytes a copy need
// not keep.
bool SameLineRecord(const NativeLineRecord& a, const NativeLineRecord& b) {
#ifdef _WIN32
    return a.bytes == b.bytes;
#else
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && a.c_ispeed == b.c_ispeed &&
           a.c_ospeed == b.c_ospeed;
#endif
}

struct Piece {
    std::int64_t afterMs; // after the read command
    int length;           // taken from the stream in turn
};

// A console that answers the read command with the stream cut into pieces.
void AnswerWith(FakeSerialLine& line, const QByteArray& stream, const QList<Piece>& pieces,
                std::optional<std::int64_t> hangUpAfterMs = std::nullopt) {
    line.onWrite = [=](FakeSerialLine& l, const QByteArray& bytes) {
        if (bytes != QByteArray(1, char(kReadCommand)))
            return;
        int from = 0;
        for (const Piece& p : pieces) {
            l.Arrive(l.NowMs() + p.afterMs, stream.mid(from, p.length));
            from += p.length;
        }
        if (hangUpAfterMs)
            l.HangUpAt(l.NowMs() + *hangUpAfterMs);
    };
}

} // namespace

Q_DECLARE_METATYPE(QList<Piece>)
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(zumir::ReadOutcome)
Q_DECLARE_METATYPE(zumir::ConnectResult)
Q_DECLARE_METATYPE(zumir::OpenFailure)
Q_DECLARE_METATYPE(zumir::WriteFailure)

class LinkExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void portPaths() {
        QCOMPARE(PortPaths.size(), size_t(30));
        QCOMPARE(PortPaths[0], QStringLiteral("\\\\.\\COM1"));
        QCOMPARE(PortPaths[9], QStringLiteral("\\\\.\\COM10"));
        QCOMPARE(PortPaths[29], QStringLiteral("\\\\.\\COM30"));
    }

    void probeLogsPortsThatOpenAndChangesNothing() {
        LinkFixture fx;
        fx.fake.Line(1);
        fx.fake.Line(2).isSerialPort = false;
        fx.fake.Line(3);
        fx.fake.Line(4);
        fx.fake.Line(30);
        fx.fake.Line(12).refusal = OpenFailure::NoPermission;
        fx.fake.Line(17).refusal = OpenFailure::NoPermission;
        fx.fake.Line(18).refusal = OpenFailure::SystemError;
        auto heldElsewhere = fx.fake.Open(QStringLiteral("COM4"));
        QVERIFY(heldElsewhere);

        const PortScan scan = fx.port.ScanPorts();

        QCOMPARE(scan.opened, (std::vector<int>{1, 3, 30}));
        QCOMPARE(scan.denied, (std::vector<int>{12, 17}));
        QCOMPARE(fx.fake.OpenAttempts(), 31); // 30 ports and the one held above
        for (int n : {1, 2, 3, 30}) {
            QCOMPARE(fx.fake.Line(n).opens, 1);
            QVERIFY(!fx.fake.Line(n).IsOpen());
            QCOMPARE(fx.fake.Line(n).settingsChanges, 0);
            QVERIFY(fx.fake.Line(n).written.isEmpty());
        }
        QVERIFY(fx.fake.Line(4).IsOpen());
        QVERIFY(!fx.port.PortIsOpen());
    }

    void probeWithoutPortsFindsNone() {
        LinkFixture fx;
        const PortScan scan = fx.port.ScanPorts();
        QVERIFY(scan.opened.empty());
        QVERIFY(scan.denied.empty());
        QCOMPARE(fx.fake.OpenAttempts(), 30);
    }

    void connectSetsUpTheLine() {
        LinkFixture fx;
        FakeSerialLine& line = fx.fake.Line(3);
        line.settings.BaudRate = 9600;
        line.settings.ByteSize = 7;
        line.settings.Parity = 2;
        line.settings.StopBits = 2;
        // The port's own record (flow control and all), recognisable byte for byte.
        NativeLineRecord own;
        auto* ownBytes = reinterpret_cast<unsigned char*>(&own);
        for (std::size_t i = 0; i < sizeof own; ++i)
            ownBytes[i] = static_cast<unsigned char>(i * 7 + 1);
        line.settings.Native = own;
        line.timeoutsAtOpen = {3, 0, 25};

        const ConnectOutcome outcome = fx.port.ConnectPort(2);

        QVERIFY(outcome.Opened());
        QCOMPARE(outcome.devicePath, QStringLiteral("\\\\.\\COM3"));
        QVERIFY(line.IsOpen());
        QVERIFY(fx.port.PortIsOpen());
        QCOMPARE(line.settings.BaudRate, 115200u);
        QCOMPARE(int(line.settings.ByteSize), 8);
        QCOMPARE(int(line.settings.Parity), 0);
        QCOMPARE(int(line.settings.StopBits), 0);
        // Everything else as the port reported it.
        QVERIFY(SameLineRecord(line.settings.Native, own));
        QCOMPARE(line.timeouts.ReadTotalTimeoutMultiplier, 10u);
        QCOMPARE(line.timeouts.ReadIntervalTimeout, 3u);
        QCOMPARE(line.timeouts.ReadTotalTimeoutConstant, 25u);
        QVERIFY(line.written.isEmpty()); // the set-up sends nothing
    }

    void connectWithoutAPortFails_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<ConnectResult>("result");
        QTest::addColumn<QString>("path");
        QTest::addColumn<OpenFailure>("cause"); // where the system was asked
        const auto com = [](int n) { return QStringLiteral("\\\\.\\COM%1").arg(n); };
        const OpenFailure none = OpenFailure::NoDevice; // the outcome's default
        QTest::newRow("nothing chosen")
            << -1 << 0 << ConnectResult::NoPortChosen << QString() << none;
        QTest::newRow("empty item") << 30 << 0 << ConnectResult::NoPortChosen << QString() << none;
        QTest::newRow("beyond the list")
            << 31 << 0 << ConnectResult::NoPortChosen << QString() << none;
        QTest::newRow("no device")
            << 4 << 1 << ConnectResult::CannotOpen << com(5) << OpenFailure::NoDevice;
        QTest::newRow("not a serial port")
            << 1 << 1 << ConnectResult::CannotOpen << com(2) << OpenFailure::NotASerialPort;
        QTest::newRow("held by another program")
            << 2 << 1 << ConnectResult::CannotOpen << com(3) << OpenFailure::Held;
        QTest::newRow("no permission")
            << 5 << 1 << ConnectResult::CannotOpen << com(6) << OpenFailure::NoPermission;
    }
    void connectWithoutAPortFails() {
        QFETCH(int, index);
        QFETCH(int, attempts);
        QFETCH(ConnectResult, result);
        QFETCH(QString, path);
        QFETCH(OpenFailure, cause);
        LinkFixture fx;
        FakeSerialLine& first = fx.fake.Line(1);
        fx.fake.Line(2).isSerialPort = false;
        fx.fake.Line(3);
        fx.fake.Line(6).refusal = OpenFailure::NoPermission;
        auto other = fx.fake.Open(QStringLiteral("COM3"));
        // A port held before must not survive the failure.
        QVERIFY(fx.port.ConnectPort(0).Opened());
        const int before = fx.fake.OpenAttempts();

        const ConnectOutcome outcome = fx.port.ConnectPort(index);

        QCOMPARE(fx.fake.OpenAttempts() - before, attempts);
        QVERIFY(!outcome.Opened());
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.devicePath, path);
        QCOMPARE(outcome.error.cause, cause);
        QVERIFY(!fx.port.PortIsOpen());
        QVERIFY(!first.IsOpen());
        QVERIFY(!fx.fake.Line(2).IsOpen());
        QVERIFY(fx.fake.Line(3).IsOpen()); // still the other program's
    }

    void connectingAgainClosesTheHeldPort() {
        LinkFixture fx;
        FakeSerialLine& one = fx.fake.Line(1);
        FakeSerialLine& three = fx.fake.Line(3);
        QVERIFY(fx.port.ConnectPort(0).Opened());
        QVERIFY(fx.port.ConnectPort(2).Opened());
        QVERIFY(!one.IsOpen());
        QVERIFY(three.IsOpen());
        QVERIFY(fx.port.ConnectPort(2).Opened()); // the same port again: closed first, so it opens
        QCOMPARE(three.opens, 2);
        QVERIFY(three.IsOpen());
    }

    // The window's port goes with the window: no device stays held for the rest of the run.
    void destroyingTheOwnerClosesItsPort() {
        FakeSerialSystem fake;
        FakeSerialLine& line = fake.Line(1);
        {
            ConsolePort port(fake);
            QVERIFY(port.ConnectPort(0).Opened());
            QVERIFY(line.IsOpen());
        }
        QVERIFY(!line.IsOpen());
        QVERIFY(fake.Open(QStringLiteral("COM1")));
    }

    void sendByteNeedsAnOpenPort() {
        LinkFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        QVERIFY(!fx.port.SendByte(0x33));
        QVERIFY(fx.port.ConnectPort(0).Opened());
        QVERIFY(fx.port.SendByte(0x33));
        QCOMPARE(line.written, QByteArray("\x33"));
        line.writeLimit = 1;
        QVERIFY(!fx.port.SendByte(0x05)); // the caller learns of a byte that did not go out
    }

    void readExchange_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<Piece>>("pieces");
        QTest::addColumn<std::optional<std::int64_t>>("hangUp");
        QTest::addColumn<std::uint32_t>("constant");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<qint64>>("durations"); // of each read on the fake clock; -1: any
        QTest::addColumn<ReadOutcome>("outcome");
        QTest::addColumn<QByteArray>("after");    // the image afterwards
        QTest::addColumn<QByteArray>("leftover"); // arrived before the read command
        QTest::addColumn<QString>("refused");     // why a whole answer was: "overrun"

        const QByteArray sample = AsBytes(sim::SampleImage());
        const ReadOutcome received = ReadOutcome::Received;
        const ReadOutcome packet = ReadOutcome::PacketError;
        const ReadOutcome control = ReadOutcome::ControlByteError;
        const std::optional<std::int64_t> none;
        QByteArray badControl = sample;
        badControl[kControlByteOffset] = 0x35;
        const QByteArray untouched(kImageSize, '\xEE');

        QTest::newRow("whole answer")
            << sample << QList<Piece>{{1, 7000}} << none << 0u << QList<int>{7000}
            << QList<qint64>{1} << received << QByteArray(sample) << QByteArray() << QString();
        QTest::newRow("no answer: five reads of 70 s")
            << QByteArray() << QList<Piece>{} << none << 0u << QList<int>{0, 0, 0, 0, 0}
            << QList<qint64>{70000, 70000, 70000, 70000, 70000} << packet << QByteArray(untouched)
            << QByteArray() << QString();
        QTest::newRow("no answer, port's own constant")
            << QByteArray() << QList<Piece>{} << none << 25u << QList<int>{0, 0, 0, 0, 0}
            << QList<qint64>{70025, 70025, 70025, 70025, 70025} << packet << QByteArray(untouched)
            << QByteArray() << QString();
        QTest::newRow("6999 bytes")
            << sample.left(6999) << QList<Piece>{{1, 6999}} << none << 0u
            << QList<int>{6999, 0, 0, 0, 0} << QList<qint64>{70000, 70000, 70000, 70000, 70000}
            << packet << QByteArray(sample.left(6999) + untouched.right(1)) << QByteArray()
            << QString();
        QTest::newRow("two pieces to two reads")
            << sample << QList<Piece>{{1, 3000}, {75000, 4000}} << none << 0u
            << QList<int>{3000, 4000, 0, 0, 0} << QList<qint64>{70000, 70000, 70000, 70000, 70000}
            << packet << QByteArray(sample.mid(3000) + untouched.right(3000)) << QByteArray()
            << QString();
        QTest::newRow("two pieces within one read")
            << sample << QList<Piece>{{1, 3000}, {2000, 4000}} << none << 0u << QList<int>{7000}
            << QList<qint64>{2000} << received << QByteArray(sample) << QByteArray() << QString();
        QTest::newRow("a later read delivers the whole answer")
            << sample.left(3000) + sample << QList<Piece>{{1, 3000}, {80000, 7000}} << none << 0u
            << QList<int>{3000, 7000} << QList<qint64>{70000, 10000} << received
            << QByteArray(sample) << QByteArray() << QString();
        // A byte right after the 7000th: the answer is not where the read began. A whole answer
        // of the wrong form is final: the console answers once, so no further attempt waits.
        QTest::newRow("bytes beyond 7000 end the read at once")
            << sample + "XYZ" << QList<Piece>{{1, 7003}} << none << 0u << QList<int>{7000}
            << QList<qint64>{1} << packet << QByteArray(sample) << QByteArray()
            << QStringLiteral("overrun");
        QTest::newRow("a byte after the 7000th: a repeated answer is not waited for")
            << sample + "X" + sample << QList<Piece>{{1, 7001}, {30000, 7000}} << none << 0u
            << QList<int>{7000} << QList<qint64>{1} << packet << QByteArray(sample) << QByteArray()
            << QStringLiteral("overrun");
        QTest::newRow("wrong control byte")
            << badControl << QList<Piece>{{1, 7000}} << none << 0u << QList<int>{7000}
            << QList<qint64>{1} << control << QByteArray(badControl) << QByteArray() << QString();
        QTest::newRow("wrong control byte: a repeated answer is not waited for")
            << badControl + sample << QList<Piece>{{1, 7000}, {30000, 7000}} << none << 0u
            << QList<int>{7000} << QList<qint64>{1} << control << QByteArray(badControl)
            << QByteArray() << QString();
        const QByteArray strayThree = QByteArray(3, '\xA5') + sample;
        QTest::newRow("stray bytes before the answer")
            << strayThree << QList<Piece>{{1, 7003}} << none << 0u << QList<int>{7000}
            << QList<qint64>{1} << packet << QByteArray(strayThree.left(7000)) << QByteArray()
            << QStringLiteral("overrun");
        QTest::newRow("hang-up in the middle")
            << sample << QList<Piece>{{1, 100}} << std::optional<std::int64_t>(500) << 0u
            << QList<int>{100, 0, 0, 0, 0} << QList<qint64>{500, 0, 0, 0, 0} << packet
            << QByteArray(sample.left(100) + untouched.right(6900)) << QByteArray() << QString();
        QTest::newRow("the tail of an earlier answer is dropped")
            << sample << QList<Piece>{{1, 7000}} << none << 0u << QList<int>{7000}
            << QList<qint64>{1} << received << QByteArray(sample) << QByteArray(1, '\xA5')
            << QString();
        // Dropped before the command goes out: what comes after it counts, however soon.
        const QByteArray shifted = (QByteArray(1, '\xA5') + sample).left(kImageSize);
        QTest::newRow("a stray byte at once after the command counts")
            << QByteArray(1, '\xA5') + sample << QList<Piece>{{0, 7001}} << none << 0u
            << QList<int>{7000} << QList<qint64>{0} << packet << shifted << QByteArray()
            << QStringLiteral("overrun");
        // Whole and of the right form: the console's own configuration, whatever it holds.
        QByteArray noAddresses = sample;
        noAddresses[kAddressCountOffset] = 0;
        noAddresses[kAddressCountOffset + 1] = 0;
        QTest::newRow("an answer with no addresses")
            << noAddresses << QList<Piece>{{1, 7000}} << none << 0u << QList<int>{7000}
            << QList<qint64>{1} << received << noAddresses << QByteArray() << QString();
        QByteArray unusual = sample;
        for (int row = 1; row <= kRowCount; ++row) {
            unusual[TypeCodeOffset(row)] = char(row % 256);
            unusual[LineCodeOffset(row)] = char(255 - row % 256);
            unusual[NameOffset(row)] = char(row % 32);
        }
        QTest::newRow("an answer of unusual values in every row")
            << unusual << QList<Piece>{{1, 7000}} << none << 0u << QList<int>{7000}
            << QList<qint64>{1} << received << unusual << QByteArray() << QString();
        // A short answer is waited for again: a later read may get the whole of it.
        QTest::newRow("a short answer, then a whole one")
            << sample.left(10) + sample << QList<Piece>{{1, 10}, {71000, 7000}} << none << 0u
            << QList<int>{10, 7000} << QList<qint64>{70000, 1000} << received << QByteArray(sample)
            << QByteArray() << QString();
    }
    void readExchange() {
        QFETCH(QByteArray, stream);
        QFETCH(QList<Piece>, pieces);
        QFETCH(std::optional<std::int64_t>, hangUp);
        QFETCH(std::uint32_t, constant);
        QFETCH(QList<int>, counts);
        QFETCH(QList<qint64>, durations);
        QFETCH(ReadOutcome, outcome);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, leftover);
        QFETCH(QString, refused);
        LinkFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        line.timeoutsAtOpen.ReadTotalTimeoutConstant = constant;
        AnswerWith(line, stream, pieces, hangUp);
        QVERIFY(fx.port.ConnectPort(0).Opened());
        line.Arrive(line.NowMs(), leftover);
        ImageBytes image;
        image.fill(0xEE);
        ExchangeProgress progress;

        ReadFault fault;
        QCOMPARE(ReceiveImage(fx.port, image, &progress, &fault), outcome);

        QCOMPARE(line.written, QByteArray(1, char(kReadCommand))); // sent once, never repeated
        QCOMPARE(line.inputDiscards, 1);
        QCOMPARE(progress.Attempt(), int(counts.size()));
        // Each read of the whole answer, and after each that got it whole one of a byte for at
        // most two byte times.
        qsizetype next = 0;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            QVERIFY(next < qsizetype(line.reads.size()));
            const auto& read = line.reads[static_cast<std::size_t>(next++)];
            QCOMPARE(read.requested, size_t(kImageSize));
            QCOMPARE(int(read.received), counts[i]);
            QCOMPARE(read.endMs - read.startMs, durations[i]);
            if (counts[i] != kImageSize)
                continue;
            QVERIFY(next < qsizetype(line.reads.size()));
            const auto& watch = line.reads[static_cast<std::size_t>(next++)];
            QCOMPARE(watch.requested, size_t(1));
            QVERIFY(watch.endMs - watch.startMs <= qint64(WireTimeMs(2)));
        }
        QCOMPARE(qsizetype(line.reads.size()), next);
        // A refused whole answer says why; a received one, or none that came whole, nothing.
        QCOMPARE(fault.overrun, refused == QStringLiteral("overrun"));
        // Every read wrote from the first byte; what no read reached kept its content.
        QCOMPARE(AsBytes(image), after);
        QVERIFY(fx.port.PortIsOpen()); // closing is the caller's decision
    }

    void writeExchange_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("writeLimit"); // -1: no limit
        QTest::addColumn<int>("drainLimit"); // -1: no limit
        QTest::addColumn<unsigned>("pause");
        QTest::addColumn<int>("sent");
        QTest::addColumn<qint64>("endMs"); // on the fake clock
        // Why a failed write failed, as SendImage reports it; the device's error for a write
        // that fails at once.
        QTest::addColumn<WriteFailure>("cause");
        QTest::addColumn<int>("systemError");
        // Twice the wire time of the command and the block, plus a second.
        const qint64 limit = 2216;
        using F = WriteFailure;
        QTest::newRow("command and block")
            << true << -1 << -1 << 0u << 7001 << qint64(0) << F::None << 0;
        QTest::newRow("with the pause of the file command")
            << true << -1 << -1 << 1u << 7001 << qint64(0) << F::None << 0;
        QTest::newRow("no port") << false << -1 << -1 << 0u << 0 << qint64(0) << F::PortClosed << 0;
        QTest::newRow("command fails")
            << true << 0 << -1 << 0u << 0 << qint64(0) << F::DeviceError << EIO;
        QTest::newRow("block falls short")
            << true << 3000 << -1 << 0u << 3000 << qint64(0) << F::DeviceError << ENXIO;
        QTest::newRow("the line takes nothing")
            << true << -1 << 0 << 0u << 0 << limit << F::TimedOut << 0;
        QTest::newRow("the line holds the block back")
            << true << -1 << 3001 << 0u << 3001 << limit << F::TimedOut << 0;
        QTest::newRow("held back, with the pause")
            << true << -1 << 3001 << 1u << 3001 << limit << F::TimedOut << 0;
    }
    void writeExchange() {
        QFETCH(bool, connected);
        QFETCH(int, writeLimit);
        QFETCH(int, drainLimit);
        QFETCH(unsigned, pause);
        QFETCH(int, sent);
        QFETCH(qint64, endMs);
        QFETCH(WriteFailure, cause);
        QFETCH(int, systemError);
        LinkFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        if (connected)
            QVERIFY(fx.port.ConnectPort(0).Opened());
        if (systemError != 0)
            line.writeError = systemError;
        if (writeLimit >= 0)
            line.writeLimit = size_t(writeLimit);
        if (drainLimit >= 0)
            line.drainLimit = size_t(drainLimit);
        const ImageBytes image = sim::SampleImage();
        ExchangeProgress progress;

        WriteFault fault{WriteFailure::Cancelled, -1};
        const bool ok = SendImage(fx.port, image, pause, &progress, &fault);

        QCOMPARE(ok, sent == kImageSize + 1);
        QCOMPARE(fault, (WriteFault{cause, systemError}));
        QCOMPARE(line.written, (QByteArray(1, char(kWriteCommand)) + AsBytes(image)).left(sent));
        // A failed write leaves no port held.
        QCOMPARE(fx.port.PortIsOpen(), ok);
        QCOMPARE(line.IsOpen(), ok);
        // A write the line holds back ends when its time is up.
        QCOMPARE(line.NowMs(), endMs);
        if (connected)
            QCOMPARE(line.writes.front().limitMs, WriteTimeLimitMs(kImageSize + 1));
        QCOMPARE(progress.Attempt(), 0);
        QVERIFY(progress.GiveUpAt().has_value());
    }

    void writeTimeLimitIsTwiceTheWireTimePlusASecond() {
        QCOMPARE(WireTimeMs(7001), std::uint64_t(608)); // 7001 bytes of 10 bits at 115200 baud
        QCOMPARE(WriteTimeLimitMs(7001), std::uint64_t(2216));
        QCOMPARE(WriteTimeLimitMs(1), std::uint64_t(1001));
    }

    // Cancelled from another thread while it waits, a read ends at once as one that got no
    // answer (no further attempts), and a write that the line holds back fails and closes the
    // port. The fake waits in real time here, until the cancel.
    void cancelEndsAWaitingExchange_data() {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void cancelEndsAWaitingExchange() {
        QFETCH(bool, write);
        LinkFixture fx;
        FakeSerialLine& line = fx.fake.Line(1);
        line.waitsInRealTime = true;
        line.drainLimit = 1;
        QVERIFY(fx.port.ConnectPort(0).Opened());
        fx.port.BeginExchange();
        ImageBytes image = sim::SampleImage();
        ExchangeProgress progress;
        std::optional<ReadOutcome> read;
        std::optional<bool> written;
        WriteFault fault;
        std::thread exchange([&] {
            if (write)
                written = SendImage(fx.port, image, 0, &progress, &fault);
            else
                read = ReceiveImage(fx.port, image, &progress);
        });
        QTRY_VERIFY(progress.GiveUpAt().has_value());
        fx.port.Cancel();
        exchange.join();

        QVERIFY(fx.port.Cancelled());
        if (write) {
            QCOMPARE(written, std::optional<bool>(false));
            QCOMPARE(fault, (WriteFault{WriteFailure::Cancelled, 0}));
            QVERIFY(!fx.port.PortIsOpen());
            QCOMPARE(line.written, QByteArray(1, char(kWriteCommand)));
            QVERIFY(line.NowMs() < qint64(WriteTimeLimitMs(kImageSize + 1)));
        } else {
            QCOMPARE(read, std::optional<ReadOutcome>(ReadOutcome::PacketError));
            QCOMPARE(int(line.reads.size()), 1);
            QVERIFY(line.NowMs() < 70000);
            QVERIFY(fx.port.PortIsOpen()); // closing is the caller's decision
        }
        // Cancelled, every later transfer ends at once, until the next exchange begins.
        line.waitsInRealTime = false;
        line.drainLimit.reset();
        QCOMPARE(fx.port.ReadBytes(image.data(), 1), size_t(0));
        QVERIFY(fx.port.ConnectPort(0).Opened());
        QVERIFY(!SendImage(fx.port, image, 0));
        QVERIFY(fx.port.ConnectPort(0).Opened());
        fx.port.BeginExchange();
        QVERIFY(SendImage(fx.port, image, 0));
    }

    // The time a wait has left, as the window's cancel dialog and the tool's progress line show
    // it: whole seconds, rounded up, so that a wait still running never shows "0 с".
    void timeLeftText_data() {
        QTest::addColumn<qlonglong>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("over") << -5000LL << QStringLiteral("0 с");
        QTest::newRow("none left") << 0LL << QStringLiteral("0 с");
        QTest::newRow("a millisecond") << 1LL << QStringLiteral("1 с");
        QTest::newRow("a second") << 1000LL << QStringLiteral("1 с");
        QTest::newRow("just over a second") << 1001LL << QStringLiteral("2 с");
        QTest::newRow("under a minute") << 59000LL << QStringLiteral("59 с");
        QTest::newRow("rounds up to a minute") << 59001LL << QStringLiteral("1 мин 0 с");
        QTest::newRow("minutes and seconds") << 302000LL << QStringLiteral("5 мин 2 с");
        QTest::newRow("over an hour in minutes") << 3723000LL << QStringLiteral("62 мин 3 с");
    }

    void timeLeftText() {
        QFETCH(qlonglong, ms);
        QFETCH(QString, text);
        QCOMPARE(TimeLeftText(ms), text);
    }
};

QTEST_GUILESS_MAIN(LinkExchangeTest)
#include "test_link_exchange.moc"
