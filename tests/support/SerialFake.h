#pragma once
// A fake serial system for tests: ports whose bytes arrive at set times of a fake clock, so that
// reads that end at their time-out take no real time, and every read and write is recorded.
#include "platform/SerialDevice.h"

#include <QByteArray>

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
    LineSettings settings;
    // The time-outs a fresh open reports, and those in force.
    CommTimeouts timeoutsAtOpen;
    CommTimeouts timeouts;
    // Writes fail once this many bytes in all have been accepted.
    std::optional<std::size_t> writeLimit;
    // Called after each write with the bytes it accepted: the fake console answers through it.
    std::function<void(FakeSerialLine&, const QByteArray&)> onWrite;

    int opens = 0;
    int settingsChanges = 0;
    QByteArray written;
    std::vector<ReadRecord> reads;

private:
    friend class FakeSerialDevice;
    friend class FakeSerialSystem;
    struct Arrival {
        std::int64_t atMs;
        QByteArray bytes;
    };
    std::size_t Read(std::uint8_t* buffer, std::size_t n);
    bool Write(const std::uint8_t* data, std::size_t n);
    bool HungUp() const { return hangUpMs_ && *hangUpMs_ <= nowMs_; }

    std::int64_t nowMs_ = 0;
    std::optional<std::int64_t> hangUpMs_;
    std::deque<Arrival> arrivals_;
    bool open_ = false;
};

class FakeSerialSystem : public SerialSystem {
public:
    // The fake port behind "\\.\COMn", made on first use.
    FakeSerialLine& Line(int number);
    using SerialSystem::Open;
    // No line: NoDevice; a line already open: Held.
    std::unique_ptr<SerialDevice> Open(const QString& path, OpenError* error) override;
    int OpenAttempts() const { return openAttempts_; }

private:
    std::map<int, std::unique_ptr<FakeSerialLine>> lines_;
    int openAttempts_ = 0;
};

} // namespace zumir
