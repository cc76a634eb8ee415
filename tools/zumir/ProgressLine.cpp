#include "ProgressLine.h"

#include "ConsoleRuns.h"
#include "platform/ConsoleText.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zumir::cli {
namespace {

QString StageText(const PortExchange& exchange) {
    using Stage = PortExchange::Stage;
    const double seconds = std::chrono::duration<double>(exchange.StageTime()).count();
    const QString time = QString::number(seconds, 'f', 1).replace(u'.', u',');
    switch (exchange.CurrentStage()) {
    case Stage::Waiting:
        return QStringLiteral("ожидание");
    case Stage::Connecting:
        return QStringLiteral("подключение");
    case Stage::Reading:
        return QStringLiteral("чтение %1 с").arg(time);
    case Stage::Writing:
        return QStringLiteral("запись %1 с").arg(time);
    case Stage::Keeping:
        return QStringLiteral("сохранение");
    case Stage::Ended:
        return QStringLiteral("готово");
    }
    return {};
}

} // namespace

ProgressLine::ProgressLine(int fd) : fd_(fd), enabled_(IsTerminal(fd)) {}

void ProgressLine::Draw(const std::vector<PortExchange*>& exchanges) {
    if (!enabled_)
        return;
    QStringList parts;
    for (const PortExchange* exchange : exchanges)
        parts << QStringLiteral("COM%1: %2").arg(exchange->Port()).arg(StageText(*exchange));
    // Back to the start of the line, the text, then the rest of the line cleared.
    // A terminal that takes nothing more gets no progress; nothing is lost.
    WriteConsoleText(fd_, u'\r' + parts.join(QStringLiteral("  ")) + QStringLiteral("\x1b[K"));
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!shown_)
        return;
    WriteConsoleText(fd_, QStringLiteral("\r\x1b[K"));
    shown_ = false;
}

} // namespace zumir::cli
