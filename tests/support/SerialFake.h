#pragma once
// A fake serial system for tests: ports whose bytes arrive at set times of a fake clock, so that
// reads that end at their time-out take no real time, and every read and write is recorded. A
// line may also be told to wait in real time, for tests that act while an exchange waits.
#include "platform/SerialDevice.h"

#include <QByteArray>

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zumir {

class FakeSerialLine {
public:
    struct ReadRecord {
        std::size_t requested = 0;
        std::size_t received = 0;
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
    };
    struct WriteRecord {
        std::size_t requested = 0;
        // The bytes that left the line.
        std::size_t left = 0;
        // The time the write was given.
        std::uint64_t limitMs = 0;
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
    };

    // The bytes reach the port at the given time of the fake clock.
    void Arrive(std::int64_t atMs, const QByteArray& bytes);
    // From this time on the line is hung up: reads end, writes fail.
    void HangUpAt(std::int64_t atMs) { hangUpMs_ = atMs; }
    std::int64_t NowMs() const { return nowMs_; }
    bool IsOpen() const { return open_; }

    // What the port is: GetLineSettings fails on one that is no serial port.
    bool isSerialPort = true;
    // Every open of the port is refused for this cause.
    std::optional<OpenFailure> refusal;
    // What the system says of the port's device (none: it tells nothing).
    std::optional<PortDescription> description;
    LineSettings settings;
    // The time-outs a fresh open reports, and those in force.
    CommTimeouts timeoutsAtOpen;
    CommTimeouts timeouts;
    // Writes fail at once when they would take this many bytes in all, with the system's error
    // writeError.
    std::optional<std::size_t> writeLimit;
    // The line lets out this many bytes in all and holds back the rest for ever (flow control
    // that never lets go, a console that takes nothing): a write waits out the time it was
    // given and fails.
    std::optional<std::size_t> drainLimit;
    // Waits take as long in real time as on the fake clock (a millisecond each) and end early
    // when the transfer is cancelled; the clock then moves on by the real time waited.
    bool waitsInRealTime = false;
    // Called after each write with the bytes it accepted: the fake console answers through it.
    std::function<void(FakeSerialLine&, const QByteArray&)> onWrite;

    int writeError = EIO;
    int opens = 0;
    int settingsChanges = 0;
    // How often the bytes that had arrived and not been read were dropped.
    int inputDiscards = 0;
    QByteArray written;
    std::vector<ReadRecord> reads;
    std::vector<WriteRecord> writes;
    // The pauses asked of the port (SerialDevice::Pause), in milliseconds.
    std::vector<std::uint32_t> pauses;

private:
    friend class FakeSerialDevice;
    friend class FakeSerialSystem;
    struct Arrival {
        std::int64_t atMs;
        QByteArray bytes;
    };
    std::size_t Read(std::uint8_t* buffer, std::size_t n, TransferControl& control);
    bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
               TransferControl& control);
    void DiscardInput();
    bool HungUp() const { return hangUpMs_ && *hangUpMs_ <= nowMs_; }
    // Moves the clock on to untilMs, or, waiting in real time, as far as it gets before control
    // is cancelled. False when it was cancelled first.
    bool WaitUntil(std::int64_t untilMs, const TransferControl& control);

    std::int64_t nowMs_ = 0;
    std::optional<std::int64_t> hangUpMs_;
    std::deque<Arrival> arrivals_;
    // Why the last write failed.
    WriteFault writeFault_;
    bool open_ = false;
};

class FakeSerialSystem : public SerialSystem {
public:
    // The fake port behind "\\.\COMn", made on first use.
    FakeSerialLine& Line(int number);
    using SerialSystem::Open;
    // No line: NoDevice; a line already open: Held.
    std::unique_ptr<SerialDevice> Open(const QString& path, OpenError* error) override;
    std::optional<PortDescription> Describe(const QString& path) override;
    int OpenAttempts() const { return openAttempts_; }

private:
    std::map<int, std::unique_ptr<FakeSerialLine>> lines_;
    int openAttempts_ = 0;
};

} // namespace zumir
