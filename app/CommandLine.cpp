/*
 * Turns the argument list into one StartRequest and prints nothing itself: the text travels in the
 * request with the kind that says what to do. ParseStartArguments takes the first case that holds,
 * in the order help, version, unknown option, surplus file, and asks for the window otherwise.
 */
#include "app/CommandLine.h"

#include "platform/DesktopHabits.h"

#include <QCommandLineParser>

namespace zumir {
namespace {

QString HelpText() {
    return QStringLiteral(
               "Использование: zumir-setup [ФАЙЛ.zmr]\n"
               "Настройка пульта ЗУМИР через последовательный порт.\n"
               "\n"
               "  ФАЙЛ.zmr       файл настроек: после запуска загружается в окно так же,\n"
               "                 как командой «Загрузить из файла»\n"
               "  -h, --help     показать эту справку и выйти\n"
               "  -v, --version  показать версию и выйти\n"
               "\n"
               "Принимаются и параметры библиотеки Qt, например ") +
           ToolkitOptionExample() + QStringLiteral(".\n");
}

// The argument that the parser knew by name, as it was typed ("-x", "--name=value").
QString AsTyped(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        QString bare = argument;
        while (bare.startsWith(u'-'))
            bare.remove(0, 1);
        // The size test wants a dash to have been stripped, so a file that happens to be called
        // "x" is not taken for the option "-x". For "--name=value" bare is "name=value", the part
        // before the first "=" is "name", and the argument comes back whole.
        if (bare.section(u'=', 0, 0) == name && bare.size() < argument.size())
            return argument;
    }
    return name;
}

StartRequest Usage(const QString& problem) {
    return {StartRequest::Kind::Usage, QString(),
            QStringLiteral("zumir-setup: %1\nСправка: zumir-setup --help\n").arg(problem)};
}

} // namespace

StartRequest ParseStartArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-stylesheet" and "-reverse", toolkit options, must not read as bundles of -h and -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    const bool parsed = parser.parse(arguments);

    if (parser.isSet(help))
        return {StartRequest::Kind::Help, QString(), HelpText()};
    if (parser.isSet(version))
        return {StartRequest::Kind::Version, QString(),
                QStringLiteral("zumir-setup %1\nНастройка пульта ЗУМИР V %1\n")
                    .arg(QStringLiteral(ZUMIR_VERSION))};
    // Tested after help and version: the parser keeps the options it knows even when another one
    // fails, so "--foo --help" gives the help. Of several unknown options the first is named.
    if (!parsed)
        return Usage(QStringLiteral("неизвестный параметр «%1»")
                         .arg(AsTyped(arguments, parser.unknownOptionNames().value(0))));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Usage(QStringLiteral("можно указать только один файл настроек"));
    // value(0) is an empty string when no file was given.
    return {StartRequest::Kind::Run, files.value(0), QString()};
}

} // namespace zumir
