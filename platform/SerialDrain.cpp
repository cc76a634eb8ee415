/*
 * A write's remaining milliseconds become one absolute deadline, and the time spent, even by a
 * failed write, is charged back to the same counter; the drain loop reaches the port only through
 * its callbacks.
 */
#include "platform/SerialDrain.h"

#include <algorithm>

namespace zumir {

std::chrono::steady_clock::duration SpanOf(std::uint64_t milliseconds,
                                           std::chrono::microseconds unit) {
    constexpr std::uint64_t kDayMs = 24ull * 3600 * 1000;
    // Clamped before the cast, so a huge unsigned count cannot turn negative.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        unit * static_cast<std::int64_t>(std::min(milliseconds, kDayMs)));
}

bool WriteWithinTimeLeft(
    std::uint64_t& timeLeftMs, std::chrono::microseconds unit,
    const std::function<bool(std::chrono::steady_clock::time_point)>& writeUntil) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const bool sent = writeUntil(start + SpanOf(timeLeftMs, unit));
    const auto used = static_cast<std::uint64_t>((Clock::now() - start) / unit);
    // An overrun leaves 0, where the unsigned subtraction would wrap.
    timeLeftMs = used < timeLeftMs ? timeLeftMs - used : 0;
    return sent;
}

bool WaitForDrain(std::size_t n, double bytesPerSecond, std::chrono::steady_clock::time_point until,
                  TransferControl& control, const std::function<std::size_t()>& queued,
                  const std::function<bool(std::chrono::steady_clock::time_point)>& waitUntil) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        const std::size_t left = queued();
        control.SetProgress(n > left ? n - left : 0);
        // Tested before the deadline, so a queue found empty after until still counts as sent.
        if (left == 0)
            return true;
        const auto now = Clock::now();
        if (now >= until)
            return false;
        // Look again about when the queue should be empty, at least every 10 ms.
        auto next = now + std::chrono::milliseconds(10);
        // At 960 bytes per second, 5 bytes left give about 5.2 ms; 96 would give 100 ms, so the 10
        // ms cap holds.
        if (bytesPerSecond > 0)
            next = std::min(next, now + std::chrono::microseconds(static_cast<std::int64_t>(
                                            1e6 * static_cast<double>(left) / bytesPerSecond)));
        // A single byte at 11520 bytes per second would otherwise mean looks 87 microseconds
        // apart.
        next = std::max(next, now + std::chrono::milliseconds(1));
        if (!waitUntil(std::min(next, until)))
            return false;
    }
}

} // namespace zumir
