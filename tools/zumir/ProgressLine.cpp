/*
 * Turns the state of running exchanges into one line of text and redraws it in place on a
 * terminal. Draw reads stage, attempt, byte count and deadline while the exchanges' own threads
 * change them, so one line can mix slightly different moments. Whether a line is on screen is kept
 * in a plain flag without a lock, so Draw and Clear belong on one thread.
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
        // At attempt 0 the part is left out.
        if (progress.Attempt() > 0)
            parts << QStringLiteral("попытка %1 из %2").arg(progress.Attempt()).arg(kReadAttempts);
        // Capped at the image size: with 7000, a count of 7003 shows as 7000.
        parts << QStringLiteral("%1 из %2 байт")
                     .arg(std::min<std::size_t>(exchange.TransferredBytes(), kImageSize))
                     .arg(kImageSize);
        // Read once into a local, so the test and the subtraction use the same deadline; past it
        // the difference is negative.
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
    case Stage::Ended:
        return QStringLiteral("готово");
    }
    return {};
}

ProgressLine::ProgressLine(int fd) : fd_(fd), enabled_(IsTerminal(fd)) {}

void ProgressLine::Draw(const std::vector<PortExchange*>& exchanges) {
    // Leaves shown_ false, so Clear writes nothing to a non-terminal either.
    if (!enabled_)
        return;
    QStringList parts;
    for (const PortExchange* exchange : exchanges)
        parts << QStringLiteral("COM%1: %2").arg(exchange->Port()).arg(ExchangeText(*exchange));
    // Back to the start of the line, the text, then the rest of the line cleared. A terminal
    // that takes nothing more gets no progress; nothing is lost.
    WriteConsoleText(fd_, u'\r' + parts.join(QStringLiteral(";  ")) + QStringLiteral("\x1b[K"));
    // Set whatever the write did, so Clear also wipes a partly written line.
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!shown_)
        return;
    WriteConsoleText(fd_, QStringLiteral("\r\x1b[K"));
    shown_ = false;
}

} // namespace zumir::cli
