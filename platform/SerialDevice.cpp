#include "platform/SerialDevice.h"

#include <QRegularExpression>

namespace zumir {

int PortNumberOf(const QString& path) {
    static const QRegularExpression pattern(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return 0;
    return match.captured(1).toInt();
}

std::optional<std::uint64_t> ReadTotalTimeout(const CommTimeouts& timeouts, std::size_t n) {
    if (timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0)
        return std::nullopt;
    return std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * n +
           timeouts.ReadTotalTimeoutConstant;
}

} // namespace zumir
