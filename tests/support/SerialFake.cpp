/*
 * Plays serial ports in memory on a clock counted in milliseconds. The system finds a line by the
 * port number in a path and hands out a device that passes its calls on to that line. The clock,
 * the queued arrivals, the written bytes and the records belong to the line, so they can still be
 * looked at after the device has closed. Reads, pauses and held writes move the clock through
 * WaitUntil, either by a jump or, with waitsInRealTime, at the pace of real time.
 */
#include "tests/support/SerialFake.h"

#include "platform/SerialLinux.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace zumir {

// Holds a plain pointer to a line it does not own, so the line must outlive the device or its
// Close. After Close the pointer is null and each call answers without a line.
class FakeSerialDevice : public SerialDevice {
public:
    explicit FakeSerialDevice(FakeSerialLine& line) : line_(&line) {}
    // The call names the class because a destructor does not dispatch to a derived override.
    // Closing here frees the line for the next Open even when the owner just drops the device.
    ~FakeSerialDevice() override { FakeSerialDevice::Close(); }

    bool GetLineSettings(LineSettings& settings) override {
        if (!line_ || !line_->isSerialPort)
            return false;
        settings = line_->settings;
        return true;
    }
    bool SetLineSettings(const LineSettings& settings) override {
        if (!line_ || !line_->isSerialPort)
            return false;
        line_->settings = settings;
        // Shared with SetTimeouts: the counter rises for each successful change of either kind,
        // even when the values are the same.
        ++line_->settingsChanges;
        return true;
    }
    bool GetTimeouts(CommTimeouts& timeouts) override {
        if (!line_)
            return false;
        timeouts = line_->timeouts;
        return true;
    }
    bool SetTimeouts(const CommTimeouts& timeouts) override {
        if (!line_)
            return false;
        line_->timeouts = timeouts;
        ++line_->settingsChanges;
        return true;
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t n, TransferControl& control) override {
        return line_ ? line_->Read(buffer, n, control) : 0;
    }
    bool Pause(std::uint32_t milliseconds, TransferControl& control) override {
        if (!line_)
            return !control.Cancelled();
        // Recorded before the cancel check, so a pause that is cancelled at once still shows in
        // the list.
        line_->pauses.push_back(milliseconds);
        if (control.Cancelled())
            return false;
        return line_->WaitUntil(line_->nowMs_ + static_cast<std::int64_t>(milliseconds), control);
    }
    bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
               TransferControl& control) override {
        if (!line_) {
            fault_ = {WriteFailure::PortClosed, 0};
            return false;
        }
        const bool sent = line_->Write(data, n, timeLeftMs, control);
        // Copied into the device, so that the reason can still be asked for after Close has
        // dropped the line.
        fault_ = line_->writeFault_;
        return sent;
    }
    WriteFault LastWriteFault() const override { return fault_; }
    void DiscardInput() override {
        if (line_)
            line_->DiscardInput();
    }
    void Close() override {
        if (line_)
            line_->open_ = false;
        line_ = nullptr;
    }

private:
    WriteFault fault_;
    FakeSerialLine* line_;
};

void FakeSerialLine::Arrive(std::int64_t atMs, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    // Keeps the queue sorted by time, which Read and DiscardInput rely on as they look only at the
    // front. Equal times keep their order of queuing: with arrivals at 10 and 20, a new one at 10
    // goes between them.
    auto at = std::upper_bound(arrivals_.begin(), arrivals_.end(), atMs,
                               [](std::int64_t t, const Arrival& a) { return t < a.atMs; });
    arrivals_.insert(at, Arrival{atMs, bytes});
}

bool FakeSerialLine::WaitUntil(std::int64_t untilMs, const TransferControl& control) {
    if (!waitsInRealTime) {
        // The jump never turns the clock back: a time already past leaves it as it is. A cancel is
        // not looked at in this mode.
        nowMs_ = std::max(nowMs_, untilMs);
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::int64_t startMs = nowMs_;
    while (nowMs_ < untilMs) {
        if (control.Cancelled())
            return false;
        // Waits at most a second at a time: from 0 to 2500 the slices are about 1000, 1000 and
        // 500. The clock is worked out anew from the common start after each, so rounding does not
        // add up, and it is capped at untilMs when the wait wakes late.
        const std::int64_t slice = std::min<std::int64_t>(untilMs - nowMs_, 1000);
        control.WaitCancelled(static_cast<int>(slice));
        const std::int64_t waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        nowMs_ = std::min(untilMs, startMs + waited);
    }
    return !control.Cancelled();
}

std::size_t FakeSerialLine::Read(std::uint8_t* buffer, std::size_t n, TransferControl& control) {
    constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
    ReadRecord record;
    record.requested = n;
    record.startMs = nowMs_;
    control.SetProgress(0);
    const std::int64_t start = nowMs_;
    // A missing deadline becomes the largest time, so the smaller of the two deadlines needs no
    // special case.
    const auto after = [](std::int64_t from, const std::optional<std::uint64_t>& milliseconds) {
        return milliseconds ? from + static_cast<std::int64_t>(*milliseconds) : kForever;
    };
    std::int64_t lastByte = nowMs_;
    std::size_t got = 0;
    while (got < n && !control.Cancelled()) {
        // The nearest deadline; an immediate read's is its start, so it takes what is there.
        const ReadDeadlines deadlines = ReadDeadlinesOf(timeouts, n, got);
        // For example, with a start at 0, 100 ms allowed from the start and 20 ms after the last
        // byte, a byte taken at 30 gives min(100, 50) = 50. An arrival at exactly 50 is still
        // taken.
        const std::int64_t limit = std::min(after(start, deadlines.afterStartMs),
                                            after(lastByte, deadlines.afterLastByteMs));
        const bool data = !arrivals_.empty() && arrivals_.front().atMs <= limit;
        // A hang-up ends the read only when it comes strictly before the next arrival in time.
        // With both at 40 the bytes are taken first, and the next pass ends at the hang-up.
        if (hangUpMs_ && *hangUpMs_ <= limit && (!data || *hangUpMs_ < arrivals_.front().atMs)) {
            WaitUntil(*hangUpMs_, control);
            break;
        }
        if (!data) {
            // A read without any limit would wait for ever: on the fake clock it ends where it
            // stands, in real time when it is cancelled.
            if (limit != kForever || waitsInRealTime)
                WaitUntil(limit, control);
            break;
        }
        if (!WaitUntil(arrivals_.front().atMs, control))
            break;
        Arrival& next = arrivals_.front();
        // An arrival larger than the space left is split: 10 bytes for a read of 4 leave 6 at the
        // front, with their old time, for the next read.
        const std::size_t take =
            std::min<std::size_t>(n - got, static_cast<std::size_t>(next.bytes.size()));
        std::memcpy(buffer + got, next.bytes.constData(), take);
        next.bytes.remove(0, static_cast<qsizetype>(take));
        if (next.bytes.isEmpty())
            arrivals_.pop_front();
        got += take;
        control.SetProgress(got);
        // Counted from when the bytes were taken, not from when they were due, so bytes that lay
        // waiting do not use up the gap allowed after them.
        lastByte = nowMs_;
    }
    record.received = got;
    record.endMs = nowMs_;
    reads.push_back(record);
    return got;
}

bool FakeSerialLine::Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
                           TransferControl& control) {
    WriteRecord record;
    record.requested = n;
    record.limitMs = timeLeftMs;
    record.startMs = nowMs_;
    control.SetProgress(0);
    writeFault_ = {};
    // Neither case takes a byte or waits, but the attempt is recorded. When both hold, the cancel
    // is the one reported.
    if (HungUp() || control.Cancelled()) {
        writeFault_ = {control.Cancelled() ? WriteFailure::Cancelled : WriteFailure::HungUp, 0};
        record.endMs = nowMs_;
        writes.push_back(record);
        return false;
    }
    std::size_t accepted = n;
    if (writeLimit) {
        // The limit covers all bytes written to the line so far, not one call: with a limit of 8
        // and 6 already written, a write of 5 gets 2 through.
        const std::size_t room = *writeLimit > static_cast<std::size_t>(written.size())
                                     ? *writeLimit - static_cast<std::size_t>(written.size())
                                     : 0;
        accepted = std::min(n, room);
    }
    bool held = false;
    if (drainLimit) {
        const std::size_t room = *drainLimit > static_cast<std::size_t>(written.size())
                                     ? *drainLimit - static_cast<std::size_t>(written.size())
                                     : 0;
        // Applied to what the write limit let through. With 6 accepted and room for 4, the write
        // is held after 4; when the write limit is the tighter one, nothing is held and the write
        // fails at once with the device error.
        held = room < accepted;
        accepted = std::min(accepted, room);
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(accepted));
    // Appended before onWrite runs, so the callback finds these bytes already in written.
    written.append(bytes);
    control.SetProgress(accepted);
    if (onWrite && accepted > 0)
        onWrite(*this, bytes);
    if (held) {
        // The rest never leaves: the write waits out its time (or its cancel).
        const std::int64_t start = nowMs_;
        WaitUntil(nowMs_ + static_cast<std::int64_t>(timeLeftMs), control);
        const auto used = static_cast<std::uint64_t>(nowMs_ - start);
        // A cancel after 300 of 1000 ms leaves 700 for the caller. A write that is not held leaves
        // the time untouched.
        timeLeftMs = used < timeLeftMs ? timeLeftMs - used : 0;
    }
    record.left = accepted;
    record.endMs = nowMs_;
    writes.push_back(record);
    // A cancel goes before the time-out, since a held write can end by either. A write whose bytes
    // were all accepted counts as sent even if a cancel came meanwhile.
    if (control.Cancelled() && accepted < n)
        writeFault_ = {WriteFailure::Cancelled, 0};
    else if (held)
        writeFault_ = {WriteFailure::TimedOut, 0};
    else if (accepted < n)
        writeFault_ = {WriteFailure::DeviceError, writeError};
    return accepted == n;
}

void FakeSerialLine::DiscardInput() {
    ++inputDiscards;
    // Drops what is due by now, including the rest of a partly read arrival; later arrivals stay
    // queued.
    while (!arrivals_.empty() && arrivals_.front().atMs <= nowMs_)
        arrivals_.pop_front();
}

// Makes the line on first use and returns the same one afterwards. Describe and Open do not make
// lines, so a port asked for before this call is unknown to them.
FakeSerialLine& FakeSerialSystem::Line(int number) {
    auto& line = lines_[number];
    if (!line)
        line = std::make_unique<FakeSerialLine>();
    return *line;
}

std::optional<PortDescription> FakeSerialSystem::Describe(const QString& path) {
    const auto it = lines_.find(PortNumberOf(path));
    return it == lines_.end() ? std::nullopt : it->second->description;
}

std::unique_ptr<SerialDevice> FakeSerialSystem::Open(const QString& path, OpenError* error) {
    ++openAttempts_;
    const auto it = lines_.find(PortNumberOf(path));
    std::optional<OpenFailure> refused;
    if (it == lines_.end())
        refused = OpenFailure::NoDevice;
    else if (it->second->open_)
        refused = OpenFailure::Held;
    else
        refused = it->second->refusal;
    if (refused) {
        if (error)
            *error = OpenError{*refused, {}, 0};
        return nullptr;
    }
    FakeSerialLine& line = *it->second;
    line.open_ = true;
    ++line.opens;
    // The timeouts start afresh with each opening, while the line settings stay as the last user
    // left them.
    line.timeouts = line.timeoutsAtOpen;
    return std::make_unique<FakeSerialDevice>(line);
}

} // namespace zumir
