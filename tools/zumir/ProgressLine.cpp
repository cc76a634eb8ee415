/*
 * Turns the live state of the running exchanges into one line of terminal text. Draw has PartsOf
 * word each console at three lengths, Fitted picks the longest length at which all of them fit
 * together, and the result overwrites the line drawn before. The exchanges go on while they are
 * read, so a line's stage, bytes and time left may come from slightly different moments. shown_
 * links Draw to Clear, which erases only what was drawn.
 */
#include "ProgressLine.h"

#include "ConsoleRuns.h"
#include "platform/ConsoleText.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

namespace zumir::cli {

QString ProgressLine::ExchangeText(const PortExchange& exchange) {
    using Stage = PortExchange::Stage;
    const ExchangeProgress& progress = exchange.Progress();
    const auto waitText = [&](const QString& doing) {
        QStringList parts{doing};
        if (progress.Attempt() > 0)
            parts << QStringLiteral("попытка %1 из %2").arg(progress.Attempt()).arg(kReadAttempts);
        // Capped, so that the text never claims more than the 7000 bytes of an image, whatever the
        // port has counted.
        parts << QStringLiteral("%1 из %2 байт")
                     .arg(std::min<std::size_t>(exchange.TransferredBytes(), kImageSize))
                     .arg(kImageSize);
        if (const auto giveUpAt = progress.GiveUpAt())
            parts << QStringLiteral("ещё %1").arg(
                TimeLeftText(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 *giveUpAt - ExchangeProgress::Clock::now())
                                 .count()));
        return parts.join(QStringLiteral(", "));
    };
    switch (exchange.CurrentStage()) {
    case Stage::Waiting:
        return QStringLiteral("ожидание");
    case Stage::Connecting:
        return QStringLiteral("подключение");
    case Stage::Reading:
        return waitText(QStringLiteral("чтение"));
    case Stage::Writing:
        return waitText(QStringLiteral("запись"));
    case Stage::Keeping:
        return QStringLiteral("сохранение");
    case Stage::Checking:
        return waitText(QStringLiteral("проверка"));
    case Stage::Ended:
        return QStringLiteral("готово");
    }
    // Only a value outside the enumeration gets here; without a default case a compiler can warn
    // of a stage left out above.
    return {};
}

ProgressLine::Parts ProgressLine::PartsOf(const PortExchange& exchange) {
    using Stage = PortExchange::Stage;
    const QString port = QStringLiteral("COM%1").arg(exchange.Port());
    Parts parts;
    parts.full = QStringLiteral("%1: %2").arg(port, ExchangeText(exchange));
    const Stage stage = exchange.CurrentStage();
    if (stage != Stage::Reading && stage != Stage::Writing) {
        // A word alone: it is short already.
        parts.brief = parts.full;
        parts.least = QStringLiteral("%1 %2").arg(port, ExchangeText(exchange));
        return parts;
    }
    const ExchangeProgress& progress = exchange.Progress();
    const std::size_t bytes = std::min<std::size_t>(exchange.TransferredBytes(), kImageSize);
    QStringList brief{QStringLiteral("%1: %2").arg(
        port, stage == Stage::Reading ? QStringLiteral("чтение") : QStringLiteral("запись"))};
    // Added to the first item rather than as an item of its own, so that no comma comes between:
    // "COM2: чтение" becomes "COM2: чтение 1/5".
    if (progress.Attempt() > 0)
        brief[0] += QStringLiteral(" %1/%2").arg(progress.Attempt()).arg(kReadAttempts);
    brief << QStringLiteral("%1/%2").arg(bytes).arg(kImageSize);
    if (const auto giveUpAt = progress.GiveUpAt())
        brief << TimeLeftText(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  *giveUpAt - ExchangeProgress::Clock::now())
                                  .count());
    parts.brief = brief.join(QStringLiteral(", "));
    // Multiplied before the whole-number division, which would otherwise give 0 until the last
    // byte. It rounds down: 3500 of 7000 gives 50 and 6999 gives 99, so 100 appears only with
    // every byte counted.
    parts.least = QStringLiteral("%1 %2%").arg(port).arg(bytes * 100 / kImageSize);
    return parts;
}

QString ProgressLine::Fitted(const std::vector<Parts>& parts, int columns) {
    constexpr int kUnknownWidth = 80;
    // The last column is left free: writing there wraps the line on many terminals.
    const qsizetype room = std::max(1, (columns > 0 ? columns : kUnknownWidth) - 1);
    const auto joined = [&](QString Parts::*part, const QString& between) {
        QStringList texts;
        for (const Parts& each : parts)
            texts << each.*part;
        return texts.join(between);
    };
    for (const auto& [part, between] : {std::pair{&Parts::full, QStringLiteral(";  ")},
                                        std::pair{&Parts::brief, QStringLiteral("; ")},
                                        std::pair{&Parts::least, QStringLiteral("  ")}}) {
        QString line = joined(part, between);
        if (line.size() <= room)
            return line;
    }
    // room - 1 characters and the ellipsis make exactly room.
    return joined(&Parts::least, QStringLiteral("  ")).left(room - 1) + u'…';
}

// Asked once: without a terminal Draw returns early, shown_ stays false and Clear writes nothing
// either.
ProgressLine::ProgressLine(int fd) : fd_(fd), enabled_(IsTerminal(fd)) {}

void ProgressLine::Draw(const std::vector<PortExchange*>& exchanges) {
    if (!enabled_)
        return;
    std::vector<Parts> parts;
    parts.reserve(exchanges.size());
    for (const PortExchange* exchange : exchanges)
        parts.push_back(PartsOf(*exchange));
    // The width is asked each time: the window may have been resized meanwhile.
    const QString line = Fitted(parts, TerminalColumns(fd_));
    // Back to the start of the line, the text, then the rest of the line cleared. A terminal
    // that takes nothing more gets no progress; nothing is lost.
    (void)WriteConsoleText(fd_, u'\r' + line + QStringLiteral("\x1b[K"));
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!shown_)
        return;
    (void)WriteConsoleText(fd_, QStringLiteral("\r\x1b[K"));
    shown_ = false;
}

} // namespace zumir::cli
