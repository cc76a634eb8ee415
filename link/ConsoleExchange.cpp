#include "link/ConsoleExchange.h"

#include "platform/Sleep.h"

#include <algorithm>

namespace zumir {

QString TimeLeftText(long long ms) {
    const long long seconds = (std::max(ms, 0LL) + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    return QStringLiteral("%1 мин %2 с").arg(seconds / 60).arg(seconds % 60);
}

std::optional<ExchangeProgress::Clock::time_point> ExchangeProgress::GiveUpAt() const {
    const Clock::rep at = giveUpAt_.load();
    if (at == kUnknown)
        return std::nullopt;
    return Clock::time_point(Clock::duration(at));
}

void ExchangeProgress::Set(int attempt, std::optional<Clock::time_point> giveUpAt) {
    giveUpAt_.store(giveUpAt ? giveUpAt->time_since_epoch().count() : kUnknown);
    attempt_.store(attempt);
}

namespace {

// The form of an answer that has been read: whole, nothing after its 7000th byte, the control
// byte.
ReadOutcome JudgeAnswer(ConsolePort& port, const ImageBytes& image, bool whole, ReadFault& refused,
                        ReadFault* fault) {
    if (whole) {
        // The answer's last byte is the 7000th; one more means it began after the read did.
        std::uint8_t further = 0;
        refused.overrun =
            port.ReadWithin(&further, 1, static_cast<std::uint32_t>(WireTimeMs(2))) != 0;
    }
    if (fault)
        *fault = refused;
    if (!whole || refused.overrun)
        return ReadOutcome::PacketError;
    if (image[kControlByteOffset] != kControlByteValue)
        return ReadOutcome::ControlByteError;
    return ReadOutcome::Received;
}

} // namespace

ReadOutcome ReceiveImage(ConsolePort& port, ImageBytes& image, ExchangeProgress* progress,
                         ReadFault* fault) {
    ReadFault refused;
    // Bytes that arrived before the command (the tail of an earlier, longer answer) would
    // otherwise be taken as the start of this one and shift it.
    port.DiscardInput();
    port.SendByte(kReadCommand);
    const std::optional<std::uint64_t> attemptMs = port.ReadTimeLimitMs(image.size());
    bool whole = false;
    for (int attempt = 1; attempt <= kReadAttempts && !whole; ++attempt) {
        if (progress) {
            std::optional<ExchangeProgress::Clock::time_point> giveUpAt;
            if (attemptMs)
                giveUpAt =
                    ExchangeProgress::Clock::now() +
                    std::chrono::milliseconds(
                        (*attemptMs + 1) * static_cast<std::uint64_t>(kReadAttempts - attempt + 1));
            progress->Set(attempt, giveUpAt);
        }
        // Each attempt starts again at the first byte: pieces are never joined.
        const std::size_t count = port.ReadBytes(image.data(), image.size());
        refused.arrived = std::max(refused.arrived, count);
        whole = count == image.size();
        if (!whole && port.Cancelled())
            break;
        Sleep(1);
    }
    return JudgeAnswer(port, image, whole, refused, fault);
}

ReadOutcome ReceiveImageWithin(ConsolePort& port, ImageBytes& image, unsigned startLimitMs,
                               ExchangeProgress* progress, ReadFault* fault) {
    ReadFault refused;
    port.DiscardInput();
    port.SendByte(kReadCommand);
    if (progress)
        progress->Set(0, ExchangeProgress::Clock::now() + std::chrono::milliseconds(startLimitMs));
    std::size_t count = port.ReadAnswer(image.data(), 1, startLimitMs, 0, 0);
    if (count == 1) {
        // The rest at the line's pace, with the margin a write is given.
        const auto restMs = static_cast<std::uint32_t>(WriteTimeLimitMs(image.size() - 1));
        if (progress)
            progress->Set(0, ExchangeProgress::Clock::now() + std::chrono::milliseconds(restMs));
        count += port.ReadAnswer(image.data() + 1, image.size() - 1, restMs, kAnswerGapMs, 1);
    }
    refused.arrived = count;
    return JudgeAnswer(port, image, count == image.size(), refused, fault);
}

bool SendImage(ConsolePort& port, const ImageBytes& image, unsigned pauseMs,
               ExchangeProgress* progress, WriteFault* fault) {
    // One limit for the command byte and the block together.
    std::uint64_t timeLeftMs = WriteTimeLimitMs(image.size() + 1);
    if (progress)
        progress->Set(0, ExchangeProgress::Clock::now() + std::chrono::milliseconds(timeLeftMs));
    bool sent = port.SendByte(kWriteCommand, timeLeftMs);
    if (sent) {
        if (pauseMs > 0)
            Sleep(pauseMs);
        sent = port.WriteBytes(image.data(), image.size(), timeLeftMs);
    }
    if (fault)
        *fault = sent ? WriteFault{} : port.LastWriteFault();
    if (!sent) {
        // A console that took the command but not the whole block must not keep the line: close.
        port.ClosePort();
    }
    return sent;
}

} // namespace zumir
