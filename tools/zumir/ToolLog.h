#pragma once
// The tool's lines in "log.txt" of the current folder, so that one audit trail holds what the
// window and the tool did: the window's separator and date lines, a timed line naming the
// command, then for each console the lines the window logs for the same exchange.
#include "log/EventLog.h"

#include <QString>
#include <QStringList>

namespace zumir::cli {

class ToolLog {
public:
    // arguments: the command line after the program's name.
    explicit ToolLog(const QStringList& arguments);

    // Removes what saves and backups killed in this folder and its "backups" left
    // (RemoveStaleSaveTemporaries), takes up "log.txt" and adds the run's first lines. Throws
    // Error when the file exists but cannot be read.
    void Open();
    // Adds an exchange's lines, each whole as it collected them.
    void Add(const QStringList& lines);
    // Makes sure every line is in the file. Throws Error when it cannot be written.
    void Save();

    // The timed line's message naming the command: " zumir read COM3 -o a.zmr".
    static QString CommandMessage(const QStringList& arguments);

private:
    QStringList arguments_;
    TextLogView view_;
    // A run of the tool is short: an earlier file's change is left to the window or a later run.
    EventLog log_{view_, EarlierLogChange::LaterRun};
};

} // namespace zumir::cli
