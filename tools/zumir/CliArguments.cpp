#include "CliArguments.h"

#include "files/CsvTable.h"
#include "link/SerialPort.h"
#include "model/PrintableText.h"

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
enum class Option { Output, Dir, Base, Second, NoBackup, Csv, Json };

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
    {"--json", nullptr, Option::Json, false},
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
    case CommandKind::Ports:
        return option == Option::Json;
    case CommandKind::Read:
        return option == Option::Output || option == Option::Dir || option == Option::Json;
    case CommandKind::Write:
        return option == Option::Second || option == Option::NoBackup || option == Option::Base;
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

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(Printable(text));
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
    source.kind = IsCsvTablePath(text) ? Source::Kind::CsvTable : Source::Kind::SettingsFile;
    source.path = text;
    return source;
}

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

ParsedArguments ParseArguments(const QStringList& arguments) {
    // --help and --version answer whatever else is given; --help after a command gives that
    // command's help, as does "help COMMAND".
    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("--"))
            break;
        ParsedArguments answer;
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            answer.command.kind = CommandKind::Help;
            for (const QString& word : arguments) {
                if (word.startsWith(u'-'))
                    continue;
                if (const std::optional<CommandKind> topic = CommandByName(word))
                    answer.command.helpTopic = *topic;
                break;
            }
            return answer;
        }
        if (argument == QStringLiteral("--version") || argument == QStringLiteral("-v")) {
            answer.command.kind = CommandKind::Version;
            return answer;
        }
    }
    if (!arguments.isEmpty() && arguments[0] == QStringLiteral("help")) {
        ParsedArguments answer;
        answer.command.kind = CommandKind::Help;
        if (arguments.size() > 2)
            return Usage(QStringLiteral("команде «help» нужна одна команда"));
        if (arguments.size() == 2) {
            const std::optional<CommandKind> topic = CommandByName(arguments[1]);
            if (!topic)
                return Usage(QStringLiteral("неизвестная команда %1").arg(Quoted(arguments[1])));
            answer.command.helpTopic = *topic;
        }
        return answer;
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
    const std::optional<CommandKind> known = CommandByName(*commandName);
    if (!known)
        return Usage(QStringLiteral("неизвестная команда %1").arg(Quoted(*commandName)));
    command.kind = *known;
    for (const auto& [option, typed] : options) {
        if (!Accepts(command.kind, option))
            return Usage(QStringLiteral("параметр %1 не подходит к команде %2")
                             .arg(Quoted(typed), Quoted(*commandName)));
        command.second = command.second || option == Option::Second;
        command.noBackup = command.noBackup || option == Option::NoBackup;
        command.csv = command.csv || option == Option::Csv;
        command.json = command.json || option == Option::Json;
    }
    if (command.csv && command.json)
        return Usage(QStringLiteral("параметры «--csv» и «--json» вместе не указываются"));
    if (!command.base.isEmpty() && SourceFromText(command.base).kind != Source::Kind::SettingsFile)
        return Usage(QStringLiteral("параметру «--base» нужен файл настроек .zmr"));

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
            return Usage(QStringLiteral("команде «write» нужны порт и файл настроек или таблица"));
        const int port = PortNumberFromName(operands[0]);
        if (port == 0)
            return Usage(NotAPort(operands[0]));
        command.ports.push_back(port);
        command.file = operands[1];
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
        if (command.sources[0].kind == command.sources[1].kind)
            return Usage(QStringLiteral(
                "«convert» преобразует файл настроек .zmr в таблицу .csv или таблицу в файл"));
        if (!command.base.isEmpty() && command.sources[0].kind != Source::Kind::CsvTable)
            return Usage(QStringLiteral("«--base» нужен только для таблицы CSV"));
        break;
    case CommandKind::Help:
    case CommandKind::Version:
        break;
    }
    return {command, QString()};
}

namespace {

const char* const kExitCodesHelp =
    "Коды выхода: 0 — успех; 1 — ошибка пульта или файла (для diff: источники различаются);\n"
    "2 — ошибка в командной строке (для diff: и любая ошибка пульта или файла);\n"
    "3 — команда выполнена, но log.txt не записан; 130 и 143 — прервано сигналом\n"
    "SIGINT (Ctrl+C) или SIGTERM: начатые файлы дописаны, порты закрыты.\n";

} // namespace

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
               "  write ПОРТ ФАЙЛ [--second] [--no-backup] [--base ФАЙЛ.zmr]\n"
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
               "  help [КОМАНДА]              справка по команде\n"
               "\n"
               "ПОРТ — COMn или n (1…30), как в списке портов окна zumir-setup.\n"
               "ИСТОЧНИК — файл .zmr, таблица .csv или ПОРТ.\n"
               "В таблице CSV нет флагов («Наличие 2-ого пульта», «Данный пульт 2-й») и числа\n"
               "кнопок: они берутся из файла --base, а без него — как у пустой конфигурации\n"
               "(для write — из конфигурации самого пульта, прочитанной в backups).\n"
               "\n"
               "  -o, --output ФАЙЛ    файл для прочитанной конфигурации\n"
               "  -d, --dir КАТАЛОГ    каталог для файлов прочитанных пультов\n"
               "  --second             отметить пульт как второй («Данный пульт 2-й»)\n"
               "  --no-backup          не читать пульт перед записью\n"
               "  --csv                вывести таблицу CSV\n"
               "  --json               вывести один документ JSON (см. man zumir)\n"
               "  --base ФАЙЛ.zmr      флаги и число кнопок для таблицы CSV\n"
               "  -h, --help           показать эту справку и выйти\n"
               "  -v, --version        показать версию и выйти\n"
               "\n") +
           QString::fromUtf8(kExitCodesHelp) +
           QStringLiteral("Каждый обмен с пультом записывается в log.txt текущего каталога.\n");
}

QString CommandHelpText(CommandKind command) {
    QString text;
    switch (command) {
    case CommandKind::Help:
    case CommandKind::Version:
        return HelpText();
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
            "Использование: zumir read ПОРТ… [-o ФАЙЛ | -d КАТАЛОГ] [--json]\n"
            "Читает конфигурацию пультов (всех сразу) в файлы настроек и печатает имя\n"
            "каждого записанного файла. Имя по умолчанию — ГГГГ-ММ-ДД_ЧЧ-ММ-СС_COMn.zmr.\n"
            "\n"
            "  -o, --output ФАЙЛ    файл для конфигурации (только для одного порта)\n"
            "  -d, --dir КАТАЛОГ    каталог для файлов (создаётся)\n"
            "  --json               один документ JSON: {\"files\": [{\"port\", \"file\"}],\n"
            "                       \"failed\": [{\"port\", \"message\"}]}\n");
        break;
    case CommandKind::Write:
        text = QStringLiteral(
            "Использование: zumir write ПОРТ ФАЙЛ [--second] [--no-backup] [--base ФАЙЛ.zmr]\n"
            "Записывает в пульт файл настроек .zmr или таблицу .csv. Сначала конфигурация\n"
            "пульта читается в каталог backups (её имя печатается); файл, который пульт не\n"
            "примет, не посылается.\n"
            "Флаги и число кнопок для таблицы CSV берутся из --base, а без него — из\n"
            "прочитанной конфигурации пульта; с --no-backup таблице нужен --base.\n"
            "\n"
            "  --second             отметить пульт как второй («Данный пульт 2-й»)\n"
            "  --no-backup          не читать пульт перед записью\n"
            "  --base ФАЙЛ.zmr      флаги и число кнопок для таблицы CSV\n");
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
    return text + u'\n' + QString::fromUtf8(kExitCodesHelp);
}

} // namespace zumir::cli
