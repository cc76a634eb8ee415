#include "CliArguments.h"

#include "link/SerialPort.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace zumir::cli {
namespace {

struct CommandName {
    const char* name;
    CommandKind kind;
};

constexpr CommandName kCommands[] = {
    {"ports", CommandKind::Ports}, {"read", CommandKind::Read}, {"write", CommandKind::Write},
    {"show", CommandKind::Show},   {"diff", CommandKind::Diff}, {"convert", CommandKind::Convert},
};

// The options that take a value, and those that are switches.
enum class Option { Output, Dir, Base, Second, NoBackup, Csv };

struct OptionName {
    const char* longName;
    const char* shortName; // nullptr: none
    Option option;
    bool takesValue;
};

constexpr OptionName kOptions[] = {
    {"--output", "-o", Option::Output, true},          {"--dir", "-d", Option::Dir, true},
    {"--base", nullptr, Option::Base, true},           {"--second", nullptr, Option::Second, false},
    {"--no-backup", nullptr, Option::NoBackup, false}, {"--csv", nullptr, Option::Csv, false},
};

const OptionName* FindOption(const QString& name) {
    for (const OptionName& option : kOptions)
        if (name == QLatin1StringView(option.longName) ||
            (option.shortName && name == QLatin1StringView(option.shortName)))
            return &option;
    return nullptr;
}

// The options a command takes.
bool Accepts(CommandKind command, Option option) {
    switch (command) {
    case CommandKind::Read:
        return option == Option::Output || option == Option::Dir;
    case CommandKind::Write:
        return option == Option::Second || option == Option::NoBackup;
    case CommandKind::Show:
        return option == Option::Csv;
    case CommandKind::Convert:
        return option == Option::Base;
    default:
        return false;
    }
}

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

QString NotAPort(const QString& text) {
    return QStringLiteral("%1 — не порт: нужно COM1…COM%2 или число 1…%2")
        .arg(Quoted(text))
        .arg(kPortCount);
}

ParsedArguments Usage(const QString& error) {
    return {Command{}, error};
}

} // namespace

int PortNumberFromName(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return number >= 1 && number <= kPortCount ? number : 0;
}

Source SourceFromText(const QString& text) {
    Source source;
    source.text = text;
    if (const int port = PortNumberFromName(text)) {
        source.kind = Source::Kind::Port;
        source.port = port;
        return source;
    }
    source.kind = text.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                      ? Source::Kind::CsvTable
                      : Source::Kind::SettingsFile;
    source.path = text;
    return source;
}

ParsedArguments ParseArguments(const QStringList& arguments) {
    // --help and --version answer whatever else is given.
    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("--"))
            break;
        ParsedArguments answer;
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            answer.command.kind = CommandKind::Help;
            return answer;
        }
        if (argument == QStringLiteral("--version") || argument == QStringLiteral("-v")) {
            answer.command.kind = CommandKind::Version;
            return answer;
        }
    }

    Command command;
    command.arguments = arguments;
    std::optional<QString> commandName;
    QStringList operands;
    std::vector<std::pair<Option, QString>> options; // with the option as typed
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith(u'-');
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (!isOption) {
            if (!commandName)
                commandName = argument;
            else
                operands << argument;
            continue;
        }
        const QString name = argument.section(u'=', 0, 0);
        const OptionName* option = FindOption(name);
        if (!option)
            return Usage(QStringLiteral("неизвестный параметр %1").arg(Quoted(argument)));
        if (!option->takesValue) {
            if (name.size() != argument.size())
                return Usage(QStringLiteral("параметр %1 не принимает значения").arg(Quoted(name)));
            options.emplace_back(option->option, name);
            continue;
        }
        QString value;
        if (name.size() != argument.size() && name.startsWith(QStringLiteral("--"))) {
            value = argument.mid(name.size() + 1);
        } else if (name.size() == argument.size() && i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return Usage(QStringLiteral("параметру %1 нужно значение").arg(Quoted(name)));
        }
        if (value.isEmpty())
            return Usage(QStringLiteral("параметру %1 нужно значение").arg(Quoted(name)));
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
        default:
            break;
        }
    }

    if (!commandName)
        return Usage(QStringLiteral("не указана команда"));
    const auto known =
        std::find_if(std::begin(kCommands), std::end(kCommands), [&](const CommandName& c) {
            return *commandName == QLatin1StringView(c.name);
        });
    if (known == std::end(kCommands))
        return Usage(QStringLiteral("неизвестная команда %1").arg(Quoted(*commandName)));
    command.kind = known->kind;
    for (const auto& [option, typed] : options) {
        if (!Accepts(command.kind, option))
            return Usage(QStringLiteral("параметр %1 не подходит к команде %2")
                             .arg(Quoted(typed), Quoted(*commandName)));
        command.second = command.second || option == Option::Second;
        command.noBackup = command.noBackup || option == Option::NoBackup;
        command.csv = command.csv || option == Option::Csv;
    }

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
            if (std::find(command.ports.begin(), command.ports.end(), port) != command.ports.end())
                return Usage(QStringLiteral("порт COM%1 указан дважды").arg(port));
            command.ports.push_back(port);
        }
        if (!command.file.isEmpty() && !command.dir.isEmpty())
            return Usage(QStringLiteral("параметры «-o» и «-d» вместе не указываются"));
        if (!command.file.isEmpty() && command.ports.size() > 1)
            return Usage(QStringLiteral(
                "«-o» — для одного порта; для нескольких укажите каталог параметром «-d»"));
        break;
    case CommandKind::Write: {
        if (operands.size() != 2)
            return Usage(QStringLiteral("команде «write» нужны порт и файл настроек"));
        const int port = PortNumberFromName(operands[0]);
        if (port == 0)
            return Usage(NotAPort(operands[0]));
        command.ports.push_back(port);
        command.file = operands[1];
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
        command.sources = {SourceFromText(operands[0]), SourceFromText(operands[1])};
        if (command.sources[0].kind == Source::Kind::Port &&
            command.sources[1].kind == Source::Kind::Port &&
            command.sources[0].port == command.sources[1].port)
            return Usage(QStringLiteral("порт COM%1 указан дважды").arg(command.sources[0].port));
        break;
    case CommandKind::Convert:
        if (operands.size() != 2)
            return Usage(QStringLiteral("команде «convert» нужны входной и выходной файлы"));
        command.sources = {SourceFromText(operands[0]), SourceFromText(operands[1])};
        for (const Source& source : command.sources)
            if (source.kind == Source::Kind::Port)
                return Usage(
                    QStringLiteral("«convert» работает с файлами; пульт читает команда «read»"));
        if (!command.base.isEmpty() &&
            SourceFromText(command.base).kind != Source::Kind::SettingsFile)
            return Usage(QStringLiteral("параметру «--base» нужен файл настроек .zmr"));
        break;
    case CommandKind::Help:
    case CommandKind::Version:
        break;
    }
    return {command, QString()};
}

QString HelpText() {
    return QStringLiteral(
        "Использование: zumir КОМАНДА [ПАРАМЕТРЫ]\n"
        "Чтение, запись и сравнение конфигурации пультов ЗУМИР из командной строки.\n"
        "\n"
        "Команды:\n"
        "  ports                       порты COM1…COM30, за которыми есть устройство,\n"
        "                              и открываются ли они сейчас\n"
        "  read ПОРТ… [-o ФАЙЛ | -d КАТАЛОГ]\n"
        "                              прочитать конфигурацию пультов (нескольких сразу)\n"
        "                              в файлы настроек; имя по умолчанию —\n"
        "                              ГГГГ-ММ-ДД_ЧЧ-ММ-СС_COMn.zmr\n"
        "  write ПОРТ ФАЙЛ [--second] [--no-backup]\n"
        "                              записать файл настроек в пульт; прежняя\n"
        "                              конфигурация сначала читается в каталог backups\n"
        "  show ИСТОЧНИК [--csv]       показать конфигурацию таблицей (или как CSV)\n"
        "  diff ИСТОЧНИК ИСТОЧНИК      показать различия; код 0 — равны, 1 — различаются\n"
        "  convert ВХОД ВЫХОД [--base ФАЙЛ.zmr]\n"
        "                              преобразовать .zmr в .csv и обратно\n"
        "\n"
        "ПОРТ — COMn или n (1…30), как в списке портов окна zumir-setup.\n"
        "ИСТОЧНИК — файл .zmr, таблица .csv или ПОРТ.\n"
        "\n"
        "  -o, --output ФАЙЛ    файл для прочитанной конфигурации\n"
        "  -d, --dir КАТАЛОГ    каталог для файлов прочитанных пультов\n"
        "  --second             отметить пульт как второй («Данный пульт 2-й»)\n"
        "  --no-backup          не читать пульт перед записью\n"
        "  --csv                вывести таблицу CSV\n"
        "  --base ФАЙЛ.zmr      флаги и число кнопок для файла из таблицы CSV\n"
        "  -h, --help           показать эту справку и выйти\n"
        "  -v, --version        показать версию и выйти\n"
        "\n"
        "Коды выхода: 0 — успех, 1 — ошибка пульта или файла, 2 — ошибка в командной строке.\n"
        "Каждый обмен с пультом записывается в log.txt текущего каталога.\n");
}

} // namespace zumir::cli
