#pragma once
// The tool's command line: a command, its operands and options.
#include "link/ConsoleExchange.h"
#include <QString>
#include <QStringList>

#include <optional>

namespace zumir::cli {

enum class CommandKind { Help, Version, Ports, Read, Write, Show, Diff, Convert, History, Report };

// "-" for a file: standard input for a settings file that is read, standard output for the one
// "read -o" writes. A file of that name is "./-".
inline const QString kStandardStream = QStringLiteral("-");
inline bool IsStandardStream(const QString& path) {
    return path == kStandardStream;
}

// Where a configuration comes from: a console, a settings file or a CSV table.
struct Source {
    enum class Kind { Port, SettingsFile, CsvTable };
    Kind kind = Kind::SettingsFile;
    // For a port, n of "COMn".
    int port = 0;
    // For a file, its name as given.
    QString path;
    // As typed, for messages.
    QString text;
};

struct Command {
    CommandKind kind = CommandKind::Help;
    // read: the ports to read, at least one.
    std::vector<int> ports;
    // write: the port; show: one source; diff: two; convert: input, then output.
    std::vector<Source> sources;
    // read -o FILE / write FILE / report -o FILE.
    QString file;
    // read -d DIR.
    QString dir;
    // read, write, history --site NAME: the site whose folder and journal keep the work.
    QString site;
    // read, write, history --archive DIR: the archive's root in place of the setting's.
    QString archive;
    // report: the event, named by its file as `zumir history` prints it; the PDF goes to file.
    QString event;
    // convert, write, show, diff --base FILE.zmr: the console's fields for a CSV table.
    QString base;
    bool second = false;
    bool noBackup = false;
    // write: values the program never makes itself go out even where the console lacks them.
    bool force = false;
    // write: the write is read back and compared (--no-verify: not), after the pause, with the
    // answer's start limit.
    bool verify = true;
    unsigned verifyPauseMs = kCheckPauseMs;
    unsigned verifyTimeoutMs = kCheckStartLimitMs;
    bool csv = false;
    bool json = false;
    // help: the command whose help is asked for; none for the whole tool's.
    std::optional<CommandKind> helpTopic;
    // The arguments after the program's name, for the log's line naming the command.
    QStringList arguments;
};

struct ParsedArguments {
    Command command;
    // Set when the command line cannot be taken: what is wrong, one line of Russian.
    QString usageError;
};

// n of a port named "COMn" (any case) or "n", 1..30; 0 when the text names no port.
int PortNumberFromName(const QString& text);

// A port name as PortNumberFromName takes it; a name ending in ".csv" (any case) a CSV table;
// anything else a settings file.
Source SourceFromText(const QString& text);

// The arguments after the program's name.
ParsedArguments ParseArguments(const QStringList& arguments);

// The text of --help.
QString HelpText();

// The help of one command: `zumir help COMMAND`, `zumir COMMAND --help`; Help's is that of
// `zumir help` itself, Version's the whole tool's.
QString CommandHelpText(CommandKind command);

// The commands' names, as typed.
QStringList CommandNames();

// Of the names, the one a mistyped word most likely meant (a letter left out, added, changed or
// two swapped, or the start of one name alone); empty when none is near enough.
QString NearestName(const QString& typed, const QStringList& names);

} // namespace zumir::cli
