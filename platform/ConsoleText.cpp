/*
 * Gathers standard input into memory by repeating ReadOnce until the input ends or the caller's
 * limit is reached.
 */
#include "platform/ConsoleText.h"

#include "platform/DescriptorCalls.h"

#include <algorithm>
#include <cerrno>

namespace zumir {

int ReadStandardInput(QByteArray& bytes, qsizetype most) {
    constexpr int kStandardInput = 0;
    bytes.clear();
    while (bytes.size() < most) {
        char buffer[8192];
        // With most at 10000 and 8192 bytes already held, this asks for 1808, so the limit is
        // never overrun.
        const qint64 want =
            std::min<qint64>(most - bytes.size(), static_cast<qint64>(sizeof buffer));
        const DescriptorCallResult read = ReadOnce(kStandardInput, buffer, want);
        if (read.error == EINTR)
            continue;
        if (read.error != 0)
            return read.error;
        if (read.bytes == 0)
            break; // the end of the input
        bytes.append(buffer, static_cast<qsizetype>(read.bytes));
    }
    return 0;
}

} // namespace zumir
