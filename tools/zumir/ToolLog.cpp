#include "ToolLog.h"

#include "files/ReadBackup.h"
#include "files/SettingsFile.h"
#include "model/PrintableText.h"

#include <QDir>

namespace zumir::cli {

ToolLog::ToolLog(const QStringList& arguments) : arguments_(arguments) {}

QString ToolLog::CommandMessage(const QStringList& arguments) {
    QString message = QStringLiteral(" zumir");
    // An argument must not break the line or start one of its own: the rule of every text from
    // outside.
    for (const QString& argument : arguments)
        message += u' ' + Printable(argument);
    return message;
}

void ToolLog::Open() {
    // What saves and backups killed in this folder left goes with the log's own temporaries.
    RemoveStaleSaveTemporaries(QDir::currentPath());
    RemoveStaleSaveTemporaries(QDir::current().filePath(kBackupFolderName));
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
