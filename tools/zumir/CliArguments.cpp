/*
 * Turns the words of a command line into a checked Command or a Russian error message, and builds
 * the help texts. ParseArguments answers requests for help and version first, then sorts the words
 * into command, operands and options, and only then checks them against the command, since options
 * may stand before it. The tables kCommands and kOptions drive both the recognition of names and
 * the hints for mistyped ones. PortNumberFromName and SourceFromText turn operands into ports or
 * files. No state passes from one call to the next.
 */
#include "CliArguments.h"

#include "files/CsvTable.h"
#include "link/SerialPort.h"
#include "model/PrintableText.h"
#include "platform/DesktopHabits.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace zumir::cli {
namespace {

// CommandByName compares the name exactly, so "read" is accepted while "Read" earns only a hint.
struct CommandName {
    const char* name;
    CommandKind kind;
};

// "help" has no row: ParseArguments answers it before it looks here, and UnknownCommand adds it to
// the hints by hand. A new row also needs a case in Accepts, in the operand switch of
// ParseArguments and in CommandHelpText; without them the command takes no options, has its
// operands unchecked, and its help shows only the exit codes.
constexpr CommandName kCommands[] = {
    {"ports", CommandKind::Ports},     {"read", CommandKind::Read},
    {"write", CommandKind::Write},     {"show", CommandKind::Show},
    {"diff", CommandKind::Diff},       {"convert", CommandKind::Convert},
    {"history", CommandKind::History}, {"report", CommandKind::Report},
};

// The options that take a value, and those that are switches.
enum class Option { Output, Dir, Base, Second, NoBackup, Force, Csv, Json, Site, Archive };

// One option under its one or two spellings, both leading to the same Option value.
struct OptionName {
    const char* longName;
    const char* shortName; // nullptr: none
    Option option;
    // True makes ParseArguments demand a non-empty value and refuse a repeat; false makes it
    // refuse "=" after the name.
    bool takesValue;
};

// Because -o and --output share Option::Output, giving both counts as giving the option twice. A
// new option that takes a value also needs a case in the switch of ParseArguments that stores
// values, or the default branch there drops what was typed.
constexpr OptionName kOptions[] = {
    {"--output", "-o", Option::Output, true},
    {"--dir", "-d", Option::Dir, true},
    {"--base", nullptr, Option::Base, true},
    {"--second", nullptr, Option::Second, false},
    {"--no-backup", nullptr, Option::NoBackup, false},
    {"--csv", nullptr, Option::Csv, false},
    {"--json", nullptr, Option::Json, false},
    {"--force", nullptr, Option::Force, false},
    {"--site", nullptr, Option::Site, true},
    {"--archive", nullptr, Option::Archive, true},
};

// The result points into the constant table, so it stays valid for the whole run. Only a whole
// name matches: "-ofile" and "--out" are both unknown.
const OptionName* FindOption(const QString& name) {
    for (const OptionName& option : kOptions)
        if (name == QLatin1StringView(option.longName) ||
            (option.shortName && name == QLatin1StringView(option.shortName)))
            return &option;
    return nullptr;
}

// The options a command takes.
bool Accepts(CommandKind command, Option option) {
    // Asked once for each option given, after the command is known. Limits on combinations, such
    // as --site together with -o, are not expressed here but in the operand switch of
    // ParseArguments.
    switch (command) {
    case CommandKind::Ports:
        return option == Option::Json;
    case CommandKind::Read:
        return option == Option::Output || option == Option::Dir || option == Option::Json ||
               option == Option::Site || option == Option::Archive;
    case CommandKind::Write:
        return option == Option::Second || option == Option::NoBackup || option == Option::Base ||
               option == Option::Force || option == Option::Site || option == Option::Archive;
    case CommandKind::History:
        return option == Option::Site || option == Option::Archive || option == Option::Json;
    case CommandKind::Report:
        return option == Option::Output;
    case CommandKind::Show:
        return option == Option::Csv || option == Option::Json || option == Option::Base;
    case CommandKind::Diff:
        return option == Option::Json || option == Option::Base;
    case CommandKind::Convert:
        return option == Option::Base;
    default:
        return false;
    }
}

// Typed words pass through Printable here before they become part of a message.
QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(Printable(text));
}

// kPortCount fills both %2 marks, so the range in the message follows the constant that
// PortNumberFromName checks against.
QString NotAPort(const QString& text) {
    return QStringLiteral("%1 — не порт: нужно COM1…COM%2 или число 1…%2")
        .arg(Quoted(text))
        .arg(kPortCount);
}

// Returns a default Command beside the error, so nothing parsed up to that point reaches the
// caller. The successful return of ParseArguments carries an empty error string instead.
ParsedArguments Usage(const QString& error) {
    return {Command{}, error};
}

// Gives only the long spellings, so a hint for a mistyped option names its long form.
QStringList OptionNames() {
    QStringList names;
    for (const OptionName& option : kOptions)
        names << QString::fromLatin1(option.longName);
    return names;
}

// The message of a word that is no command, with the command it most likely meant.
QString UnknownCommand(const QString& typed) {
    QString message = QStringLiteral("неизвестная команда %1").arg(Quoted(typed));
    // Without the extra name, "hlep" would get no hint, as kCommands has no row for help.
    QStringList names = CommandNames();
    names << QStringLiteral("help");
    if (const QString near = NearestName(typed, names); !near.isEmpty())
        message += QStringLiteral("; возможно, имелась в виду %1").arg(Quoted(near));
    return message;
}

// The edits that make one text the other: a character left out, added, changed, or two
// neighbours swapped (the optimal string alignment distance).
qsizetype EditDistance(const QString& a, const QString& b) {
    // Cell (i, j) holds the distance between the first i characters of a and the first j
    // characters of b. That takes one row and one column more than the lengths, and the last cell
    // is the answer.
    std::vector<std::vector<qsizetype>> d(
        static_cast<std::size_t>(a.size() + 1),
        std::vector<qsizetype>(static_cast<std::size_t>(b.size() + 1)));
    // Returns a reference so that cells can be assigned through it. The casts turn Qt's signed
    // sizes into the unsigned index of std::vector.
    const auto at = [&d](qsizetype i, qsizetype j) -> qsizetype& {
        return d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    };
    // Against an empty text the distance is the number of characters to drop or add. These edges
    // also give the result when a or b itself is empty, since the main loops then do nothing.
    for (qsizetype i = 0; i <= a.size(); ++i)
        at(i, 0) = i;
    for (qsizetype j = 0; j <= b.size(); ++j)
        at(0, j) = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype changed = a[i - 1] == b[j - 1] ? 0 : 1;
            // The candidates are leaving out a character of a, adding one of b, and keeping or
            // changing the last pair. Each reads a cell above or to the left, so both loops have
            // to run upwards.
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + changed});
            // Two neighbours swapped cost one edit on top of the cell before both. For "raed" and
            // "read" at i = 3, j = 3 the letters cross, so the cell becomes at(1, 1) + 1 = 1, and
            // the final "d" keeps it at 1. Without this step the distance would be 2, too far for
            // a hint on a four-letter word. The test i > 1 && j > 1 keeps the indexes from going
            // below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(a.size(), b.size());
}

} // namespace

// Returns the port number, or 0 for anything that is not a port, so callers can use the result as
// a condition. "COM7", "com7" and "07" all give 7; "COM0" and "COM1000" give 0.
int PortNumberFromName(const QString& text) {
    // Static, so the pattern is compiled on the first call only. The limit of three digits means
    // toInt cannot overflow below.
    static const QRegularExpression pattern(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    // The pattern lets through numbers from 0 to 999; this narrows them to the ports that exist
    // for the tool.
    return number >= 1 && number <= kPortCount ? number : 0;
}

// Decides what an operand names. The port test comes first, so "5" is port 5 even if a file of
// that name exists; such a file has to be written "./5", which the port pattern does not match.
Source SourceFromText(const QString& text) {
    Source source;
    source.text = text;
    // A port leaves path unset, while a file leaves port unset; kind tells which of the two to
    // read. The typed text is kept in both cases.
    if (const int port = PortNumberFromName(text)) {
        source.kind = Source::Kind::Port;
        source.port = port;
        return source;
    }
    // Whatever is neither a port nor a CSV table counts as a settings file, whatever its
    // extension, so a mistyped name is not refused at this point.
    source.kind = IsCsvTablePath(text) ? Source::Kind::CsvTable : Source::Kind::SettingsFile;
    source.path = text;
    return source;
}

// Knows only the rows of kCommands: "help" gives nullopt, which is why callers test for that word
// themselves.
std::optional<CommandKind> CommandByName(const QString& name) {
    for (const CommandName& command : kCommands)
        if (name == QLatin1StringView(command.name))
            return command.kind;
    return std::nullopt;
}

QStringList CommandNames() {
    QStringList names;
    for (const CommandName& command : kCommands)
        names << QString::fromLatin1(command.name);
    return names;
}

// Finds the one name the typed word most likely meant, or returns an empty string when there is
// none or the choice is unclear. It tries spelling mistakes first and abbreviations second. Only
// the typed word is lowered, so the names passed in must be in lower case: "READ" then matches
// "read" at distance 0.
QString NearestName(const QString& typed, const QStringList& names) {
    const QString word = typed.toLower();
    // Within one edit in four letters, at most two: "raed", "shwo", "conevrt".
    const qsizetype allowed = std::clamp<qsizetype>(word.size() / 4, 1, 2);
    QString nearest;
    // Starting one past the limit means that only a distance within the limit can be taken as
    // nearest. Words of up to seven characters allow one edit, longer ones two.
    qsizetype best = allowed + 1;
    bool tie = false;
    for (const QString& name : names) {
        const qsizetype distance = EditDistance(word, name);
        // A strictly closer name also clears a tie found among worse ones.
        if (distance < best) {
            best = distance;
            nearest = name;
            tie = false;
        } else if (distance == best) {
            // This is also set by a name at exactly allowed + 1 while nearest is still empty. That
            // does no harm: the test after the loop requires a nearest name, and a closer one
            // resets the flag.
            tie = true;
        }
    }
    // Two names equally close give no answer here, and the word goes on to the prefix search.
    if (!nearest.isEmpty() && !tie)
        return nearest;
    // The start of exactly one name: "conv", "--js".
    QString started;
    // "--js" arrives here because "--json" is two edits away and four characters allow one; as the
    // start of only that option it is still recognised.
    for (const QString& name : names) {
        // A single letter is too little to guess from: "p" would otherwise always suggest "ports".
        // The length test also keeps out the empty word, with which every name starts.
        if (word.size() < 2 || !name.startsWith(word))
            continue;
        // A second match makes the word ambiguous: "re" begins both "read" and "report", so no
        // hint is given.
        if (!started.isEmpty())
            return {};
        started = name;
    }
    return started;
}

// Expects the words after the program's name: arguments[0] is already the first one typed. The
// first problem found ends the parse, so the result carries at most one error, and the order of
// the checks decides which message the user sees.
ParsedArguments ParseArguments(const QStringList& arguments) {
    // --help and --version answer whatever else is given; --help after a command gives that
    // command's help, as does "help COMMAND".
    for (const QString& argument : arguments) {
        // Words after "--" are operands, so a file named "--help" can still be given there.
        if (argument == QStringLiteral("--"))
            break;
        ParsedArguments answer;
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            answer.command.kind = CommandKind::Help;
            // The topic is the first word without a leading dash, wherever the help option stands,
            // so "--help read" and "read --help" agree. If that word is no command, the search
            // still stops and helpTopic keeps its default; no error is raised, because help was
            // asked for.
            for (const QString& word : arguments) {
                if (word.startsWith(u'-'))
                    continue;
                if (word == QStringLiteral("help"))
                    answer.command.helpTopic = CommandKind::Help;
                else if (const std::optional<CommandKind> topic = CommandByName(word))
                    answer.command.helpTopic = *topic;
                break;
            }
            return answer;
        }
        // Whichever of the help and version options comes first in the list wins, since each
        // returns at once.
        if (argument == QStringLiteral("--version") || argument == QStringLiteral("-v")) {
            answer.command.kind = CommandKind::Version;
            return answer;
        }
    }
    // Only as the first word does "help" act as a command. It is handled apart from the others
    // because its operand is a command name and it takes no options: "help --json" is answered as
    // an unknown command.
    if (!arguments.isEmpty() && arguments[0] == QStringLiteral("help")) {
        ParsedArguments answer;
        answer.command.kind = CommandKind::Help;
        if (arguments.size() > 2)
            return Usage(QStringLiteral("команде «help» нужна одна команда"));
        if (arguments.size() == 2) {
            // "help" is tested separately because CommandByName does not know it.
            const std::optional<CommandKind> topic = arguments[1] == QStringLiteral("help")
                                                         ? CommandKind::Help
                                                         : CommandByName(arguments[1]);
            if (!topic)
                return Usage(UnknownCommand(arguments[1]));
            answer.command.helpTopic = *topic;
        }
        return answer;
    }

    Command command;
    // The words are kept as typed beside their parsed form. Help, version and error results do not
    // carry them.
    command.arguments = arguments;
    std::optional<QString> commandName;
    QStringList operands;
    // Switches and valued options are collected here first, as the command that has to accept them
    // may come later in the list. The spelling is kept so that an error can quote what the user
    // typed, "-o" or "--output".
    std::vector<std::pair<Option, QString>> options; // with the option as typed
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" is not an option but an operand, the name of a standard stream. After "--"
        // nothing is an option any more.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith(u'-');
        // Has to come before the option lookup, where "--" would be reported as an unknown option.
        // Only the first one is a separator; a second is an ordinary operand.
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (!isOption) {
            // The first plain word is the command and the rest are its operands, even when options
            // stand between them.
            if (!commandName)
                commandName = argument;
            else
                operands << argument;
            continue;
        }
        // Takes the part before the first "=". When the name is shorter than the argument, an "="
        // was present; the tests below rely on that comparison.
        const QString name = argument.section(u'=', 0, 0);
        const OptionName* option = FindOption(name);
        if (!option) {
            QString message = QStringLiteral("неизвестный параметр %1").arg(Quoted(argument));
            if (const QString near = NearestName(name, OptionNames()); !near.isEmpty())
                message += QStringLiteral("; возможно, имелся в виду %1").arg(Quoted(near));
            return Usage(message);
        }
        if (!option->takesValue) {
            // Refuses "--json=1" and also "--json=", rather than ignoring what follows the name.
            if (name.size() != argument.size())
                return Usage(QStringLiteral("параметр %1 не принимает значения").arg(Quoted(name)));
            // A switch may be repeated without an error, as the flags are merged with "or" further
            // down.
            options.emplace_back(option->option, name);
            continue;
        }
        QString value;
        // Only long names take the "=" form. "--base=a=b.zmr" splits into "--base" and, from
        // position 7, "a=b.zmr", so later equals signs stay in the value. "-o=x" matches neither
        // branch and is reported as lacking a value.
        if (name.size() != argument.size() && name.startsWith(QStringLiteral("--"))) {
            value = argument.mid(name.size() + 1);
        } else if (name.size() == argument.size() && i + 1 < arguments.size()) {
            // The next word is taken whatever it looks like, which is what lets "-o -" name the
            // standard output. It also means that "-o --json" makes "--json" the file name.
            // Advancing i keeps the word from being read a second time.
            value = arguments[++i];
        } else {
            return Usage(QStringLiteral("параметру %1 нужно значение").arg(Quoted(name)));
        }
        // Empty values are refused because the checks below read an empty file, dir, base, site or
        // archive as an option that was not given.
        if (value.isEmpty())
            return Usage(QStringLiteral("параметру %1 нужно значение").arg(Quoted(name)));
        // A second value would silently win over the first: the script has a mistake.
        for (const auto& [given, typed] : options)
            if (given == option->option)
                return Usage(QStringLiteral("параметр %1 указан дважды").arg(Quoted(name)));
        options.emplace_back(option->option, name);
        switch (option->option) {
        case Option::Output:
            command.file = value;
            break;
        case Option::Dir:
            command.dir = value;
            break;
        case Option::Base:
            command.base = value;
            break;
        case Option::Site:
            command.site = value;
            break;
        case Option::Archive:
            command.archive = value;
            break;
        default:
            break;
        }
    }

    // Mistakes in the form of an option are reported before a missing or unknown command, since
    // the loop above has already returned for them.
    if (!commandName)
        return Usage(QStringLiteral("не указана команда"));
    const std::optional<CommandKind> known = CommandByName(*commandName);
    if (!known)
        return Usage(UnknownCommand(*commandName));
    command.kind = *known;
    // Goes through the options in the order typed, so the first one that does not suit the command
    // is the one named.
    for (const auto& [option, typed] : options) {
        if (!Accepts(command.kind, option))
            return Usage(QStringLiteral("параметр %1 не подходит к команде %2")
                             .arg(Quoted(typed), Quoted(*commandName)));
        command.second = command.second || option == Option::Second;
        command.noBackup = command.noBackup || option == Option::NoBackup;
        command.force = command.force || option == Option::Force;
        command.csv = command.csv || option == Option::Csv;
        command.json = command.json || option == Option::Json;
    }
    if (command.csv && command.json)
        return Usage(QStringLiteral("параметры «--csv» и «--json» вместе не указываются"));
    // Uses the same reading as for operands, so "--base COM3" and "--base table.csv" are refused:
    // the flags and the button count that a table lacks can come only from a settings file.
    if (!command.base.isEmpty() && SourceFromText(command.base).kind != Source::Kind::SettingsFile)
        return Usage(QStringLiteral("параметру «--base» нужен файл настроек .zmr"));

    // A site's name is one line of the journal and a folder's name: no control codes.
    if (std::any_of(command.site.begin(), command.site.end(),
                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return Usage(
            QStringLiteral("в имени объекта %1 — управляющий символ").arg(Quoted(command.site)));
    // An empty site means none was given, so only a name that was given and consists of white
    // space is refused.
    if (!command.site.isEmpty() && command.site.trimmed().isEmpty())
        return Usage(QStringLiteral("имя объекта — одни пробелы"));

    // Each case checks the number of operands before it indexes them, then fills the fields of
    // Command that its command uses.
    switch (command.kind) {
    case CommandKind::Ports:
        if (!operands.isEmpty())
            return Usage(
                QStringLiteral("команда «ports» не принимает %1").arg(Quoted(operands[0])));
        break;
    case CommandKind::Read:
        if (operands.isEmpty())
            return Usage(QStringLiteral("команде «read» нужен хотя бы один порт"));
        for (const QString& operand : operands) {
            const int port = PortNumberFromName(operand);
            if (port == 0)
                return Usage(NotAPort(operand));
            // Compares numbers and not spellings, so "COM3 3" and "com3 COM03" are caught as well.
            if (std::find(command.ports.begin(), command.ports.end(), port) != command.ports.end())
                return Usage(QStringLiteral("порт COM%1 указан дважды").arg(port));
            command.ports.push_back(port);
        }
        if (!command.file.isEmpty() && !command.dir.isEmpty())
            return Usage(QStringLiteral("параметры «-o» и «-d» вместе не указываются"));
        // One file can hold one console's configuration, so several ports need a directory or the
        // default names.
        if (!command.file.isEmpty() && command.ports.size() > 1)
            return Usage(QStringLiteral(
                "«-o» — для одного порта; для нескольких укажите каталог параметром «-d»"));
        // Both would go to the standard output, and the JSON would be mixed into the settings
        // file.
        if (IsStandardStream(command.file) && command.json)
            return Usage(QStringLiteral("с «-o -» стандартный вывод занят файлом настроек: "
                                        "«--json» не указывается"));
        if ((!command.site.isEmpty() || !command.archive.isEmpty()) &&
            (!command.file.isEmpty() || !command.dir.isEmpty()))
            return Usage(QStringLiteral("с «--site» и «--archive» файлы кладутся в архив: "
                                        "«-o» и «-d» не указываются"));
        break;
    case CommandKind::Write: {
        if (operands.size() != 2)
            return Usage(QStringLiteral("команде «write» нужны порт и файл настроек или таблица"));
        const int port = PortNumberFromName(operands[0]);
        if (port == 0)
            return Usage(NotAPort(operands[0]));
        command.ports.push_back(port);
        // The same field holds the output file for read and report. There is no clash, as Accepts
        // does not let write have -o, so nothing is overwritten here.
        command.file = operands[1];
        // Catches "write 3 4", where the file was forgotten or a second port was meant. A file
        // really named "4" can be given as "./4".
        if (PortNumberFromName(command.file) != 0)
            return Usage(QStringLiteral("команде «write» нужен файл, а %1 — порт")
                             .arg(Quoted(command.file)));
        // A table brings no console fields: they come from the base or from the console's own
        // configuration, which the backup reads.
        if (IsCsvTablePath(command.file) && command.base.isEmpty() && command.noBackup)
            return Usage(QStringLiteral("таблице CSV нужны флаги и число кнопок: укажите «--base "
                                        "ФАЙЛ.zmr» или уберите «--no-backup»"));
        if (!IsCsvTablePath(command.file) && !command.base.isEmpty())
            return Usage(QStringLiteral("«--base» нужен только для таблицы CSV"));
        break;
    }
    case CommandKind::Show:
        if (operands.size() != 1)
            return Usage(QStringLiteral("команде «show» нужен один источник"));
        command.sources.push_back(SourceFromText(operands[0]));
        break;
    case CommandKind::Diff:
        if (operands.size() != 2)
            return Usage(QStringLiteral("команде «diff» нужны два источника"));
        // The order is kept as typed: first source, then second.
        command.sources = {SourceFromText(operands[0]), SourceFromText(operands[1])};
        // Compares port numbers, so "COM3" and "3" are the same source. Naming one file twice is
        // not refused.
        if (command.sources[0].kind == Source::Kind::Port &&
            command.sources[1].kind == Source::Kind::Port &&
            command.sources[0].port == command.sources[1].port)
            return Usage(QStringLiteral("порт COM%1 указан дважды").arg(command.sources[0].port));
        // The standard input can be read to its end only once, so it cannot supply both sides.
        if (IsStandardStream(command.sources[0].path) && IsStandardStream(command.sources[1].path))
            return Usage(QStringLiteral("стандартный ввод «-» указан дважды"));
        break;
    case CommandKind::Convert:
        if (operands.size() != 2)
            return Usage(QStringLiteral("команде «convert» нужны входной и выходной файлы"));
        command.sources = {SourceFromText(operands[0]), SourceFromText(operands[1])};
        // Once ports are ruled out, each source is either a table or a settings file. The
        // comparison of kinds below depends on this: two different kinds then mean exactly one of
        // each, and the kind of the first gives the direction.
        for (const Source& source : command.sources)
            if (source.kind == Source::Kind::Port)
                return Usage(
                    QStringLiteral("«convert» работает с файлами; пульт читает команда «read»"));
        // Only the output is tested; "-" remains allowed as the input.
        if (IsStandardStream(command.sources[1].path))
            return Usage(QStringLiteral("«convert» пишет в файл; на стандартный вывод таблицу "
                                        "выводит «zumir show ФАЙЛ.zmr --csv»"));
        if (command.sources[0].kind == command.sources[1].kind)
            return Usage(QStringLiteral(
                "«convert» преобразует файл настроек .zmr в таблицу .csv или таблицу в файл"));
        // A settings file already holds the flags and the button count, so a base has a use only
        // when the input is a table.
        if (!command.base.isEmpty() && command.sources[0].kind != Source::Kind::CsvTable)
            return Usage(QStringLiteral("«--base» нужен только для таблицы CSV"));
        break;
    case CommandKind::History:
        if (!operands.isEmpty())
            return Usage(
                QStringLiteral("команда «history» не принимает %1").arg(Quoted(operands[0])));
        // The journal belongs to a site, so there is nothing to list without one. The archive may
        // be left out.
        if (command.site.isEmpty())
            return Usage(QStringLiteral("команде «history» нужен объект: «--site ИМЯ»"));
        break;
    case CommandKind::Report:
        if (operands.size() != 1)
            return Usage(QStringLiteral(
                "команде «report» нужна одна запись: её файл, как его печатает «zumir history»"));
        // The operand names the record to report on, while command.file, set by -o, is the PDF to
        // write.
        command.event = operands[0];
        if (command.file.isEmpty() || IsStandardStream(command.file))
            return Usage(QStringLiteral("команде «report» нужен файл PDF: «-o ФАЙЛ.pdf»"));
        break;
    case CommandKind::Help:
    case CommandKind::Version:
        break;
    }
    return {command, QString()};
}

namespace {

// The exit codes, with the requests from outside that end a run as this system names them.
QString ExitCodesHelp() {
    return QStringLiteral(
               "Коды выхода: 0 — успех; 1 — ошибка пульта или файла (для diff: источники "
               "различаются);\n"
               "2 — ошибка в командной строке (для diff: и любая ошибка пульта или файла);\n"
               "3 — команда выполнена, но log.txt или журнал объекта не записан;\n") +
           ToolStopRequestsHelp() +
           QStringLiteral(": начатые файлы дописаны, порты закрыты.\n"
                          "Результат, который не удалось вывести (диск заполнен, вывод закрыт), "
                          "— код 1\n"
                          "(для diff — 2) и «ошибка записи» в стандартном потоке ошибок.\n");
}

} // namespace

// The port range is written out in this text, whereas NotAPort takes it from kPortCount, so a
// change of that constant has to be repeated here and in the help for ports. The note from
// ToolManualNote directly follows the --json line, and the literal after it begins with the line
// break; an empty note therefore leaves the layout intact.
QString HelpText() {
    return QStringLiteral(
               "Использование: zumir КОМАНДА [ПАРАМЕТРЫ]\n"
               "Чтение, запись и сравнение конфигурации пультов ЗУМИР из командной строки.\n"
               "\n"
               "Команды:\n"
               "  ports [--json]              порты COM1…COM30, за которыми есть устройство,\n"
               "                              и открываются ли они сейчас (а если нет — почему)\n"
               "  read ПОРТ… [-o ФАЙЛ | -d КАТАЛОГ] [--json]\n"
               "                              прочитать конфигурацию пультов (нескольких сразу)\n"
               "                              в файлы настроек; имя по умолчанию —\n"
               "                              ГГГГ-ММ-ДД_ЧЧ-ММ-СС_COMn.zmr\n"
               "  write ПОРТ ФАЙЛ [--second] [--no-backup] [--force] [--base ФАЙЛ.zmr]\n"
               "                              записать файл настроек или таблицу CSV в пульт;\n"
               "                              прежняя конфигурация сначала читается в каталог\n"
               "                              backups\n"
               "  show ИСТОЧНИК [--csv | --json] [--base ФАЙЛ.zmr]\n"
               "                              показать конфигурацию таблицей (или как CSV, JSON)\n"
               "  diff ИСТОЧНИК ИСТОЧНИК [--json] [--base ФАЙЛ.zmr]\n"
               "                              показать различия; код 0 — равны, 1 — различаются,\n"
               "                              2 — ошибка\n"
               "  convert ВХОД ВЫХОД [--base ФАЙЛ.zmr]\n"
               "                              преобразовать .zmr в .csv и обратно\n"
               "  history --site ОБЪЕКТ [--json]\n"
               "                              журнал объекта: чтения, записи и проверки,\n"
               "                              новые сверху\n"
               "  report ФАЙЛ -o ОТЧЁТ.pdf    отчёт о записи для заказчика; ФАЙЛ — файл записи,\n"
               "                              как его печатает history\n"
               "  help [КОМАНДА]              справка по команде\n"
               "\n"
               "ПОРТ — COMn или n (1…30), как в списке портов окна zumir-setup.\n"
               "ИСТОЧНИК — файл .zmr, таблица .csv или ПОРТ; «-» — файл .zmr со стандартного\n"
               "ввода (файл с именем «-» — «./-»). Файл настроек — ровно 7000 байт: файл\n"
               "другого размера не принимается ни одной командой.\n"
               "В таблице CSV нет флагов («Наличие 2-ого пульта», «Данный пульт 2-й») и числа\n"
               "кнопок: они берутся из файла --base, а без него — как у пустой конфигурации\n"
               "(для write — из конфигурации самого пульта, прочитанной в backups).\n"
               "\n"
               "  -o, --output ФАЙЛ    файл для прочитанной конфигурации («-» — стандартный\n"
               "                       вывод)\n"
               "  -d, --dir КАТАЛОГ    каталог для файлов прочитанных пультов\n"
               "  --second             отметить пульт как второй («Данный пульт 2-й»)\n"
               "  --no-backup          не читать пульт перед записью\n"
               "  --force              записать и значения, которых программа сама не задаёт,\n"
               "                       хотя их нет в пульте\n"
               "  --csv                вывести таблицу CSV\n"
               "  --json               вывести один документ JSON") +
           ToolManualNote() +
           QStringLiteral("\n"
                          "  --base ФАЙЛ.zmr      флаги и число кнопок для таблицы CSV\n"
                          "  --site ОБЪЕКТ        объект: файлы read и write — в его папке архива, "
                          "каждое\n"
                          "                       событие — в его журнале journal.csv\n"
                          "  --archive КАТАЛОГ    корень архива (по умолчанию — из "
                          "zumir-setup.conf,\n"
                          "                       иначе backups в текущем каталоге)\n"
                          "  -h, --help           показать эту справку и выйти\n"
                          "  -v, --version        показать версию и выйти\n"
                          "\n") +
           ExitCodesHelp() +
           QStringLiteral("Каждый обмен с пультом записывается в log.txt текущего каталога.\n");
}

// Gives the help for one command followed by the exit codes. The options listed in each text
// repeat what Accepts allows and have to be changed together with it.
QString CommandHelpText(CommandKind command) {
    QString text;
    switch (command) {
    // Version has no text of its own and gets the general help, which already ends with the exit
    // codes; returning here keeps them from being added twice.
    case CommandKind::Version:
        return HelpText();
    case CommandKind::Help:
        text = QStringLiteral(
            "Использование: zumir help [КОМАНДА]\n"
            "Без команды — справка по всему zumir (как «zumir --help»), с командой — по ней\n"
            "(как «zumir КОМАНДА --help»): её параметры и коды выхода. Команды: ports, read,\n"
            "write, show, diff, convert, history, report, help.\n");
        break;
    case CommandKind::Ports:
        text = QStringLiteral(
            "Использование: zumir ports [--json]\n"
            "Порты COM1…COM30, за которыми есть устройство: порт, устройство и открывается ли\n"
            "он сейчас; если нет — почему (нет устройства, занят другой программой — какой,\n"
            "нет прав, не последовательный порт). Пульту ничего не посылается.\n"
            "\n"
            "  --json    один документ JSON: {\"ports\": [{\"port\", \"device\", \"product\",\n"
            "            \"manufacturer\", \"serial\", \"opens\", \"cause\"}]}\n");
        break;
    case CommandKind::Read:
        text = QStringLiteral(
            "Использование: zumir read ПОРТ… [-o ФАЙЛ | -d КАТАЛОГ | --site ОБЪЕКТ\n"
            "                       [--archive КАТАЛОГ]] [--json]\n"
            "Читает конфигурацию пультов (всех сразу) в файлы настроек и печатает имя\n"
            "каждого записанного файла. Имя по умолчанию — ГГГГ-ММ-ДД_ЧЧ-ММ-СС_COMn.zmr.\n"
            "С --site файл кладётся в папку объекта в архиве, а чтение записывается в его\n"
            "журнал journal.csv.\n"
            "\n"
            "  -o, --output ФАЙЛ    файл для конфигурации (только для одного порта); можно ли\n"
            "                       записать туда, проверяется до обмена с пультом; «-» —\n"
            "                       стандартный вывод (не терминал), имя тогда не печатается\n"
            "  -d, --dir КАТАЛОГ    каталог для файлов (создаётся)\n"
            "  --json               один документ JSON: {\"files\": [{\"port\", \"file\"}],\n"
            "                       \"failed\": [{\"port\", \"message\"}]}\n"
            "  --site ОБЪЕКТ        объект, в папке и журнале которого сохраняется чтение\n"
            "  --archive КАТАЛОГ    корень архива (по умолчанию — из zumir-setup.conf,\n"
            "                       иначе backups)\n");
        break;
    case CommandKind::Write:
        text = QStringLiteral(
            "Использование: zumir write ПОРТ ФАЙЛ [--second] [--no-backup] [--force]\n"
            "                       [--base ФАЙЛ.zmr] [--site ОБЪЕКТ [--archive КАТАЛОГ]]\n"
            "Записывает в пульт файл настроек .zmr или таблицу .csv. Сначала конфигурация\n"
            "пульта читается в каталог backups (её имя печатается); файл, который пульт не\n"
            "примет, не посылается.\n"
            "Значения, которых программа сама не задаёт (код типа больше 2, байт линии у\n"
            "типа без линии, управляющий байт в имени), посылаются, когда пульт держит их\n"
            "там же сейчас; иначе запись отказывается и называет каждое, пока не указан\n"
            "--force (с --no-backup о пульте ничего не известно: каждому нужен --force).\n"
            "Флаги и число кнопок для таблицы CSV берутся из --base, а без него — из\n"
            "прочитанной конфигурации пульта; с --no-backup таблице нужен --base.\n"
            "С --site резервная копия и посланная конфигурация (…_COMn_запись.zmr)\n"
            "кладутся в папку объекта в архиве, а чтение и запись (с числом изменений)\n"
            "записываются в его журнал journal.csv.\n"
            "\n"
            "  --second             отметить пульт как второй («Данный пульт 2-й»)\n"
            "  --no-backup          не читать пульт перед записью\n"
            "  --force              записать и значения, которых программа сама не задаёт,\n"
            "                       хотя их нет в пульте\n"
            "  --base ФАЙЛ.zmr      флаги и число кнопок для таблицы CSV\n"
            "  --site ОБЪЕКТ        объект, в папке и журнале которого сохраняется работа\n"
            "  --archive КАТАЛОГ    корень архива (по умолчанию — из zumir-setup.conf,\n"
            "                       иначе backups)\n");
        break;
    case CommandKind::History:
        text = QStringLiteral(
            "Использование: zumir history --site ОБЪЕКТ [--archive КАТАЛОГ] [--json]\n"
            "События журнала объекта (journal.csv в его папке архива), новые сверху: дата и\n"
            "время, техник, порт, пульт (1 или 2), событие (чтение, запись, проверка\n"
            "пройдена, не пройдена, не выполнена), файл и для записи — число изменений.\n"
            "Файл печатается путём, который берут «zumir diff», «zumir show» и\n"
            "«zumir report».\n"
            "\n"
            "  --site ОБЪЕКТ        объект, как его вводили\n"
            "  --archive КАТАЛОГ    корень архива (по умолчанию — из zumir-setup.conf,\n"
            "                       иначе backups)\n"
            "  --json               один документ JSON: {\"site\", \"events\": [{\"at\",\n"
            "                       \"technician\", \"port\", \"console\", \"event\", \"file\",\n"
            "                       \"changes\"}]}; \"at\" — ISO 8601, \"changes\" — null не у "
            "записи\n");
        break;
    case CommandKind::Report:
        text = QStringLiteral(
            "Использование: zumir report ФАЙЛ -o ОТЧЁТ.pdf\n"
            "Отчёт о записи для заказчика, одна страница PDF: объект, пульт, дата и время,\n"
            "техник, порт, каждое изменение «было → стало» и пройдена ли проверка чтением\n"
            "после записи. ФАЙЛ называет запись: файл посланной конфигурации\n"
            "(…_COMn_запись.zmr), как его печатает «zumir history»; журнал берётся из его\n"
            "папки. Дисплей не нужен.\n"
            "\n"
            "  -o, --output ФАЙЛ    файл PDF (заменяется безопасно)\n");
        break;
    case CommandKind::Show:
        text = QStringLiteral(
            "Использование: zumir show ИСТОЧНИК [--csv | --json] [--base ФАЙЛ.zmr]\n"
            "Показывает конфигурацию из файла .zmr, таблицы .csv или пульта (ПОРТ): число\n"
            "адресов, флаги, число кнопок и строки таблицы, как их показывает окно.\n"
            "\n"
            "  --csv                строки таблицы CSV, как их сохраняет окно (UTF-8 без метки)\n"
            "  --json               один документ JSON: {\"addressCount\",\n"
            "                       \"secondConsolePresent\", \"thisConsoleSecond\",\n"
            "                       \"buttonCount\", \"rows\": [{\"button\", \"type\", "
            "\"address\",\n"
            "                       \"line\", \"name\"}]}; поля, которых нет в таблице CSV, — "
            "null\n"
            "  --base ФАЙЛ.zmr      флаги и число кнопок для таблицы CSV\n");
        break;
    case CommandKind::Diff:
        text = QStringLiteral(
            "Использование: zumir diff ИСТОЧНИК ИСТОЧНИК [--json] [--base ФАЙЛ.zmr]\n"
            "Показывает поля, которые различаются: «поле: A → B», строки таблицы —\n"
            "«строка N: поле: A → B». Код выхода 0 — равны, 1 — различаются, 2 — ошибка\n"
            "(файл не читается, пульт не ответил).\n"
            "\n"
            "  --json               один документ JSON: {\"equal\", \"changes\": [{\"row\",\n"
            "                       \"field\", \"from\", \"to\"}]}\n"
            "  --base ФАЙЛ.zmr      флаги и число кнопок для таблиц CSV\n");
        break;
    case CommandKind::Convert:
        text = QStringLiteral(
            "Использование: zumir convert ВХОД ВЫХОД [--base ФАЙЛ.zmr]\n"
            "Преобразует файл настроек .zmr в таблицу .csv (как её сохраняет окно) или\n"
            "таблицу в файл настроек; вид файла — по расширению имени. В таблице нет флагов\n"
            "и числа кнопок: они берутся из --base, а без него — как у пустой конфигурации.\n"
            "Таблица с ошибкой называет первую ошибочную строку, и ничего не записывается.\n"
            "\n"
            "  --base ФАЙЛ.zmr      флаги, число кнопок и строки за таблицей для .csv → .zmr\n");
        break;
    }
    // Each text ends with a line break, so the extra one makes an empty line before the exit
    // codes.
    return text + u'\n' + ExitCodesHelp();
}

} // namespace zumir::cli
