#pragma once
// The two exchanges with the console over the held port: reading its configuration image and
// writing one to it.
#include "link/SerialPort.h"
#include "model/ConfigImage.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace zumir {

constexpr std::uint8_t kReadCommand = 0x33;
constexpr std::uint8_t kWriteCommand = 0x05;
constexpr int kReadAttempts = 5;

enum class ReadOutcome {
    Received,
    // No read delivered an answer of the right form (all 7000 bytes and no byte right after
    // them), or the read was cancelled.
    PacketError,
    // The 7000 bytes arrived, but their control byte is wrong.
    ControlByteError,
};

// Why an answer of 7000 bytes was refused as a packet; empty when none came whole.
struct ReadFault {
    // A further byte followed the 7000: the answer did not begin where the read did.
    bool overrun = false;
    // The most bytes one attempt received (7000 once an answer came whole).
    std::size_t arrived = 0;
    bool Any() const { return overrun; }
};

// How far an exchange under way has come, for another thread to show: the exchange sets it, the
// window reads it. The bytes so far are the port's (ConsolePort::TransferredBytes).
class ExchangeProgress {
public:
    using Clock = std::chrono::steady_clock;

    // The step under way of an exchange of several: a write that is checked goes through all
    // three.
    enum class Phase { Transfer, StorePause, ReadBack };
    Phase CurrentPhase() const { return phase_.load(); }
    void SetPhase(Phase phase) { phase_.store(phase); }

    // The read attempt under way, 1 to kReadAttempts; 0 for a write or before the first.
    int Attempt() const { return attempt_.load(); }
    // When the exchange gives up at the latest; none while unknown (a port whose reads have no
    // time-out).
    std::optional<Clock::time_point> GiveUpAt() const;
    void Set(int attempt, std::optional<Clock::time_point> giveUpAt);

private:
    static constexpr Clock::rep kUnknown = -1;
    std::atomic<int> attempt_{0};
    std::atomic<Clock::rep> giveUpAt_{kUnknown};
    std::atomic<Phase> phase_{Phase::Transfer};
};

// The time a wait has left, as the window and the tool show it: whole seconds rounded up,
// "45 с" or "5 мин 2 с"; none left shows as "0 с".
QString TimeLeftText(long long ms);

// The read exchange up to the decoding: what the port holds from before is dropped (it cannot be
// the answer), the read command goes out once, then up to 5 reads of the whole answer into image
// from its first byte, each followed by 1 ms; only one read that delivers all 7000 bytes counts.
// The answer is judged by its form alone, never by what it configures: 7000 bytes, the control
// byte 0x34, and no byte within two byte times after the 7000th (the count and the control byte
// cannot tell an answer shifted by a byte that came before it; that byte can). A whole answer of
// the wrong form is final: the console answers a command once, so the further attempts, which
// only wait for an answer that is late or short, are not made. A cancelled read ends the exchange
// as one that got no answer. On failure the image keeps what arrived, fault (when given) says
// why a whole answer was refused, and the port stays as it is: closing it is the caller's
// decision.
ReadOutcome ReceiveImage(ConsolePort& port, ImageBytes& image, ExchangeProgress* progress = nullptr,
                         ReadFault* fault = nullptr);

// The pause after a checked write (the console stores what it got) and how soon the answer of the
// read back must start.
constexpr unsigned kCheckPauseMs = 1000;
constexpr unsigned kCheckStartLimitMs = 10000;
// Within an answer that has begun, a silence this long ends it: the rest is not coming.
constexpr unsigned kAnswerGapMs = 500;

// The read exchange of a check by reading back: input dropped, the read command once, then one
// read whose answer must start within startLimitMs and then arrive at the pace of the line (no
// byte later than kAnswerGapMs after the one before it), judged as ReceiveImage judges it. fault
// (when given) says how far it came; the port stays as it is.
ReadOutcome ReceiveImageWithin(ConsolePort& port, ImageBytes& image, unsigned startLimitMs,
                               ExchangeProgress* progress = nullptr, ReadFault* fault = nullptr);

// The write command, a pause of pauseMs, then the 7000 bytes of image, all of which must have
// left the line within WriteTimeLimitMs of the 7001 bytes. When no port is open, a write fails
// or falls short, that time runs out or the write is cancelled, closes the port and returns
// false; fault (when given) then says why (ConsolePort::LastWriteFault before the close).
bool SendImage(ConsolePort& port, const ImageBytes& image, unsigned pauseMs,
               ExchangeProgress* progress = nullptr, WriteFault* fault = nullptr);

} // namespace zumir
