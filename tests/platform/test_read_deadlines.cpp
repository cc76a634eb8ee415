// The time rules every serial device follows (the machine's and the tests' fake): when a read
// ends, from the port's time-out record, the bytes asked and the bytes so far; how long a write
// may take.
#include "platform/SerialDevice.h"
#include "platform/SerialDrain.h"

#include <QTest>

#include <chrono>
#include <limits>
#include <optional>
#include <thread>

using namespace zumir;

using Ms = std::optional<std::uint64_t>;
Q_DECLARE_METATYPE(Ms)
Q_DECLARE_METATYPE(zumir::CommTimeouts)

namespace {

CommTimeouts Timeouts(std::uint32_t interval, std::uint32_t multiplier, std::uint32_t constant) {
    CommTimeouts timeouts;
    timeouts.ReadIntervalTimeout = interval;
    timeouts.ReadTotalTimeoutMultiplier = multiplier;
    timeouts.ReadTotalTimeoutConstant = constant;
    return timeouts;
}

} // namespace

class TestReadDeadlines : public QObject {
    Q_OBJECT

private slots:
    void deadlines_data() {
        QTest::addColumn<CommTimeouts>("timeouts");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("got");
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<Ms>("afterStart");
        QTest::addColumn<Ms>("afterLastByte");
        const Ms none;
        QTest::newRow("all zero: waits for ever")
            << Timeouts(0, 0, 0) << 7000 << 0 << false << none << none;
        QTest::newRow("10 ms a byte over 7000 bytes")
            << Timeouts(0, 10, 0) << 7000 << 0 << false << Ms(70000) << none;
        QTest::newRow("bytes so far leave the total alone")
            << Timeouts(0, 10, 0) << 7000 << 6999 << false << Ms(70000) << none;
        QTest::newRow("constant and multiplier add up")
            << Timeouts(0, 10, 500) << 1 << 0 << false << Ms(510) << none;
        QTest::newRow("constant alone") << Timeouts(0, 0, 3) << 1 << 0 << false << Ms(3) << none;
        QTest::newRow("interval before the first byte: no limit")
            << Timeouts(50, 0, 0) << 10 << 0 << false << none << none;
        QTest::newRow("interval after a byte")
            << Timeouts(50, 0, 0) << 10 << 3 << false << none << Ms(50);
        QTest::newRow("interval and total")
            << Timeouts(20, 1, 100) << 10 << 5 << false << Ms(110) << Ms(20);
        QTest::newRow("maximal interval alone: at once")
            << Timeouts(kMaxTimeout, 0, 0) << 10 << 0 << true << Ms(0) << none;
        QTest::newRow("at once, bytes there or not")
            << Timeouts(kMaxTimeout, 0, 0) << 10 << 4 << true << Ms(0) << none;
        QTest::newRow("maximal interval beside a total is no interval")
            << Timeouts(kMaxTimeout, 0, 100) << 10 << 4 << false << Ms(100) << none;
        // The largest record does not wrap around.
        QTest::newRow("largest multiplier")
            << Timeouts(0, 0xFFFFFFFFu, 0xFFFFFFFFu) << 7000 << 0 << false
            << Ms(std::uint64_t{0xFFFFFFFFu} * 7001) << none;
    }
    void deadlines() {
        QFETCH(CommTimeouts, timeouts);
        QFETCH(int, asked);
        QFETCH(int, got);
        QFETCH(bool, immediate);
        QFETCH(Ms, afterStart);
        QFETCH(Ms, afterLastByte);
        const ReadDeadlines deadlines = ReadDeadlinesOf(timeouts, static_cast<std::size_t>(asked),
                                                        static_cast<std::size_t>(got));
        QCOMPARE(deadlines.immediate, immediate);
        QCOMPARE(deadlines.afterStartMs, afterStart);
        QCOMPARE(deadlines.afterLastByteMs, afterLastByte);
    }

    // A time-out's milliseconds on the device's clock: scaled by its unit, and no longer than a
    // day, however large the record's sums (a multiplier of 4294967295 ms for 7000 bytes would
    // overflow the clock's nanoseconds).
    void spans() {
        using std::chrono::hours;
        using std::chrono::microseconds;
        using std::chrono::milliseconds;
        QCOMPARE(SpanOf(25, milliseconds(1)),
                 std::chrono::steady_clock::duration(milliseconds(25)));
        QCOMPARE(SpanOf(25, microseconds(10)),
                 std::chrono::steady_clock::duration(microseconds(250)));
        QCOMPARE(SpanOf(0, milliseconds(1)), std::chrono::steady_clock::duration::zero());
        const auto day = std::chrono::steady_clock::duration(hours(24));
        QCOMPARE(SpanOf(24ull * 3600 * 1000, milliseconds(1)), day);
        QCOMPARE(SpanOf(std::uint64_t{4294967295} * 7000, milliseconds(1)), day);
        QCOMPARE(SpanOf(std::numeric_limits<std::uint64_t>::max(), milliseconds(1)), day);
    }

    // A write is given what is left of its time and takes off what it used, never below zero.
    void writeTakesItsTimeOffWhatIsLeft() {
        using Clock = std::chrono::steady_clock;
        const auto unit = std::chrono::microseconds(100); // a "millisecond" of 0.1 ms
        std::uint64_t left = 1000;
        Clock::time_point deadline;
        const auto before = Clock::now();
        QVERIFY(WriteWithinTimeLeft(left, unit, [&](Clock::time_point until) {
            deadline = until;
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // 200 units
            return true;
        }));
        QVERIFY(deadline >= before + std::chrono::milliseconds(100));
        QVERIFY(deadline <= Clock::now() + std::chrono::milliseconds(100));
        QVERIFY2(left <= 800, QByteArray::number(qulonglong(left)));

        // Used beyond what was left: nothing is left, and the write's answer stands.
        left = 5;
        QVERIFY(!WriteWithinTimeLeft(left, unit, [](Clock::time_point) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // 50 units
            return false;
        }));
        QCOMPARE(left, std::uint64_t{0});
    }
};

QTEST_GUILESS_MAIN(TestReadDeadlines)
#include "test_read_deadlines.moc"
