/*
 * Builds one log line from the command's arguments, then hands it and each exchange's lines, in
 * order, to the event log.
 */
#include "ToolLog.h"

namespace zumir::cli {

ToolLog::ToolLog(const QStringList& arguments) : arguments_(arguments) {}

QString ToolLog::CommandMessage(const QStringList& arguments) {
    QString message = QStringLiteral(" zumir");
    for (const QString& argument : arguments) {
        // Nothing is quoted: the single argument "a b" reads like two.
        message += u' ';
        // An argument must not break the line or start one of its own.
        for (const QChar c : argument) {
            // Surrogate halves match none of these categories, so characters beyond 16 bits pass
            // intact.
            const QChar::Category category = c.category();
            const bool breaks = category == QChar::Other_Control ||
                                category == QChar::Separator_Line ||
                                category == QChar::Separator_Paragraph;
            // Replaced one for one: a tab or newline in "a\nb" gives "a?b".
            message += breaks ? QChar(u'?') : c;
        }
    }
    return message;
}

void ToolLog::Open() {
    log_.OpenLog(CommandMessage(arguments_));
}

void ToolLog::Add(const QStringList& lines) {
    for (const QString& line : lines)
        log_.LogLine(line);
}

void ToolLog::Save() {
    log_.SaveLog();
}

} // namespace zumir::cli
