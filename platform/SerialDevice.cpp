#include "platform/SerialDevice.h"

#include <algorithm>
#include <chrono>

#include <QStringView>

namespace zumir {

int PortNumberOf(const QString& path) {
    // By hand, not by a regular expression: it runs on exchange threads too, where a regular
    // expression's JIT stack (thread-local) has crashed Windows builds at the thread's end.
    QStringView rest(path);
    if (rest.startsWith(u"\\\\.\\"))
        rest = rest.sliced(4);
    if (rest.size() < 4 || rest.size() > 6 ||
        !rest.first(3).startsWith(u"COM", Qt::CaseInsensitive))
        return 0;
    int number = 0;
    for (const QChar c : rest.sliced(3)) {
        if (c < u'0' || c > u'9')
            return 0;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

bool SerialDevice::Pause(std::uint32_t milliseconds, TransferControl& control) {
    // WaitCancelled may return early (a system without a wake descriptor looks at the flag every
    // kCancelPollMs): the pause runs on the clock.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        if (control.WaitCancelled(static_cast<int>(std::max<long long>(left, 1))))
            return false;
    }
    return !control.Cancelled();
}

std::optional<std::uint64_t> ReadTotalTimeout(const CommTimeouts& timeouts, std::size_t n) {
    if (timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0)
        return std::nullopt;
    return std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * n +
           timeouts.ReadTotalTimeoutConstant;
}

ReadDeadlines ReadDeadlinesOf(const CommTimeouts& timeouts, std::size_t asked, std::size_t got) {
    ReadDeadlines deadlines;
    deadlines.afterStartMs = ReadTotalTimeout(timeouts, asked);
    if (!deadlines.afterStartMs && timeouts.ReadIntervalTimeout == kMaxTimeout) {
        deadlines.immediate = true;
        deadlines.afterStartMs = 0;
        return deadlines;
    }
    // kMaxTimeout beside a total is no interval: the total alone ends the read.
    const std::uint32_t interval = timeouts.ReadIntervalTimeout;
    if (got > 0 && interval != 0 && interval != kMaxTimeout)
        deadlines.afterLastByteMs = interval;
    return deadlines;
}

} // namespace zumir
