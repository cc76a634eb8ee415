// The command-line tool `zumir` run as a program, against the console simulator over
// pseudo-terminals: what reaches the console, what comes back on standard output and error, the
// exit codes, the files it leaves and the lines it adds to "log.txt".
#include "files/CsvTable.h"
#include "files/SiteJournal.h"
#include "log/LogCodec.h"
#include "model/ConfigImage.h"
#include "platform/AnsiCodePage.h"
#include "platform/SystemErrorText.h"
#include "tests/support/ConsoleSim.h"
#include "tests/support/TestSupport.h"
#include "tools/zumir-console-sim/SampleImage.h"
#include "tools/zumir/ProgressLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

using namespace zumir;
using zumir::test::AsBytes;
using zumir::test::ConsoleSim;
using zumir::test::IsTimedLine;
using zumir::test::ReadFile;
using zumir::test::WriteFile;

namespace {

// The one-byte commands as the simulator receives them. Its received bytes are compared as one
// sequence, so a sum such as kRead + kWrite + image fixes the content of the exchange as well as
// its order: a backup read, then the write command, then the configuration.
const QByteArray kRead("\x33", 1);
const QByteArray kWrite("\x05", 1);

// Puts a name into one row of an image, encoded in the console's code page. A name that encodes to
// more than kNameSize bytes is cut to it without a word, and an empty one leaves the field all
// zeros.
void SetName(ImageBytes& image, int row, const QString& name) {
    // The cut comes after the encoding because the field's limit is in bytes.
    const QByteArray bytes = ToAnsi(name).left(kNameSize);
    // The whole field is cleared first: a shorter name copied over a longer one would otherwise
    // leave the old letters behind it and no zero to end it.
    std::fill_n(image.begin() + NameOffset(row), kNameSize, std::uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), image.begin() + NameOffset(row));
}

// Stores the count low byte first: 6 becomes 6, 0 and 513 (0x0201) becomes 0x01, 0x02. The range
// is not checked, which lets the tests of refused files store 0 and 513.
void SetCount(ImageBytes& image, int count) {
    image[kAddressCountOffset] = static_cast<std::uint8_t>(count & 0xFF);
    image[kAddressCountOffset + 1] = static_cast<std::uint8_t>(count >> 8);
}

// Splits a program's output into lines without the empty piece that the final line break makes:
// "a\nb\n" gives two lines, and an empty text gives none. One such piece is dropped and no more,
// so an unwanted blank line at the end still shows up in the line counts the tests compare.
QStringList Lines(const QString& text) {
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// What one run of the tool gave. The code stays -1 when the run did not end in time or was ended
// by a signal; an exit code is not negative, so -1 cannot be mistaken for one that a test expects.
struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

// A working folder and a ports folder of the test's own, the tool run in them.
class Place {
public:
    // Makes two trees under the temporary root: "work", the tool's current folder, where
    // "log.txt", "backups" and relative names land, and "config", which stands in for the user's
    // configuration folder and holds the ports.
    Place() {
        QDir(root_.path()).mkpath(QStringLiteral("work"));
        QDir(root_.path()).mkpath(QStringLiteral("config/zumir/ports"));
        // An empty ports folder counts as none (the machine's ports would be used): keep it
        // in force.
        QFile placeholder(Ports() + QStringLiteral("/placeholder"));
        // Opening for writing is what creates the file; it stays empty and the QFile closes it
        // when the constructor ends.
        placeholder.open(QIODevice::WriteOnly);
    }

    QString Root() const { return root_.path(); }
    QString Work() const { return root_.filePath(QStringLiteral("work")); }
    QString Work(const QString& name) const { return Work() + u'/' + name; }
    QString Ports() const { return root_.filePath(QStringLiteral("config/zumir/ports")); }

    // Must be called before the process starts, as both the environment and the working folder are
    // taken over at that moment. The test's own environment is passed on with XDG_CONFIG_HOME
    // replaced, so the tool finds the ports folder, and the settings file a test may write, under
    // this Place and not in the user's home.
    void Prepare(QProcess& process) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           root_.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(Work());
    }

    // Starts the tool without waiting for its end, for tests that act while it runs or need to set
    // up the QProcess themselves. QVERIFY in a helper returns from the helper alone: after a
    // failed start the failure is recorded and the test goes on, with Finish then giving code -1.
    void Start(QProcess& process, const QStringList& arguments) const {
        Prepare(process);
        process.start(QStringLiteral(ZUMIR_TOOL), arguments);
        QVERIFY(process.waitForStarted(10000));
    }

    // Waits for the end, then takes all the output at once; QProcess collects both streams while
    // it waits, so a long output does not block the tool. After 120 s without an end the result is
    // the untouched one: code -1 and no text.
    static ToolRun Finish(QProcess& process) {
        ToolRun run;
        if (!process.waitForFinished(120000))
            return run;
        // The exit code has a meaning only after a normal end. A tool that dies of a signal gets
        // -1 here, which is how the tests of interrupted runs tell a tool that caught SIGINT and
        // left with 130 from one that SIGINT ended.
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // A whole run from start to end, for the tests that need nothing in between. Simulators
    // started before it keep answering meanwhile, as they are processes of their own.
    ToolRun Run(const QStringList& arguments) const {
        QProcess process;
        Start(process, arguments);
        return Finish(process);
    }

    // The lines of "log.txt" as the window would load them, and the encoding it found.
    QStringList LogLines(LogEncoding* encoding = nullptr) const {
        // The encoding is worked out from the bytes of the file itself, so a test that put an
        // earlier log there learns whether the tool's lines were added in that log's encoding or
        // spoilt it.
        const QByteArray bytes = ReadFile(Work(QStringLiteral("log.txt")));
        const DecodedLog decoded = DecodeLog(bytes);
        if (encoding)
            *encoding = decoded.encoding;
        return test::SplitLogLines(decoded.text);
    }

    // Starts a simulated console that appears as the given COM port in this Place's ports folder.
    // Callers check Ready() before they run the tool, and keep the pointer for as long as the
    // console has to exist.
    std::unique_ptr<ConsoleSim> Sim(int port, const QStringList& options = {}) const {
        auto sim = std::make_unique<ConsoleSim>(Ports(), port, Root(), options);
        return sim;
    }

private:
    // Removes the whole tree when the Place goes. The tests declare the Place before their
    // simulators and processes, so these are gone before the folders they work in.
    QTemporaryDir root_;
};

// The run's first lines: the separator, the date and the timed line naming the command.
void CheckRunStart(const QStringList& lines, qsizetype at, const QString& command) {
    // "at" is the index of the separator: 0 for a fresh log, or the number of lines there were
    // before this run. Three lines are needed from there, and the check comes first because the
    // following ones index the list directly.
    QVERIFY2(lines.size() >= at + 3, qPrintable(lines.join(u'|')));
    QCOMPARE(lines[at], QStringLiteral("------------"));
    // The date differs from day to day, so it is enough that the line is not empty.
    QVERIFY(!lines[at + 1].isEmpty());
    // The command stands in the log as it was typed, so the tests pass the arguments joined by
    // spaces.
    QVERIFY2(IsTimedLine(lines[at + 2], QStringLiteral(" zumir ") + command),
             qPrintable(lines[at + 2]));
}

// A line as expected: "~ text" stands for a timed line with that message.
void CheckLines(const QStringList& actual, const QStringList& expected) {
    // The sizes are compared before the loop, which walks the expected lines and indexes the
    // actual ones with the same number. On a mismatch both lists are printed, joined by bars.
    QVERIFY2(actual.size() == expected.size(),
             qPrintable(actual.join(u'|') + QStringLiteral(" vs ") + expected.join(u'|')));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The tilde alone is cut off and the space kept: "~ Прочитано" is looked for as "
        // Прочитано" after the time, the same form in which the run's first lines are checked.
        if (expected[i].startsWith(QStringLiteral("~ ")))
            QVERIFY2(IsTimedLine(actual[i], expected[i].mid(1)), qPrintable(actual[i]));
        else
            QCOMPARE(actual[i], expected[i]);
    }
}

// The sample with other values in a few places: still a valid configuration.
ImageBytes EditedSample() {
    // Differs from the sample in four fields: the address of row 2 (2 to 77), the name of row 1,
    // the button count (12 to 0) and the flag of the second console. Several tests spell out these
    // differences in their expected texts, so a change here has to be carried over to the diff,
    // history and report tests.
    ImageBytes image = sim::SampleImage();
    image[AddressOffset(2)] = 77;
    SetName(image, 1, QStringLiteral("Выход"));
    image[kButtonCountOffset] = 0;
    image[kSecondConsolePresentOffset] = 0;
    return image;
}

// The sample with what the program never makes itself: a type code above 2, a line byte of
// «Цифр. АУ», a control code in a name.
ImageBytes UnusualSample() {
    // Three odd values in three different rows, so that each gives a message of its own: "код типа
    // 3" for row 2, "байт линии 77" for row 3 and "байт 0x09" for row 4, where it replaces the
    // first letter of the name. The tests expect them in the order of the rows.
    ImageBytes image = sim::SampleImage();
    image[TypeCodeOffset(2)] = 3;
    image[LineCodeOffset(3)] = 77;
    image[static_cast<std::size_t>(NameOffset(4))] = 0x09;
    return image;
}

const QString kSampleTable[] = {
    QStringLiteral("Количество адресов: 5"),
    QStringLiteral("Наличие 2-ого пульта: да"),
    QStringLiteral("Данный пульт 2-й: нет"),
    QStringLiteral("Количество кнопок: 12"),
    QStringLiteral("Кнопка  Тип            Адрес  Линия  Имя"),
    QStringLiteral("1       Блок связи     1      1      Вход"),
    QStringLiteral("2       Блок усиления  2      2      Склад"),
    QStringLiteral("3       Цифр. АУ       10            Цифр.АУ-1"),
    QStringLiteral("4       Блок связи     200    256    Охрана"),
    QStringLiteral("5       Блок усиления  255    3      Пост 5"),
};

} // namespace

// Qt Test calls each private slot as a test, and a slot with the suffix "_data" beforehand to fill
// the rows for the slot of that name. The class has no fields: the tests that run the tool make a
// Place of their own, so each can be run alone and in any order. A new test has to be declared
// here as well as defined below.
class TestZumirTool : public QObject {
    Q_OBJECT

private slots:
    void helpAndVersion();
    void commandHelp_data();
    void commandHelp();
    void usageErrors_data();
    void usageErrors();
    void readThenShow();
    void readNamesFilesAsBackups();
    void readFailures_data();
    void readFailures();
    void writeThenCompare_data();
    void writeThenCompare();
    void refusedFileSendsNothing_data();
    void refusedFileSendsNothing();
    void unusualConsoleIsReadAsItIs();
    void unusualValuesWritten_data();
    void unusualValuesWritten();
    void diffEqualAndDifferent();
    void threeConsolesAtOnce();
    void logKeepsItsEncoding_data();
    void logKeepsItsEncoding();
    void portsListing();
    void progressOnlyOnTerminal();
    void portsJson();
    void readShowDiffJson();
    void csvRoundTrip();
    void faultyTableWritesNothing_data();
    void faultyTableWritesNothing();
    void writeTable_data();
    void writeTable();
    void interruptedRead_data();
    void interruptedRead();
    void killedClientLeavesThePortFree();
    void logNotWritten();
    void wrongSizeRefusedByEveryCommand_data();
    void wrongSizeRefusedByEveryCommand();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void brokenPipeLetsTheExchangeEnd();
    void progressFitsTheTerminal();
    void progressFitted_data();
    void progressFitted();
    void standardStreams();
    void outputFileCheckedBeforeTheExchange_data();
    void outputFileCheckedBeforeTheExchange();
    void fileNamesByteForByte();
    void nearestCommandSuggested_data();
    void nearestCommandSuggested();
    void heldBackWriteNamesItsCause();
    void namesFromOutsideStayOneLine();
    void sitesKeptApart();
    void journalAppendsAtOnce();
    void reportOfAWrite();
};

// The three ways to ask for help must give exit code 0 and the text on standard output, with
// standard error empty: help that was asked for is a result, unlike the same hint after a usage
// error.
void TestZumirTool::helpAndVersion() {
    Place place;
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
          QStringList{QStringLiteral("help")}}) {
        const ToolRun run = place.Run(arguments);
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Использование: zumir КОМАНДА")));
        QVERIFY(run.out.contains(QStringLiteral("convert ВХОД ВЫХОД")));
        QCOMPARE(run.err, QString());
    }
    const ToolRun version = place.Run({QStringLiteral("--version")});
    QCOMPARE(version.code, 0);
    // The whole output is compared, line break included, so the number here has to follow the
    // tool's version.
    QCOMPARE(version.out, QStringLiteral("zumir 1.3\n"));
    // Nothing was talked to: no log.
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
}

// Every command the help lists has help of its own, the same by "help COMMAND" and
// "COMMAND --help", naming its own usage and the exit codes.
void TestZumirTool::commandHelp_data() {
    // Each row pairs a command with a piece of text that its own help has to contain. For "diff"
    // this is the meaning of exit code 2, which differs from that of the other commands because 1
    // there means "different".
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("ports") << "ports"
                           << "--json";
    QTest::newRow("read") << "read"
                          << "--dir";
    QTest::newRow("write") << "write"
                           << "--no-backup";
    QTest::newRow("show") << "show"
                          << "--csv";
    QTest::newRow("diff") << "diff"
                          << "2 — ошибка";
    QTest::newRow("convert") << "convert"
                             << "--base";
    QTest::newRow("help") << "help"
                          << "[КОМАНДА]";
    QTest::newRow("history") << "history"
                             << "\"technician\"";
    QTest::newRow("report") << "report"
                            << "_запись.zmr";
}

void TestZumirTool::commandHelp() {
    QFETCH(QString, command);
    QFETCH(QString, mentions);
    Place place;
    const ToolRun general = place.Run({QStringLiteral("--help")});
    // The command must begin a line of the general help, indented by two spaces. The space after
    // it keeps a longer word with the same beginning from passing for it.
    QVERIFY(general.out.contains(QStringLiteral("\n  ") + command + u' '));

    const ToolRun asked = place.Run({QStringLiteral("help"), command});
    QCOMPARE(asked.code, 0);
    QCOMPARE(asked.err, QString());
    QVERIFY2(asked.out.startsWith(QStringLiteral("Использование: zumir ") + command + u' '),
             qPrintable(asked.out));
    QVERIFY2(asked.out.contains(mentions), qPrintable(asked.out));
    QVERIFY(asked.out.contains(
        QStringLiteral("3 — команда выполнена, но log.txt или журнал объекта не записан")));
    // Without this a "help COMMAND" that fell back on the general help could pass several of the
    // checks above.
    QVERIFY(asked.out != general.out);

    // After the command, with operands or not, --help gives the same text and does nothing.
    const ToolRun after = place.Run({command, QStringLiteral("COM1"), QStringLiteral("--help")});
    QCOMPARE(after.code, 0);
    QCOMPARE(after.out, asked.out);
    // No port has a device in this Place. Had the command gone on to COM1 it would have failed
    // there, and a failed opening is logged, as the tests of read failures show; no log therefore
    // means that --help was found before anything was done.
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));

    // An unknown topic is a usage error with the same wording as an unknown command, not a reason
    // to print the general help with exit code 0.
    const ToolRun unknown = place.Run({QStringLiteral("help"), QStringLiteral("frobnicate")});
    QCOMPARE(unknown.code, 2);
    QVERIFY(unknown.err.contains(QStringLiteral("неизвестная команда «frobnicate»")));
}

void TestZumirTool::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Takes the expected message as UTF-8 bytes. It is a fragment: the test looks for it anywhere
    // in the line, so the wording around it can change without touching these rows.
    auto row = [](const char* name, const QStringList& arguments, const char* message) {
        QTest::newRow(name) << arguments << QString::fromUtf8(message);
    };
    row("no command", {}, "не указана команда");
    row("unknown command", {"frobnicate"}, "неизвестная команда «frobnicate»");
    row("unknown option", {"show", "a.zmr", "--bogus"}, "неизвестный параметр «--bogus»");
    row("read without port", {"read"}, "команде «read» нужен хотя бы один порт");
    row("port 31", {"read", "COM31"}, "«COM31» — не порт");
    row("port 0", {"read", "0"}, "«0» — не порт");
    // "COM1" and "1" are two spellings of one port, so duplicates have to be looked for after the
    // names are parsed, not among the arguments as typed.
    row("port twice", {"read", "COM1", "1"}, "порт COM1 указан дважды");
    row("-o for two ports", {"read", "COM1", "COM2", "-o", "x.zmr"}, "«-o» — для одного порта");
    row("-o and -d", {"read", "COM1", "-o", "x.zmr", "-d", "out"}, "«-o» и «-d» вместе");
    row("-o without value", {"read", "COM1", "-o"}, "параметру «-o» нужно значение");
    row("option of another command", {"read", "COM1", "--csv"},
        "параметр «--csv» не подходит к команде «read»");
    row("write without file", {"write", "COM1"}, "команде «write» нужны порт и файл настроек");
    // A table holds rows but neither the flags nor the button count. These come from --base or
    // from the backup read of the console; with --no-backup and no base there is no source for
    // them, and the command is refused before a port is opened.
    row("table without its fields", {"write", "COM1", "t.csv", "--no-backup"},
        "таблице CSV нужны флаги и число кнопок");
    row("base of a settings file", {"write", "COM1", "a.zmr", "--base", "b.zmr"},
        "«--base» нужен только для таблицы CSV");
    row("base that is a table", {"show", "a.csv", "--base", "b.csv"},
        "параметру «--base» нужен файл настроек .zmr");
    row("csv and json", {"show", "a.zmr", "--csv", "--json"}, "«--csv» и «--json» вместе");
    row("convert to the same kind", {"convert", "a.zmr", "b.zmr"}, "«convert» преобразует");
    row("json of a write", {"write", "COM1", "a.zmr", "--json"},
        "параметр «--json» не подходит к команде «write»");
    row("write to no port", {"write", "a.zmr", "b.zmr"}, "«a.zmr» — не порт");
    row("show two", {"show", "a.zmr", "b.zmr"}, "команде «show» нужен один источник");
    row("diff one", {"diff", "a.zmr"}, "команде «diff» нужны два источника");
    row("diff port twice", {"diff", "COM2", "2"}, "порт COM2 указан дважды");
    row("convert a port", {"convert", "COM1", "a.csv"}, "«convert» работает с файлами");
    row("-o twice", {"read", "COM1", "-o", "a.zmr", "-o", "b.zmr"}, "параметр «-o» указан дважды");
    // The short and the long form are one option. The message names the spelling that came second,
    // here "--output" without its value.
    row("-o, then --output", {"read", "COM1", "-o", "a.zmr", "--output=b.zmr"},
        "параметр «--output» указан дважды");
    row("--base twice", {"show", "a.csv", "--base", "a.zmr", "--base", "b.zmr"},
        "параметр «--base» указан дважды");
    row("-d twice", {"read", "COM1", "-d", "a", "-d", "b"}, "параметр «-d» указан дважды");
    // Standard input can be read through once, so it cannot serve as both sources of a comparison.
    row("standard input twice", {"diff", "-", "-"}, "стандартный ввод «-» указан дважды");
    // The image and the JSON would both go to standard output and neither could be taken apart
    // again.
    row("json beside the image on standard output", {"read", "COM1", "-o", "-", "--json"},
        "«--json» не указывается");
    row("convert to standard output", {"convert", "a.csv", "-"}, "«convert» пишет в файл");
    row("history without a site", {"history"}, "команде «history» нужен объект");
    row("history with an operand", {"history", "--site", "A", "x"},
        "команда «history» не принимает «x»");
    row("site of a show", {"show", "a.zmr", "--site", "A"},
        "параметр «--site» не подходит к команде «show»");
    row("site beside -o", {"read", "COM1", "--site", "A", "-o", "a.zmr"},
        "«-o» и «-d» не указываются");
    row("site beside -d", {"read", "COM1", "--archive", "x", "-d", "out"},
        "«-o» и «-d» не указываются");
    row("site with a line break", {"read", "COM1", "--site", "a\nb"}, "управляющий символ");
    row("site of blanks", {"read", "COM1", "--site", "  "}, "имя объекта — одни пробелы");
    // A value that is given but empty counts as no value, in contrast to a site of blanks, which
    // has a message of its own.
    row("empty site", {"write", "COM1", "a.zmr", "--site="}, "параметру «--site» нужно значение");
    row("report without -o", {"report", "a_запись.zmr"}, "нужен файл PDF");
    row("report to standard output", {"report", "a_запись.zmr", "-o", "-"}, "нужен файл PDF");
    row("report of two", {"report", "a.zmr", "b.zmr", "-o", "r.pdf"},
        "команде «report» нужна одна запись");
}

// A usage error must be found from the arguments alone. None of the files and ports named in the
// rows exists here, so a message about the usage, and not about a file that cannot be read, also
// shows that the arguments are checked before anything is opened.
void TestZumirTool::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Place place;
    const ToolRun run = place.Run(arguments);
    QCOMPARE(run.code, 2);
    QCOMPARE(run.out, QString());
    // One line and no more: the pointer to "zumir --help" has to stand in the message itself, not
    // as a help text printed after it.
    QCOMPARE(Lines(run.err).size(), 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("zumir: ")), qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("zumir --help")));
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
}

// Follows one configuration from the console to a file and on to the table, then shows the console
// directly. Both tables must be the same, since "show" takes a port or a file as its source.
void TestZumirTool::readThenShow() {
    Place place;
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());

    const ToolRun read = place.Run({QStringLiteral("read"), QStringLiteral("COM1"),
                                    QStringLiteral("-o"), QStringLiteral("console.zmr")});
    QCOMPARE(read.err, QString());
    QCOMPARE(read.code, 0);
    QCOMPARE(read.out, QStringLiteral("console.zmr\n"));
    QCOMPARE(ReadFile(place.Work(QStringLiteral("console.zmr"))), AsBytes(sim::SampleImage()));
    // What the simulator received adds up over its whole life. One command is here now, and the
    // comparison further down expects two after the second exchange.
    QCOMPARE(sim->Received(), kRead);

    QStringList log = place.LogLines();
    CheckRunStart(log, 0, QStringLiteral("read COM1 -o console.zmr"));
    CheckLines(log.mid(3), {QStringLiteral("\\\\.\\COM1"), QStringLiteral("~ Прочитано")});

    const QStringList table(std::begin(kSampleTable), std::end(kSampleTable));
    const ToolRun fromFile = place.Run({QStringLiteral("show"), QStringLiteral("console.zmr")});
    QCOMPARE(fromFile.code, 0);
    QCOMPARE(fromFile.err, QString());
    QCOMPARE(Lines(fromFile.out), table);
    // Showing a file talks to no console.
    QCOMPARE(place.LogLines().size(), log.size());

    // The port may be typed in small letters. The log keeps the command as typed, "show com1",
    // while the exchange itself is logged under the proper name of the port.
    const ToolRun fromConsole = place.Run({QStringLiteral("show"), QStringLiteral("com1")});
    QCOMPARE(fromConsole.code, 0);
    QCOMPARE(Lines(fromConsole.out), table);
    QCOMPARE(sim->Received(), kRead + kRead);
    // The second run is appended, so its first line has the index that was the log's size before
    // it, and its messages begin three lines later.
    const QStringList after = place.LogLines();
    CheckRunStart(after, log.size(), QStringLiteral("show com1"));
    CheckLines(after.mid(log.size() + 3),
               {QStringLiteral("\\\\.\\COM1"), QStringLiteral("~ Прочитано")});
}

void TestZumirTool::readNamesFilesAsBackups() {
    Place place;
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());
    // A time stamp to the second, the port, and a number in case that name is already taken. The
    // anchors make the whole name match, so nothing may stand before or after it.
    const QRegularExpression name(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_COM1(-\\d+)?\\.zmr$"));

    // With neither -o nor -d the file goes to the current folder, and its name is printed so that
    // a script can pick it up. The bare "1" still gives "COM1" in the name.
    const ToolRun here = place.Run({QStringLiteral("read"), QStringLiteral("1")});
    QCOMPARE(here.code, 0);
    const QString file = here.out.trimmed();
    QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
    QCOMPARE(ReadFile(place.Work(file)), AsBytes(sim::SampleImage()));

    // Neither "new" nor "copies" exists, so the tool has to make the whole chain of folders. The
    // printed path stays relative as it was given, which is why it can be opened through Work().
    const ToolRun there = place.Run({QStringLiteral("read"), QStringLiteral("COM1"),
                                     QStringLiteral("-d"), QStringLiteral("new/copies")});
    QCOMPARE(there.code, 0);
    const QString path = there.out.trimmed();
    QVERIFY2(path.startsWith(QStringLiteral("new/copies/")), qPrintable(path));
    QVERIFY2(name.match(QFileInfo(path).fileName()).hasMatch(), qPrintable(path));
    QCOMPARE(ReadFile(place.Work(path)), AsBytes(sim::SampleImage()));
}

// Each row describes a failure twice: the start of the single line on standard error, and all the
// lines in the log after the three that open a run. Where both name a cause, it begins with a
// small letter after the colon on standard error and with a capital on a line of its own in the
// log.
void TestZumirTool::readFailures_data() {
    QTest::addColumn<bool>("withSim");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("written"); // files that must exist afterwards

    QTest::newRow("no device") << false << QStringList()
                               << QStringList{QStringLiteral("read"), QStringLiteral("COM9")}
                               << QStringLiteral("zumir: COM9: порт не открывается: нет "
                                                 "устройства для порта COM9")
                               << QStringList{QStringLiteral("~ Ошибка открытия порта"),
                                              QStringLiteral("Нет устройства для порта COM9")}
                               << QStringList();
    // The simulator holds its own port as another program would. Its process id is not known until
    // it runs, so the texts carry "%pid" and the test fills it in.
    QTest::newRow("port held by another program")
        << true << QStringList{QStringLiteral("--hold")}
        << QStringList{QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"),
                       QStringLiteral("a.zmr")}
        << QStringLiteral("zumir: COM1: порт не открывается: порт занят другой программой: "
                          "zumir-console-sim (PID %pid)")
        << QStringList{QStringLiteral("~ Ошибка открытия порта"),
                       QStringLiteral("Порт занят другой программой: zumir-console-sim (PID %pid)")}
        << QStringList();
    QTest::newRow("wrong control byte")
        << true << QStringList{QStringLiteral("--bad-control")}
        << QStringList{QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"),
                       QStringLiteral("a.zmr")}
        << QStringLiteral("zumir: COM1: в ответе пульта неверный контрольный байт")
        << QStringList{QStringLiteral("\\\\.\\COM1"), QStringLiteral("Ошибка контрольного байта"),
                       QStringLiteral("~ Ошибка чтения")}
        << QStringList();
    // A whole answer of the wrong form ends the read at once: no further attempt waits 70 s.
    QTest::newRow("a stray byte before the answer")
        << true << QStringList{QStringLiteral("--stray"), QStringLiteral("1")}
        << QStringList{QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"),
                       QStringLiteral("a.zmr")}
        << QStringLiteral("zumir: COM1: пульт не прислал конфигурацию целиком (ошибка пакета)")
        << QStringList{QStringLiteral("\\\\.\\COM1"), QStringLiteral("Ошибка пакета"),
                       QStringLiteral("Ответ пульта длиннее 7000 байт: его начало сдвинуто"),
                       QStringLiteral("~ Ошибка чтения")}
        << QStringList();
    // One byte before or one after the answer makes it 7001 bytes long either way, and the same
    // messages are expected for both: the length alone is enough to reject the answer.
    QTest::newRow("a byte after the answer")
        << true << QStringList{QStringLiteral("--extra"), QStringLiteral("1")}
        << QStringList{QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"),
                       QStringLiteral("a.zmr")}
        << QStringLiteral("zumir: COM1: пульт не прислал конфигурацию целиком (ошибка пакета)")
        << QStringList{QStringLiteral("\\\\.\\COM1"), QStringLiteral("Ошибка пакета"),
                       QStringLiteral("Ответ пульта длиннее 7000 байт: его начало сдвинуто"),
                       QStringLiteral("~ Ошибка чтения")}
        << QStringList();
    // The console that answers is kept; the run fails for the other.
    QTest::newRow("one of two") << true << QStringList()
                                << QStringList{QStringLiteral("read"), QStringLiteral("COM1"),
                                               QStringLiteral("COM9"), QStringLiteral("-d"),
                                               QStringLiteral("out")}
                                << QStringLiteral("zumir: COM9: порт не открывается: нет "
                                                  "устройства для порта COM9")
                                << QStringList{QStringLiteral("\\\\.\\COM1"),
                                               QStringLiteral("~ Прочитано"),
                                               QStringLiteral("~ Ошибка открытия порта"),
                                               QStringLiteral("Нет устройства для порта COM9")}
                                << QStringList{QStringLiteral("out")};
}

void TestZumirTool::readFailures() {
    QFETCH(bool, withSim);
    QFETCH(QStringList, simOptions);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, written);
    Place place;
    std::unique_ptr<ConsoleSim> sim;
    if (withSim) {
        sim = place.Sim(1, simOptions);
        QVERIFY(sim->Ready());
        // "%pid" stands for the simulator's process id.
        const QString pid = QString::number(sim->Pid());
        // QFETCH made copies of the row's values, so filling in the process id does not touch the
        // test data.
        message.replace(QStringLiteral("%pid"), pid);
        for (QString& line : logged)
            line.replace(QStringLiteral("%pid"), pid);
    }
    QElapsedTimer took;
    took.start();
    const ToolRun run = place.Run(arguments);
    // Each failure is known at once: one more read attempt alone would wait 70 s.
    QVERIFY2(took.elapsed() < 20000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(run.code, 1);
    // One line of error for the run, also where two ports were asked for and one of them answered.
    QCOMPARE(Lines(run.err).size(), 1);
    QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    const QStringList log = place.LogLines();
    CheckRunStart(log, 0, arguments.join(u' '));
    CheckLines(log.mid(3), logged);
    // Only what succeeded was written: the log, and for the console that answered its file.
    QStringList expectedFiles = written;
    // The listing of the folder comes sorted by name, so the expected names are sorted too once
    // the log is added. The comparison of the whole folder also shows that no "a.zmr",
    // half-written or empty, is left after a failed read.
    expectedFiles << QStringLiteral("log.txt");
    expectedFiles.sort();
    QCOMPARE(QDir(place.Work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expectedFiles);
    // The one row where a read succeeds beside a failed one: its file must be complete and its
    // path printed, although the exit code is 1.
    if (written.contains(QStringLiteral("out"))) {
        const QStringList files = QDir(place.Work(QStringLiteral("out"))).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].endsWith(QStringLiteral("_COM1.zmr")));
        QCOMPARE(run.out, QStringLiteral("out/") + files[0] + u'\n');
        QCOMPARE(ReadFile(place.Work(QStringLiteral("out/") + files[0])),
                 AsBytes(sim::SampleImage()));
    } else {
        QCOMPARE(run.out, QString());
    }
}

// "second" and "backup" say what the options of the row should lead to, so that the test can work
// out the expected bytes and log lines without parsing the options. The last row changes the file
// instead of the options.
void TestZumirTool::writeThenCompare_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("typeBeyondCount");
    QTest::newRow("with backup") << QStringList() << false << true << false;
    QTest::newRow("--second") << QStringList{QStringLiteral("--second")} << true << true << false;
    QTest::newRow("--no-backup") << QStringList{QStringLiteral("--no-backup")} << false << false
                                 << false;
    // Rows beyond the count mean nothing to the console: they are not checked.
    QTest::newRow("odd row beyond the count") << QStringList() << false << true << true;
}

void TestZumirTool::writeThenCompare() {
    QFETCH(QStringList, options);
    QFETCH(bool, second);
    QFETCH(bool, backup);
    QFETCH(bool, typeBeyondCount);
    Place place;
    ImageBytes image = EditedSample();
    // The file uses five rows, so the type code 9 in row 7 lies beyond the count. It would be
    // refused in a used row, but here it has to be sent as it is.
    if (typeBeyondCount)
        image[TypeCodeOffset(7)] = 9;
    WriteFile(place.Work(QStringLiteral("new.zmr")), AsBytes(image));
    auto sim = place.Sim(2);
    QVERIFY(sim->Ready());

    const ToolRun run = place.Run(
        QStringList{QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr")} +
        options);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    // The tool can end before the simulator has dealt with the last bytes. The image it saved is
    // therefore looked at only after it has reported the whole of it.
    QVERIFY(sim->WaitFor(QStringLiteral("received image")));
    // With --second the flag is set in the bytes that are sent and not in the file, so the
    // expected image is a changed copy and the file is compared with the original below.
    ImageBytes sent = image;
    if (second)
        sent[kThisConsoleSecondOffset] = 1;
    QCOMPARE(sim->SavedImage(), AsBytes(sent));
    // The order matters as much as the content: the console's old configuration is read before the
    // first byte of the write goes out, because afterwards there would be nothing left to back up.
    QCOMPARE(sim->Received(), (backup ? kRead : QByteArray()) + kWrite + AsBytes(sent));
    // The file itself is left as it was.
    QCOMPARE(ReadFile(place.Work(QStringLiteral("new.zmr"))), AsBytes(image));

    QStringList expected = {QStringLiteral("\\\\.\\COM2")};
    if (backup) {
        expected << QStringLiteral("~ Прочитано");
        // Exactly one file, holding what the console had before the write, not what was written.
        // Its path is the only output of the command.
        const QStringList backups =
            QDir(place.Work(QStringLiteral("backups"))).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        QVERIFY2(backups[0].endsWith(QStringLiteral("_COM2.zmr")), qPrintable(backups[0]));
        QCOMPARE(ReadFile(place.Work(QStringLiteral("backups/") + backups[0])),
                 AsBytes(sim::SampleImage()));
        QCOMPARE(run.out, QStringLiteral("backups/") + backups[0] + u'\n');
    } else {
        QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("backups"))));
        QCOMPARE(run.out, QString());
    }
    // The sending and the success of the write are logged as two steps, after the line of the
    // backup read where there was one.
    expected << QStringLiteral("~ Передано") << QStringLiteral("~ Записано");
    const QStringList log = place.LogLines();
    CheckRunStart(log, 0, (QStringList{QStringLiteral("write COM2 new.zmr")} + options).join(u' '));
    CheckLines(log.mid(3), expected);
}

void TestZumirTool::refusedFileSendsNothing_data() {
    // A file cannot be both absent and empty in this table: an empty array stands for "do not
    // create it". The refusal of a file of zero bytes is tested with the other wrong sizes.
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QString>("message");
    // Starts each time from a valid image and applies one change, so the message expected in the
    // row can come from that change alone.
    auto with = [](const std::function<void(ImageBytes&)>& change) {
        ImageBytes image = EditedSample();
        change(image);
        return AsBytes(image);
    };
    QTest::newRow("control byte") << with([](ImageBytes& i) { i[kControlByteOffset] = 0x35; })
                                  << QStringLiteral("контрольный байт 0x35, а должен быть 0x34");
    QTest::newRow("count 0") << with([](ImageBytes& i) { SetCount(i, 0); })
                             << QStringLiteral("количество адресов 0 вне 1…512");
    QTest::newRow("count 513") << with([](ImageBytes& i) { SetCount(i, 513); })
                               << QStringLiteral("количество адресов 513 вне 1…512");
    // One byte too few and one too many: the size is compared with exactly 7000, and the message
    // tells the real size.
    QTest::newRow("short file") << AsBytes(EditedSample()).left(6999)
                                << QStringLiteral("в нём 6999 байт, а в файле настроек ровно 7000");
    QTest::newRow("long file") << AsBytes(EditedSample()) + QByteArray(1, '\0')
                               << QStringLiteral("в нём 7001 байт");
    QTest::newRow("no file") << QByteArray()
                             << QStringLiteral("не удаётся прочитать файл «new.zmr»");
}

void TestZumirTool::refusedFileSendsNothing() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    Place place;
    if (!file.isEmpty())
        WriteFile(place.Work(QStringLiteral("new.zmr")), file);
    auto sim = place.Sim(2);
    QVERIFY(sim->Ready());

    const ToolRun run =
        place.Run({QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr")});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(Lines(run.err).size(), 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The port was never opened: a console that was talked to would be in the log.
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
    // Not even the backup read was made: the file is checked completely before the port is opened,
    // so a bad file costs no exchange and leaves the console alone.
    QCOMPARE(sim->Received(), QByteArray());
    QCOMPARE(sim->Count(QStringLiteral("read command")) + sim->Count(QStringLiteral("write")), 0);
}

// A console holding what the program never makes itself is read as it is: the file holds its
// bytes, standard error and the log name the values (ten, then the count of the rest), exit 0.
void TestZumirTool::unusualConsoleIsReadAsItIs() {
    Place place;
    ImageBytes image = UnusualSample();
    // The low byte alone is set; the sample's count of 5 leaves the high byte at 0.
    image[kAddressCountOffset] = 20;
    // Rows 6 to 20 get the type codes 106 to 120. With the three odd values of the first rows this
    // makes 18, well past the ten that are named one by one.
    for (int row = 6; row <= 20; ++row)
        image[TypeCodeOffset(row)] = static_cast<std::uint8_t>(100 + row);
    // The simulator's image lies in the root and not in "work", so that the tool's own folder
    // holds nothing but what the test or the tool put there.
    const QString path = place.Root() + QStringLiteral("/console.zmr");
    WriteFile(path, AsBytes(image));
    auto sim = place.Sim(2, {QStringLiteral("--image"), path});
    QVERIFY(sim->Ready());

    const ToolRun run = place.Run({QStringLiteral("read"), QStringLiteral("COM2"),
                                   QStringLiteral("-o"), QStringLiteral("x.zmr")});

    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("x.zmr\n"));
    QCOMPARE(ReadFile(place.Work(QStringLiteral("x.zmr"))), AsBytes(image));
    QStringList named = {QStringLiteral("строка 2: код типа 3"),
                         QStringLiteral("строка 3: у типа «Цифр. АУ» байт линии 77"),
                         QStringLiteral("строка 4: в имени байт 0x09")};
    // Three messages are listed already, so rows 6 to 12 fill the list up to ten. Rows 13 to 20
    // are left, hence "и ещё 8".
    for (int row = 6; row <= 12; ++row)
        named << QStringLiteral("строка %1: код типа %2").arg(row).arg(100 + row);
    named << QStringLiteral("… и ещё 8");
    QStringList said;
    // Standard error puts the program and the port before each line, since several consoles can
    // report there; the log has the bare text, as it stands under the heading of its port.
    for (const QString& line : named)
        said << QStringLiteral("zumir: COM2: ") + line;
    QCOMPARE(Lines(run.err), said);
    const QStringList log = place.LogLines();
    CheckRunStart(log, 0, QStringLiteral("read COM2 -o x.zmr"));
    CheckLines(log.mid(3),
               QStringList{QStringLiteral("\\\\.\\COM2"), QStringLiteral("~ Прочитано")} + named);
}

// What the console holds goes back to it without a word; a value it does not hold is refused,
// each named, unless --force; without the backup read nothing is known of the console, so every
// such value needs --force.
void TestZumirTool::unusualValuesWritten_data() {
    // A value counts as known when the console already has it. The row "--no-backup" is refused
    // although the console does hold the values: without the read the tool cannot know that.
    QTest::addColumn<bool>("consoleHolds"); // the console holds the file's unusual values
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("written");
    QTest::newRow("the console's own values") << true << QStringList() << true;
    QTest::newRow("values the console lacks") << false << QStringList() << false;
    QTest::newRow("values the console lacks, --force")
        << false << QStringList{QStringLiteral("--force")} << true;
    QTest::newRow("--no-backup") << true << QStringList{QStringLiteral("--no-backup")} << false;
    QTest::newRow("--no-backup --force")
        << true << QStringList{QStringLiteral("--no-backup"), QStringLiteral("--force")} << true;
}

void TestZumirTool::unusualValuesWritten() {
    QFETCH(bool, consoleHolds);
    QFETCH(QStringList, options);
    QFETCH(bool, written);
    const bool backup = !options.contains(QStringLiteral("--no-backup"));
    Place place;
    const ImageBytes file = UnusualSample();
    WriteFile(place.Work(QStringLiteral("new.zmr")), AsBytes(file));
    const ImageBytes console = consoleHolds ? file : sim::SampleImage();
    const QString path = place.Root() + QStringLiteral("/console.zmr");
    WriteFile(path, AsBytes(console));
    auto sim = place.Sim(2, {QStringLiteral("--image"), path});
    QVERIFY(sim->Ready());

    const ToolRun run = place.Run(
        QStringList{QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr")} +
        options);

    // The bytes expected before any write: the read command of the backup, or nothing at all.
    const QByteArray readPart = backup ? kRead : QByteArray();
    if (written) {
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, QString());
        QVERIFY(sim->WaitFor(QStringLiteral("received image")));
        QCOMPARE(sim->SavedImage(), AsBytes(file));
        QCOMPARE(sim->Received(), readPart + kWrite + AsBytes(file));
        return;
    }
    QCOMPARE(run.code, 1);
    const QStringList said = Lines(run.err);
    // A heading and one line for each of the three values, so that the user sees everything
    // --force would let through.
    QCOMPARE(said.size(), 4);
    QVERIFY2(said[0].startsWith(QStringLiteral("zumir: файл «new.zmr» не записан в пульт: ")) &&
                 said[0].endsWith(QStringLiteral("(записать их: --force):")),
             qPrintable(said[0]));
    QCOMPARE(said.mid(1),
             (QStringList{QStringLiteral("  строка 2: код типа 3"),
                          QStringLiteral("  строка 3: у типа «Цифр. АУ» байт линии 77"),
                          QStringLiteral("  строка 4: в имени байт 0x09")}));
    // Nothing was sent after the read; the console's configuration was kept all the same.
    QCOMPARE(sim->Received(), readPart);
    QCOMPARE(sim->Count(QStringLiteral("received image")), 0);
    // The refusal needs the console's own values, so it comes after the backup read and the backup
    // stays. Without a backup it comes before the port is opened, and there is not even a log.
    if (backup) {
        const QStringList backups =
            QDir(place.Work(QStringLiteral("backups"))).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(run.out, QStringLiteral("backups/") + backups[0] + u'\n');
        QCOMPARE(ReadFile(place.Work(QStringLiteral("backups/") + backups[0])), AsBytes(console));
    } else {
        QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
    }
}

void TestZumirTool::diffEqualAndDifferent() {
    Place place;
    ImageBytes other = sim::SampleImage();
    // One more address than in the sample, so row 6 exists on one side alone. Each of its four
    // fields is then reported as a change from "—".
    SetCount(other, 6);
    other[kSecondConsolePresentOffset] = 0;
    other[AddressOffset(2)] = 77;
    SetName(other, 3, QStringLiteral("X"));
    other[TypeCodeOffset(5)] = 2;
    other[LineCodeOffset(5)] = 0;
    other[AddressOffset(6)] = 9;
    // Bytes after a name's first zero mean nothing, nor does the area after the fields.
    ImageBytes same = sim::SampleImage();
    // The name in row 1, "Вход", takes four bytes and the fifth is its ending zero, so the byte at
    // offset 8 is not part of it. A comparison of raw bytes would report a difference here; one of
    // meanings does not.
    same[NameOffset(1) + 8] = 'Z';
    same[kImageSize - 1] ^= 0xFF;
    WriteFile(place.Work(QStringLiteral("same.zmr")), AsBytes(same));
    WriteFile(place.Work(QStringLiteral("other.zmr")), AsBytes(other));
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());

    const ToolRun equal =
        place.Run({QStringLiteral("diff"), QStringLiteral("same.zmr"), QStringLiteral("COM1")});
    QCOMPARE(equal.err, QString());
    QCOMPARE(equal.out, QString());
    QCOMPARE(equal.code, 0);

    const ToolRun differ =
        place.Run({QStringLiteral("diff"), QStringLiteral("COM1"), QStringLiteral("other.zmr")});
    QCOMPARE(differ.code, 1);
    QCOMPARE(differ.err, QString());
    // The console's fields come first, then the rows in rising order, and within a row type,
    // address, line and name. The first source gives the left side of each arrow. In row 5 the
    // line turns into "—" because the new type has none, whatever its byte holds.
    QCOMPARE(Lines(differ.out), (QStringList{
                                    QStringLiteral("Количество адресов: 5 → 6"),
                                    QStringLiteral("Наличие 2-ого пульта: да → нет"),
                                    QStringLiteral("строка 2: Адрес: 2 → 77"),
                                    QStringLiteral("строка 3: Имя: «Цифр.АУ-1» → «X»"),
                                    QStringLiteral("строка 5: Тип: Блок усиления → Цифр. АУ"),
                                    QStringLiteral("строка 5: Линия: 3 → —"),
                                    QStringLiteral("строка 6: Тип: — → Блок связи"),
                                    QStringLiteral("строка 6: Адрес: — → 9"),
                                    QStringLiteral("строка 6: Линия: — → 1"),
                                    QStringLiteral("строка 6: Имя: — → «»"),
                                }));
    QCOMPARE(sim->Received(), kRead + kRead);

    // Two files: no console, no log.
    QFile::remove(place.Work(QStringLiteral("log.txt")));
    // The log of the two runs before was removed so that its absence shows something here. Naming
    // one file twice is allowed, unlike one port twice.
    const ToolRun files = place.Run(
        {QStringLiteral("diff"), QStringLiteral("other.zmr"), QStringLiteral("other.zmr")});
    QCOMPARE(files.code, 0);
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));

    // A source that cannot be read: a message, exit 2 (trouble, as diff and cmp have it: 1 is
    // "different"), and the console is not talked to.
    const ToolRun missing =
        place.Run({QStringLiteral("diff"), QStringLiteral("missing.zmr"), QStringLiteral("COM1")});
    QCOMPARE(missing.code, 2);
    QCOMPARE(missing.out, QString());
    QVERIFY2(
        missing.err.startsWith(QStringLiteral("zumir: не удаётся прочитать файл «missing.zmr»")),
        qPrintable(missing.err));
    // Still the two reads from before: the unreadable file was found before a command went out to
    // COM1.
    QCOMPARE(sim->Received(), kRead + kRead);

    // A console that is not there is trouble too.
    const ToolRun absent =
        place.Run({QStringLiteral("diff"), QStringLiteral("same.zmr"), QStringLiteral("COM9")});
    QCOMPARE(absent.code, 2);
    QCOMPARE(absent.out, QString());
    QVERIFY2(absent.err.contains(QStringLiteral("COM9: порт не открывается")),
             qPrintable(absent.err));
}

void TestZumirTool::threeConsolesAtOnce() {
    Place place;
    std::vector<std::unique_ptr<ConsoleSim>> sims;
    std::vector<ImageBytes> images;
    for (int port = 1; port <= 3; ++port) {
        ImageBytes image = sim::SampleImage();
        // Row 1 gets the address 101, 102 or 103, so a file saved under the wrong port would be
        // noticed.
        image[AddressOffset(1)] = static_cast<std::uint8_t>(100 + port);
        images.push_back(image);
        const QString path = place.Root() + QStringLiteral("/answer%1.zmr").arg(port);
        WriteFile(path, AsBytes(image));
        QStringList options = {QStringLiteral("--image"), path};
        // COM1 stops for 3 s in the middle of its answer; one read still takes it whole.
        if (port == 1)
            options << QStringLiteral("--pieces") << QStringLiteral("3500")
                    << QStringLiteral("--pause") << QStringLiteral("3000");
        sims.push_back(place.Sim(port, options));
        QVERIFY(sims.back()->Ready());
    }

    // Started without waiting, because the test has to watch the simulators while the tool is
    // still reading.
    QProcess tool;
    place.Start(tool, {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                       QStringLiteral("COM3"), QStringLiteral("-d"), QStringLiteral("out")});
    // Read one after another, COM2 would get its command only once COM1 has answered.
    QVERIFY(sims[1]->WaitFor(QStringLiteral("answered"), 30000));
    // By now COM2 and COM3 have answered in full while COM1 is still in its pause of 3 s: it has
    // got its command but not finished its answer. That is possible only if the three exchanges
    // run side by side.
    QVERIFY(sims[2]->WaitFor(QStringLiteral("answered"), 30000));
    QVERIFY(sims[0]->WaitFor(QStringLiteral("read command")));
    QCOMPARE(sims[0]->Count(QStringLiteral("answered")), 0);

    const ToolRun run = Place::Finish(tool);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    // The paths are printed in the order of the ports on the command line and not in the order in
    // which the answers came in, so a script can match them by position.
    const QStringList paths = Lines(run.out);
    QCOMPARE(paths.size(), 3);
    for (int port = 1; port <= 3; ++port) {
        QVERIFY2(paths[port - 1].startsWith(QStringLiteral("out/")) &&
                     paths[port - 1].endsWith(QStringLiteral("_COM%1.zmr").arg(port)),
                 qPrintable(paths[port - 1]));
        QCOMPARE(ReadFile(place.Work(paths[port - 1])),
                 AsBytes(images[static_cast<std::size_t>(port - 1)]));
    }
    // Each console's lines together, in the order of the command line, though COM1 ended last.
    const QStringList log = place.LogLines();
    CheckRunStart(log, 0, QStringLiteral("read COM1 COM2 COM3 -d out"));
    CheckLines(log.mid(3), {QStringLiteral("\\\\.\\COM1"), QStringLiteral("~ Прочитано"),
                            QStringLiteral("\\\\.\\COM2"), QStringLiteral("~ Прочитано"),
                            QStringLiteral("\\\\.\\COM3"), QStringLiteral("~ Прочитано")});
}

// Each row is an earlier log of two lines in one of the encodings the tool may meet. All but the
// UTF-8 one end without a line break, which is the case where the next line has to be separated
// from the old text.
void TestZumirTool::logKeepsItsEncoding_data() {
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("endsWithBreak");
    const QString text = QStringLiteral("Прежняя строка\r\nпоследняя");
    // Writes the byte order mark and then each UTF-16 unit by hand, so the result does not depend
    // on the machine's own byte order. "П" is U+041F: 1F 04 in little-endian, 04 1F in big-endian.
    auto utf16 = [&](bool littleEndian) {
        QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const char high = static_cast<char>(u >> 8);
            const char low = static_cast<char>(u & 0xFF);
            bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
        }
        return bytes;
    };
    QTest::newRow("code page, no break at the end")
        << ToAnsi(text) << static_cast<int>(LogEncoding::Ansi) << false;
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBF") + (text + QStringLiteral("\r\n")).toUtf8()
        << static_cast<int>(LogEncoding::Utf8) << true;
    QTest::newRow("UTF-16 little-endian")
        << utf16(true) << static_cast<int>(LogEncoding::Utf16LE) << false;
    QTest::newRow("UTF-16 big-endian")
        << utf16(false) << static_cast<int>(LogEncoding::Utf16BE) << false;
}

void TestZumirTool::logKeepsItsEncoding() {
    QFETCH(QByteArray, earlier);
    QFETCH(int, encoding);
    QFETCH(bool, endsWithBreak);
    Place place;
    WriteFile(place.Work(QStringLiteral("log.txt")), earlier);

    // A port without a device is the shortest run that still writes to the log.
    const ToolRun run = place.Run({QStringLiteral("show"), QStringLiteral("COM4")});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err.trimmed(),
             QStringLiteral("zumir: COM4: порт не открывается: нет устройства для порта COM4"));
    LogEncoding found = LogEncoding::Ansi;
    const QStringList log = place.LogLines(&found);
    QCOMPARE(static_cast<int>(found), encoding);
    // The old lines must come out unchanged and separate. If no break were put in after the last
    // of them, it would run into the separator, and the first two lines would not compare equal.
    QCOMPARE(log.mid(0, 2),
             (QStringList{QStringLiteral("Прежняя строка"), QStringLiteral("последняя")}));
    CheckRunStart(log, 2, QStringLiteral("show COM4"));
    // Two old lines and the three that open a run come before these, hence 5.
    CheckLines(log.mid(5), {QStringLiteral("~ Ошибка открытия порта"),
                            QStringLiteral("Нет устройства для порта COM4")});
    // The window's rule for a file whose last line had no break: it never gets one.
    const QByteArray bytes = ReadFile(place.Work(QStringLiteral("log.txt")));
    const QString whole = DecodeLog(bytes).text;
    QCOMPARE(whole.endsWith(QStringLiteral("\r\n")), endsWithBreak);
}

void TestZumirTool::portsListing() {
    Place place;
    auto free = place.Sim(1);
    QVERIFY(free->Ready());
    // The five entries of this folder cover the cases one by one: COM1 is free, COM4 points to a
    // device that is gone, COM5 is an ordinary file and COM6 is held. The fifth, the placeholder,
    // is no port and must not be listed.
    auto held = place.Sim(6, {QStringLiteral("--hold")});
    QVERIFY(held->Ready());
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/ttyUSB7"),
                        place.Ports() + QStringLiteral("/COM4")));
    WriteFile(place.Ports() + QStringLiteral("/COM5"), QByteArray("not a terminal"));

    const ToolRun run = place.Run({QStringLiteral("ports")});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    // The simulator's entry is a link to its terminal, whose name changes from run to run, so the
    // expected text takes the link's target. COM5 is no link and is listed under its own path.
    auto target = [&](int port) {
        return QFileInfo(place.Ports() + QStringLiteral("/COM%1").arg(port)).symLinkTarget();
    };
    QCOMPARE(Lines(run.out),
             (QStringList{
                 QStringLiteral("COM1\t%1\tоткрывается").arg(target(1)),
                 QStringLiteral("COM4\t/nonexistent/ttyUSB7\tне открывается: нет устройства для "
                                "порта COM4"),
                 QStringLiteral("COM5\t%1/COM5\tне открывается: устройство не является "
                                "последовательным портом")
                     .arg(place.Ports()),
                 QStringLiteral("COM6\t%1\tне открывается: порт занят другой программой: "
                                "zumir-console-sim (PID %2)")
                     .arg(target(6))
                     .arg(held->Pid()),
             }));
    // A probe talks to no console and sends nothing.
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
    // Finding out whether a port can be opened must not disturb the console behind it: not one
    // byte was sent.
    QCOMPARE(free->Received(), QByteArray());
}

void TestZumirTool::progressOnlyOnTerminal() {
    Place place;
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());

    // Standard error a pipe: not a character of progress.
    const ToolRun piped = place.Run({QStringLiteral("read"), QStringLiteral("COM1"),
                                     QStringLiteral("-o"), QStringLiteral("a.zmr")});
    QCOMPARE(piped.code, 0);
    QCOMPARE(piped.err, QString());

    // Standard error a terminal: the progress line, taken away at the end.
    int master = -1;
    int slave = -1;
    // A pseudo-terminal gives the tool a real terminal to draw on, while the test reads at the
    // master end what was drawn.
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess tool;
    // Runs in the child after QProcess has set up its pipes and before the tool is started, so the
    // terminal takes the place of the pipe for standard error. Standard output stays a pipe and is
    // still collected as usual.
    tool.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    place.Start(tool, {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"),
                       QStringLiteral("b.zmr")});
    const ToolRun shown = Place::Finish(tool);
    QCOMPARE(shown.code, 0);
    QCOMPARE(shown.out, QStringLiteral("b.zmr\n"));
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The test itself still holds the slave end open, so an ordinary read would wait for ever once
    // everything was taken. With O_NONBLOCK set on the master the read fails instead, and the loop
    // ends.
    QByteArray terminal;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        terminal.append(buffer, n);
    ::close(slave);
    ::close(master);
    const QString text = QString::fromUtf8(terminal);
    // What the window's exchange window shows: the attempt, the bytes of 7000, the time left.
    static const QRegularExpression line(QStringLiteral(
        "\rCOM1: чтение, попытка 1 из 5, \\d+ из 7000 байт, ещё \\d+ мин \\d+ с\x1b\\[K"));
    QVERIFY2(text.contains(line), qPrintable(text));
    // The last thing drawn is a return to the start of the line and the sequence that erases it,
    // so the shell's prompt comes up on a clean line.
    QVERIFY2(text.endsWith(QStringLiteral("\r\x1b[K")), qPrintable(text));
}

namespace {

// The tool's standard output as one JSON document, which it must be.
QJsonObject ParsedJson(const QString& out) {
    // The parser accepts one document and nothing after it, so a stray message on standard output
    // is an error too. In that case the cause goes to the test's output and an empty object is
    // returned, on which the caller's comparisons then fail.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning("not one JSON object: %s (%s)", qPrintable(error.errorString()), qPrintable(out));
    return document.object();
}

// Every row of 512 used, each type, every address and line, names of 1 to 10 characters: all a
// table carries.
ImageBytes FullImage() {
    ImageBytes image = sim::SampleImage();
    SetCount(image, 512);
    // The factors 7 and 13 are odd, so the products run through all 256 byte values in any 256
    // rows in a row. A row of type 2 gets line byte 0, but rows r and r + 256 have different
    // types, so one of the two carries the line value.
    for (int row = 1; row <= 512; ++row) {
        const auto type = static_cast<std::uint8_t>(row % 3);
        image[TypeCodeOffset(row)] = type;
        image[AddressOffset(row)] = static_cast<std::uint8_t>((row * 7) % 256);
        // Type 2 has no line and the table leaves the field empty. Any other byte would be lost on
        // the way through the CSV file and the round trip would not give the same image.
        image[LineCodeOffset(row)] = type == 2 ? 0 : static_cast<std::uint8_t>((row * 13) % 256);
        // The separator and the quotes of the CSV format are part of the names. The length runs
        // from 1 to 10: row 10 is cut to one letter, row 129 keeps all ten characters.
        SetName(image, row, QStringLiteral("Пост;\"%1\"").arg(row).left(1 + row % 10));
    }
    // These fields are not in a table, so they can come back in the round trip only from the base.
    image[kButtonCountOffset] = 9;
    image[kThisConsoleSecondOffset] = 1;
    return image;
}

// The command's output is the table without the byte order mark that the file begins with; this
// makes the two comparable. Bytes without a mark are decoded as they are.
QString WithoutMark(const QByteArray& bytes) {
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

} // namespace

void TestZumirTool::portsJson() {
    Place place;
    auto free = place.Sim(1);
    QVERIFY(free->Ready());
    auto held = place.Sim(6, {QStringLiteral("--hold")});
    QVERIFY(held->Ready());
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/ttyUSB7"),
                        place.Ports() + QStringLiteral("/COM4")));

    const ToolRun run = place.Run({QStringLiteral("ports"), QStringLiteral("--json")});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.err, QString());
    const QJsonArray ports = ParsedJson(run.out)[QStringLiteral("ports")].toArray();
    QCOMPARE(ports.size(), 3);
    const QJsonObject com1 = ports[0].toObject();
    QCOMPARE(com1[QStringLiteral("port")].toString(), QStringLiteral("COM1"));
    QCOMPARE(com1[QStringLiteral("device")].toString(),
             QFileInfo(place.Ports() + QStringLiteral("/COM1")).symLinkTarget());
    QCOMPARE(com1[QStringLiteral("opens")].toBool(), true);
    // An absent key would give an undefined value, which is not null, so this also checks that
    // "cause" is there for a port that opens.
    QVERIFY(com1[QStringLiteral("cause")].isNull());
    const QJsonObject com4 = ports[1].toObject();
    QCOMPARE(com4[QStringLiteral("port")].toString(), QStringLiteral("COM4"));
    // The default is the opposite of what is expected: if the key were absent, the comparison
    // would fail instead of passing by chance. The other flags are checked in the same way.
    QCOMPARE(com4[QStringLiteral("opens")].toBool(true), false);
    QCOMPARE(com4[QStringLiteral("cause")].toString(),
             QStringLiteral("Нет устройства для порта COM4"));
    const QJsonObject com6 = ports[2].toObject();
    QCOMPARE(com6[QStringLiteral("opens")].toBool(true), false);
    QCOMPARE(com6[QStringLiteral("cause")].toString(),
             QStringLiteral("Порт занят другой программой: zumir-console-sim (PID %1)")
                 .arg(held->Pid()));
    // The value depends on the device behind the port, so the presence of the key is all that is
    // asked.
    QVERIFY(com6.contains(QStringLiteral("product")));
}

void TestZumirTool::readShowDiffJson() {
    Place place;
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());
    WriteFile(place.Work(QStringLiteral("other.zmr")), AsBytes(EditedSample()));

    const ToolRun read =
        place.Run({QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("COM9"),
                   QStringLiteral("-d"), QStringLiteral("out"), QStringLiteral("--json")});
    // One port out of two failed, so the exit code is 1, yet standard output is still one complete
    // JSON object with the file that was kept and the port that was not read.
    QCOMPARE(read.code, 1);
    const QJsonObject result = ParsedJson(read.out);
    const QJsonArray files = result[QStringLiteral("files")].toArray();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].toObject()[QStringLiteral("port")].toString(), QStringLiteral("COM1"));
    const QString file = files[0].toObject()[QStringLiteral("file")].toString();
    QVERIFY2(file.startsWith(QStringLiteral("out/")) && file.endsWith(QStringLiteral("_COM1.zmr")),
             qPrintable(file));
    QCOMPARE(ReadFile(place.Work(file)), AsBytes(sim::SampleImage()));
    const QJsonArray failed = result[QStringLiteral("failed")].toArray();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0].toObject()[QStringLiteral("port")].toString(), QStringLiteral("COM9"));
    QVERIFY(failed[0].toObject()[QStringLiteral("message")].toString().contains(
        QStringLiteral("порт не открывается")));

    const ToolRun show = place.Run({QStringLiteral("show"), file, QStringLiteral("--json")});
    QCOMPARE(show.code, 0);
    const QJsonObject shown = ParsedJson(show.out);
    QCOMPARE(shown[QStringLiteral("addressCount")].toInt(), 5);
    QCOMPARE(shown[QStringLiteral("secondConsolePresent")].toBool(false), true);
    QCOMPARE(shown[QStringLiteral("thisConsoleSecond")].toBool(true), false);
    QCOMPARE(shown[QStringLiteral("buttonCount")].toInt(), 12);
    const QJsonArray rows = shown[QStringLiteral("rows")].toArray();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].toObject(),
             (QJsonObject{{QStringLiteral("button"), 1},
                          {QStringLiteral("type"), QStringLiteral("Блок связи")},
                          {QStringLiteral("address"), 1},
                          {QStringLiteral("line"), 1},
                          {QStringLiteral("name"), QStringLiteral("Вход")}}));
    QVERIFY(rows[2].toObject()[QStringLiteral("line")].isNull()); // "Цифр. АУ" has none

    // A table knows no console fields: null, not a guess.
    QCOMPARE(place.Run({QStringLiteral("convert"), file, QStringLiteral("t.csv")}).code, 0);
    // The JSON comes from the table made one step earlier out of the console's file. Its rows must
    // equal those of the file, while the fields a CSV does not carry are there as null.
    const QJsonObject table = ParsedJson(
        place.Run({QStringLiteral("show"), QStringLiteral("t.csv"), QStringLiteral("--json")}).out);
    QVERIFY(table[QStringLiteral("buttonCount")].isNull());
    QVERIFY(table[QStringLiteral("secondConsolePresent")].isNull());
    QCOMPARE(table[QStringLiteral("rows")].toArray(), rows);

    const ToolRun diff = place.Run(
        {QStringLiteral("diff"), file, QStringLiteral("other.zmr"), QStringLiteral("--json")});
    QCOMPARE(diff.code, 1);
    const QJsonObject differences = ParsedJson(diff.out);
    QCOMPARE(differences[QStringLiteral("equal")].toBool(true), false);
    // Builds one expected change. A change in the console's own fields has no row, which the JSON
    // shows as null; the changes in rows have the button's number.
    auto change = [](const QJsonValue& row, const char* field, const QString& from,
                     const QString& to) {
        return QJsonObject{{QStringLiteral("row"), row},
                           {QStringLiteral("field"), QString::fromUtf8(field)},
                           {QStringLiteral("from"), from},
                           {QStringLiteral("to"), to}};
    };
    QCOMPARE(differences[QStringLiteral("changes")].toArray(),
             (QJsonArray{change(QJsonValue(), "Наличие 2-ого пульта", QStringLiteral("да"),
                                QStringLiteral("нет")),
                         change(QJsonValue(), "Количество кнопок", QStringLiteral("12"),
                                QStringLiteral("0")),
                         change(1, "Имя", QStringLiteral("\"Вход\""), QStringLiteral("\"Выход\"")),
                         change(2, "Адрес", QStringLiteral("2"), QStringLiteral("77"))}));
    const ToolRun same = place.Run({QStringLiteral("diff"), file, file, QStringLiteral("--json")});
    QCOMPARE(same.code, 0);
    // Equal sources give an empty list and not an absent one, so a script can walk through
    // "changes" without asking first.
    QCOMPARE(ParsedJson(same.out), (QJsonObject{{QStringLiteral("equal"), true},
                                                {QStringLiteral("changes"), QJsonArray()}}));
}

// .zmr → .csv writes what the window's CSV save writes (mark included), "show --csv" the same
// without the mark, and .csv → .zmr over the first file as base gives that file byte for byte.
void TestZumirTool::csvRoundTrip() {
    Place place;
    // The sample is the small ordinary case; the full image takes each limit of the table at once.
    // Both go through the same file names, so each command also replaces an existing file in the
    // second pass.
    for (const ImageBytes& image : {sim::SampleImage(), FullImage()}) {
        WriteFile(place.Work(QStringLiteral("a.zmr")), AsBytes(image));

        const ToolRun toTable = place.Run(
            {QStringLiteral("convert"), QStringLiteral("a.zmr"), QStringLiteral("a.csv")});
        QCOMPARE(toTable.err, QString());
        QCOMPARE(toTable.code, 0);
        QCOMPARE(toTable.out, QString());
        const QByteArray table = ReadFile(place.Work(QStringLiteral("a.csv")));
        QVERIFY(table.startsWith("\xEF\xBB\xBF"));
        // The expected table comes from the function the test program is linked with, so this
        // holds the command to that function's output rather than to a fixed text.
        QCOMPARE(table, CsvFromImage(image));

        const ToolRun shown =
            place.Run({QStringLiteral("show"), QStringLiteral("a.zmr"), QStringLiteral("--csv")});
        QCOMPARE(shown.code, 0);
        QCOMPARE(shown.out, WithoutMark(table));

        const ToolRun back =
            place.Run({QStringLiteral("convert"), QStringLiteral("a.csv"), QStringLiteral("b.zmr"),
                       QStringLiteral("--base"), QStringLiteral("a.zmr")});
        QCOMPARE(back.err, QString());
        QCOMPARE(back.code, 0);
        // All 7000 bytes, also those a table does not carry: they come from the base, which here
        // is the file the table was made from.
        QCOMPARE(ReadFile(place.Work(QStringLiteral("b.zmr"))), AsBytes(image));

        // Without a base the console fields are those of an empty configuration; the rows are
        // the table's.
        QCOMPARE(
            place.Run({QStringLiteral("convert"), QStringLiteral("a.csv"), QStringLiteral("c.zmr")})
                .code,
            0);
        const QByteArray bare = ReadFile(place.Work(QStringLiteral("c.zmr")));
        QCOMPARE(bare.size(), qsizetype{kImageSize});
        QCOMPARE(bare[kButtonCountOffset], '\0');
        QCOMPARE(bare[kSecondConsolePresentOffset], '\0');
        QCOMPARE(bare[kThisConsoleSecondOffset], '\0');
        const ToolRun rows =
            place.Run({QStringLiteral("diff"), QStringLiteral("a.csv"), QStringLiteral("c.zmr")});
        QCOMPARE(rows.out, QString());
        QCOMPARE(rows.code, 0);
        // A table shown over the file it was made from must print just what the file itself
        // prints, console fields included.
        const ToolRun asTable = place.Run({QStringLiteral("show"), QStringLiteral("a.csv"),
                                           QStringLiteral("--base"), QStringLiteral("a.zmr")});
        QCOMPARE(asTable.out, place.Run({QStringLiteral("show"), QStringLiteral("a.zmr")}).out);
    }
    // Files only: no console, no log.
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
}

// A faulty table names its first faulty line in the window's words and nothing is written: no
// file, no earlier file replaced, nothing sent.
void TestZumirTool::faultyTableWritesNothing_data() {
    QTest::addColumn<QByteArray>("table");
    const QByteArray header =
        "\xEF\xBB\xBF\xD0\x9A\xD0\xBD\xD0\xBE\xD0\xBF\xD0\xBA\xD0\xB0;"
        "\xD0\xA2\xD0\xB8\xD0\xBF;\xD0\x90\xD0\xB4\xD1\x80\xD0\xB5\xD1\x81;"
        "\xD0\x9B\xD0\xB8\xD0\xBD\xD0\xB8\xD1\x8F;\xD0\x98\xD0\xBC\xD1\x8F\r\n";
    QTest::newRow("address 300") << QStringLiteral("1;Блок связи;300;1;Вход\r\n").toUtf8();
    QTest::newRow("four fields in line 3")
        << header + QStringLiteral("1;Блок связи;1;1;a\r\n2;Блок связи;1;1\r\n").toUtf8();
    // Eleven letters, one more than the longest name of the full image. The name is refused and
    // not cut.
    QTest::newRow("name of 11") << QStringLiteral("1;Цифр. АУ;1;;абвгдежзийк\r\n").toUtf8();
    QTest::newRow("no rows") << header;
}

void TestZumirTool::faultyTableWritesNothing() {
    QFETCH(QByteArray, table);
    Place place;
    WriteFile(place.Work(QStringLiteral("t.csv")), table);
    WriteFile(place.Work(QStringLiteral("old.zmr")), AsBytes(EditedSample()));
    auto sim = place.Sim(2);
    QVERIFY(sim->Ready());
    // The expected message is built by the same parser and wording the window uses, so the test
    // follows a change of the wording and checks that the tool says the same thing.
    const QString message =
        QStringLiteral("zumir: «t.csv»: ") + CsvFaultText(ParseCsvTable(table).fault) + u'\n';

    // The commands that take a table: into a new file, over an existing one, to the screen and to
    // a console. "old.zmr" is there to be overwritten by mistake, and the write would need a
    // backup read for the console's fields, which must not start either.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("convert"), QStringLiteral("t.csv"),
                      QStringLiteral("new.zmr")},
          QStringList{QStringLiteral("convert"), QStringLiteral("t.csv"),
                      QStringLiteral("old.zmr")},
          QStringList{QStringLiteral("show"), QStringLiteral("t.csv")},
          QStringList{QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("t.csv")}}) {
        const ToolRun run = place.Run(arguments);
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, message);
    }
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("new.zmr"))));
    QCOMPARE(ReadFile(place.Work(QStringLiteral("old.zmr"))), AsBytes(EditedSample()));
    QCOMPARE(sim->Received(), QByteArray());
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
}

// "write COMn table.csv": the table's rows over the console fields of --base, else over the
// console's own configuration that the backup read.
void TestZumirTool::writeTable_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("fromBase");
    QTest::addColumn<bool>("backup");
    QTest::newRow("fields of the console") << QStringList() << false << true;
    QTest::newRow("fields of the base")
        << QStringList{QStringLiteral("--base"), QStringLiteral("base.zmr")} << true << true;
    QTest::newRow("base, no backup")
        << QStringList{QStringLiteral("--base"), QStringLiteral("base.zmr"),
                       QStringLiteral("--no-backup")}
        << true << false;
}

void TestZumirTool::writeTable() {
    QFETCH(QStringList, options);
    QFETCH(bool, fromBase);
    QFETCH(bool, backup);
    Place place;
    const QByteArray table = CsvFromImage(EditedSample());
    WriteFile(place.Work(QStringLiteral("t.csv")), table);
    // All three console fields differ from the sample's: no second console, this console the
    // second, 7 buttons. Whichever source the tool took them from is therefore visible in the
    // bytes the console got.
    ImageBytes base = sim::SampleImage();
    base[kSecondConsolePresentOffset] = 0;
    base[kThisConsoleSecondOffset] = 1;
    base[kButtonCountOffset] = 7;
    WriteFile(place.Work(QStringLiteral("base.zmr")), AsBytes(base));
    auto sim = place.Sim(2);
    QVERIFY(sim->Ready());

    const ToolRun run = place.Run(
        QStringList{QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("t.csv")} +
        options);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QVERIFY(sim->WaitFor(QStringLiteral("received image")));
    // ImageFromCsv puts the table's rows into the image it is given and leaves the console fields
    // alone, so starting from the base or from the sample gives exactly what the tool should have
    // sent.
    ImageBytes expected = fromBase ? base : sim::SampleImage();
    QCOMPARE(ImageFromCsv(table, expected).kind, CsvFaultKind::None);
    QCOMPARE(sim->SavedImage(), AsBytes(expected));
    QCOMPARE(sim->Received(), (backup ? kRead : QByteArray()) + kWrite + AsBytes(expected));
    QCOMPARE(run.out.startsWith(QStringLiteral("backups/")), backup);
}

// Ctrl+C (or a kill) while one console has answered and the other stays silent: the answer's
// file is kept and named, both consoles' lines are logged (the silent one's as cancelled), the
// ports are closed by the tool itself (the simulator had no exclusive mode to clear), and the
// exit code names the signal.
void TestZumirTool::interruptedRead_data() {
    // The codes follow the shell's convention of 128 plus the signal's number: 130 for SIGINT (2),
    // 143 for SIGTERM (15) and 129 for SIGHUP (1).
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    QTest::newRow("SIGINT") << SIGINT << 130;
    QTest::newRow("SIGTERM") << SIGTERM << 143;
    // The terminal's session ended: the same, not an abrupt end with the port left exclusive.
    QTest::newRow("SIGHUP") << SIGHUP << 129;
}

void TestZumirTool::interruptedRead() {
    QFETCH(int, signal);
    QFETCH(int, code);
    Place place;
    auto answering = place.Sim(1);
    QVERIFY(answering->Ready());
    auto silent = place.Sim(2, {QStringLiteral("--no-answer")});
    QVERIFY(silent->Ready());

    QProcess tool;
    place.Start(tool, {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                       QStringLiteral("-d"), QStringLiteral("out")});
    QVERIFY(answering->WaitFor(QStringLiteral("answered"), 30000));
    QVERIFY(silent->WaitFor(QStringLiteral("read command")));
    const QDir out(place.Work(QStringLiteral("out")));
    // The simulator's "answered" means that it has sent its bytes, not that the tool has saved
    // them. The signal is held back until the file can be seen, as otherwise it could cut short
    // the read that should succeed.
    QTRY_COMPARE_WITH_TIMEOUT(out.entryList(QDir::Files).size(), 1, 10000);
    QCOMPARE(::kill(static_cast<pid_t>(tool.processId()), signal), 0);

    const ToolRun run = Place::Finish(tool);
    // Finish gives this code only after a normal end, so the tool must have caught the signal and
    // left by itself, with its files, log lines and ports in order.
    QCOMPARE(run.code, code);
    const QStringList files = out.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files[0].endsWith(QStringLiteral("_COM1.zmr")));
    QCOMPARE(run.out, QStringLiteral("out/") + files[0] + u'\n');
    QCOMPARE(ReadFile(out.filePath(files[0])), AsBytes(sim::SampleImage()));
    QCOMPARE(run.err, QStringLiteral("zumir: COM2: чтение прервано, пульт не прочитан\n"));
    const QStringList log = place.LogLines();
    CheckRunStart(log, 0, QStringLiteral("read COM1 COM2 -d out"));
    CheckLines(log.mid(3),
               {QStringLiteral("\\\\.\\COM1"), QStringLiteral("~ Прочитано"),
                QStringLiteral("\\\\.\\COM2"), QStringLiteral("Ошибка пакета"),
                QStringLiteral("~ Ошибка чтения"), QStringLiteral("Отменено оператором")});

    // Both ports open again at once, released by the tool's own close.
    const ToolRun ports = place.Run({QStringLiteral("ports")});
    // The two simulators are still running, so both ports are listed. Each must open at once,
    // without waiting for the simulators to clear anything, which the two counts below confirm.
    const QStringList listed = Lines(ports.out);
    QCOMPARE(listed.size(), 2);
    for (const QString& line : listed)
        QVERIFY2(line.endsWith(QStringLiteral("\tоткрывается")), qPrintable(line));
    QCOMPARE(answering->Count(QStringLiteral("cleared a stale exclusive mode")), 0);
    QCOMPARE(silent->Count(QStringLiteral("cleared a stale exclusive mode")), 0);
}

// A client killed outright cannot clear the exclusive mode it set; the simulator does once the
// client is gone, and the port opens again.
void TestZumirTool::killedClientLeavesThePortFree() {
    Place place;
    auto silent = place.Sim(2, {QStringLiteral("--no-answer")});
    QVERIFY(silent->Ready());
    QProcess tool;
    place.Start(tool, {QStringLiteral("read"), QStringLiteral("COM2")});
    // The kill has to come after the port was opened and the exclusive mode set; the arrival of
    // the read command shows that this has happened.
    QVERIFY(silent->WaitFor(QStringLiteral("read command")));
    // SIGKILL cannot be caught, so the tool has no chance to close its port.
    tool.kill();
    QVERIFY(tool.waitForFinished());

    // Asked any earlier, "ports" could still find the exclusive mode in force and call the port
    // taken.
    QVERIFY(silent->WaitFor(QStringLiteral("cleared a stale exclusive mode")));
    const ToolRun ports = place.Run({QStringLiteral("ports")});
    QCOMPARE(Lines(ports.out).size(), 1);
    QVERIFY2(ports.out.endsWith(QStringLiteral("\tоткрывается\n")), qPrintable(ports.out));
}

// A line that lets nothing out (a terminal whose output is stopped holds every byte back): the
// write fails when its time is up, and the message and the log say why.
void TestZumirTool::heldBackWriteNamesItsCause() {
    Place place;
    WriteFile(place.Work(QStringLiteral("new.zmr")), AsBytes(EditedSample()));
    test::Pty pty;
    // Suspends output on the terminal, so what the tool writes to the port stays in the queue. The
    // terminal is linked as COM6 with no simulator behind it, since the bytes are not meant to
    // arrive anywhere.
    QCOMPARE(::tcflow(pty.slave, TCOOFF), 0);
    QVERIFY(QFile::link(pty.path, place.Ports() + QStringLiteral("/COM6")));
    // Without --no-backup the command would begin with a read, and the write would not be reached.
    const QStringList arguments{QStringLiteral("write"), QStringLiteral("COM6"),
                                QStringLiteral("new.zmr"), QStringLiteral("--no-backup")};
    const ToolRun run = place.Run(arguments);
    QCOMPARE(run.code, 1);
    const QString cause = QStringLiteral("данные не ушли в линию за отведённое время: их держит "
                                         "управление потоком или пульт их не принимает");
    QCOMPARE(run.err, QStringLiteral("zumir: COM6: запись в пульт не удалась: %1\n").arg(cause));
    const QStringList log = place.LogLines();
    CheckRunStart(log, 0, arguments.join(u' '));
    // The log has the same cause as standard error, on a line of its own and so with a capital
    // letter.
    CheckLines(log.mid(3), {QStringLiteral("\\\\.\\COM6"), QStringLiteral("~ Ошибка записи"),
                            cause.left(1).toUpper() + cause.mid(1)});
}

// A backups folder that is no folder: the real reason, not "permission denied"; and the log's
// own failure has an exit code of its own, so that a script does not write the console again.
void TestZumirTool::logNotWritten() {
    Place place;
    WriteFile(place.Work(QStringLiteral("new.zmr")), AsBytes(EditedSample()));
    auto sim = place.Sim(2);
    QVERIFY(sim->Ready());

    // A plain file stands where the folder should be, so the backup cannot be saved. The console
    // must then stay as it is: a write without the backup that was asked for would lose its old
    // configuration.
    WriteFile(place.Work(QStringLiteral("backups")), QByteArray("a file"));
    const ToolRun file =
        place.Run({QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr")});
    QCOMPARE(file.code, 1);
    QCOMPARE(file.err, QStringLiteral("zumir: COM2: резервная копия не сохранена («backups» — не "
                                      "каталог), пульт не записан\n"));
    // The log says it too, the cause in the line after.
    QCOMPARE(place.LogLines().mid(place.LogLines().size() - 2),
             QStringList({QStringLiteral("Резервная копия не сохранена"),
                          QStringLiteral("Каталог «backups» — не каталог")}));
    QVERIFY(QFile::remove(place.Work(QStringLiteral("backups"))));
    // The second case is a link whose target does not exist; the message has to name that target,
    // because the link itself looks like a folder's entry.
    QVERIFY(
        QFile::link(place.Root() + QStringLiteral("/gone"), place.Work(QStringLiteral("backups"))));
    const ToolRun dangling =
        place.Run({QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr")});
    QCOMPARE(dangling.code, 1);
    QCOMPARE(dangling.err,
             QStringLiteral("zumir: COM2: резервная копия не сохранена («backups» — ссылка на "
                            "несуществующий каталог «%1/gone»), пульт не записан\n")
                 .arg(place.Root()));
    QVERIFY(QFile::remove(place.Work(QStringLiteral("backups"))));
    // A link to itself: the system's own reason, not "permission denied".
    QVERIFY(QFile::link(QStringLiteral("backups"), place.Work(QStringLiteral("backups"))));
    const ToolRun loop =
        place.Run({QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr")});
    QCOMPARE(loop.code, 1);
    // The kernel gives up on a link that points to itself with ELOOP, and the expected text is the
    // system's own for that code, so it does not depend on the machine's wording.
    QCOMPARE(loop.err, QStringLiteral("zumir: COM2: резервная копия не сохранена (%1), пульт не "
                                      "записан\n")
                           .arg(SystemErrorText(ELOOP)));
    QCOMPARE(place.LogLines().last(),
             QStringLiteral("Каталог «backups»: ") + SystemErrorText(ELOOP));
    // Three runs were refused up to here, and not one of them got as far as the write.
    QCOMPARE(sim->Count(QStringLiteral("write command")), 0);
    QVERIFY(QFile::remove(place.Work(QStringLiteral("backups"))));

    // The console is written, but no line reaches "log.txt": the disk is full for it (a file
    // size limit below the earlier log's size).
    QByteArray earlier;
    // One hundred lines of 25 bytes make 2500, well above the limit of 1024 set for the tool
    // below, so any byte added to this file is refused.
    for (int i = 0; i < 100; ++i)
        earlier += "earlier line of the log\r\n";
    WriteFile(place.Work(QStringLiteral("log.txt")), earlier);
    QProcess tool;
    // By default, writing past the size limit ends the process with SIGXFSZ. Ignored, a setting
    // that lasts through the start of the tool, it makes the write fail with an error, which is
    // the case to be tested. The limit holds for each file the tool writes, which is also why
    // --no-backup is given: a backup of 7000 bytes would not fit.
    tool.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    place.Start(tool, {QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr"),
                       QStringLiteral("--no-backup")});
    const ToolRun run = Place::Finish(tool);
    QVERIFY(sim->WaitFor(QStringLiteral("received image")));
    QCOMPARE(sim->SavedImage(), AsBytes(EditedSample()));
    QCOMPARE(ReadFile(place.Work(QStringLiteral("log.txt"))), earlier);
    // The console did get the configuration, so the code is 3 and not 1: the command was carried
    // out but its record is not in the log. The earlier log stays as it was, without half a line.
    QCOMPARE(run.code, 3);
    QVERIFY2(run.err.contains(QStringLiteral("log.txt")), qPrintable(run.err));
}

namespace {

// The sample's bytes cut to size, or followed by zeros up to it.
QByteArray OfSize(qsizetype size) {
    // A size of 3000 gives the first 3000 bytes, 7002 the whole sample with two zeros after it, 0
    // an empty file. The lower bound of 0 keeps the filling from getting a negative length.
    const QByteArray sample = AsBytes(sim::SampleImage());
    return sample.left(size) + QByteArray(std::max<qsizetype>(0, size - sample.size()), '\0');
}

// The bytes a pseudo-terminal's other end got, once the program has ended.
QByteArray Drained(int master) {
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The master was made non-blocking, so the loop ends when there is nothing more to take
    // instead of waiting for it. The callers close their slave end only after this.
    QByteArray got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    return got;
}

// Writes a file under a name given as bytes, which QFile could not spell.
bool WriteRawName(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure, since the file would then not hold what the test expects.
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                         static_cast<ssize_t>(bytes.size());
    // The close stands first in the condition so that it is carried out whether or not the write
    // succeeded.
    return ::close(fd) == 0 && written;
}

QByteArray ReadRawName(const QByteArray& path) {
    // A file that cannot be opened gives no bytes, the same as an empty one; the callers compare
    // with a whole image, so either fails the test.
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return {};
    QByteArray got;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    ::close(fd);
    return got;
}

} // namespace

// A settings file of any other size than 7000 bytes is no configuration: every command that
// reads one refuses it, naming its size, before it writes a file or talks to a console.
void TestZumirTool::wrongSizeRefusedByEveryCommand_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("fromInput"); // b.zmr on standard input
    // Two codes are expected for the same fault: 2 from "diff", where 1 is the answer "different",
    // and 1 from the other commands.
    auto row = [](const char* name, const QStringList& arguments, int code, bool input = false) {
        QTest::newRow(name) << arguments << code << input;
    };
    row("show", {"show", "b.zmr"}, 1);
    row("show --csv", {"show", "b.zmr", "--csv"}, 1);
    row("show from standard input", {"show", "-"}, 1, true);
    row("convert", {"convert", "b.zmr", "out.csv"}, 1);
    row("diff", {"diff", "a.zmr", "b.zmr"}, 2);
    row("diff with a console", {"diff", "b.zmr", "COM2"}, 2);
    row("show over a base", {"show", "t.csv", "--base", "b.zmr"}, 1);
    row("convert over a base", {"convert", "t.csv", "out.zmr", "--base", "b.zmr"}, 1);
    row("write over a base", {"write", "COM2", "t.csv", "--base", "b.zmr"}, 1);
    row("write", {"write", "COM2", "b.zmr"}, 1);
    row("write from standard input", {"write", "COM2", "-"}, 1, true);
}

void TestZumirTool::wrongSizeRefusedByEveryCommand() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(bool, fromInput);
    Place place;
    WriteFile(place.Work(QStringLiteral("a.zmr")), AsBytes(sim::SampleImage()));
    WriteFile(place.Work(QStringLiteral("t.csv")), CsvFromImage(sim::SampleImage()));
    auto sim = place.Sim(2);
    QVERIFY(sim->Ready());
    // Around the right size, far from it and the empty file. The words matter as well: the noun
    // after the number changes in Russian, "2 байта" and "7002 байта" but "1 байт" and "7001
    // байт".
    const std::pair<qsizetype, const char*> sizes[] = {
        {0, "0 байт"},       {1, "1 байт"},       {2, "2 байта"},       {3000, "3000 байт"},
        {6999, "6999 байт"}, {7001, "7001 байт"}, {7002, "7002 байта"}, {14000, "14000 байт"}};
    for (const auto& [size, count] : sizes) {
        WriteFile(place.Work(QStringLiteral("b.zmr")), OfSize(size));
        QProcess tool;
        // The very same file is passed as standard input, so nothing but the name in the message
        // may differ: standard input is named in words, without quotes.
        if (fromInput)
            tool.setStandardInputFile(place.Work(QStringLiteral("b.zmr")));
        place.Start(tool, arguments);
        const ToolRun run = Place::Finish(tool);
        const QString name =
            fromInput ? QStringLiteral("стандартный ввод") : QStringLiteral("«b.zmr»");
        QCOMPARE(run.code, code);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QStringLiteral("zumir: %1 — не файл настроек: в нём %2, а в файле "
                                         "настроек ровно 7000\n")
                              .arg(name, QString::fromUtf8(count)));
    }
    // Checked once after all the sizes, because a single run that wrote something would leave its
    // trace.
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("out.csv"))));
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("out.zmr"))));
    // No console was talked to.
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));
    QCOMPARE(sim->Received(), QByteArray());
}

// Results that cannot be written (a full disk, a closed standard output) make the run fail
// with "ошибка записи", whatever it did besides: a script must not take it for a success.
void TestZumirTool::outputThatCannotBeWritten_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    auto row = [](const char* name, const QStringList& arguments, int code) {
        QTest::newRow(name) << arguments << code;
    };
    row("help", {"--help"}, 1);
    row("version", {"--version"}, 1);
    row("ports", {"ports"}, 1);
    row("ports --json", {"ports", "--json"}, 1);
    row("show", {"show", "a.zmr"}, 1);
    row("show --csv", {"show", "a.zmr", "--csv"}, 1);
    row("show --json", {"show", "a.zmr", "--json"}, 1);
    // For diff 1 means "different": trouble is 2.
    row("diff", {"diff", "a.zmr", "c.zmr"}, 2);
    row("read", {"read", "COM1", "-o", "x.zmr"}, 1);
    row("read --json", {"read", "COM1", "-d", "out", "--json"}, 1);
    row("read to standard output", {"read", "COM1", "-o", "-"}, 1);
}

void TestZumirTool::outputThatCannotBeWritten() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    Place place;
    WriteFile(place.Work(QStringLiteral("a.zmr")), AsBytes(sim::SampleImage()));
    WriteFile(place.Work(QStringLiteral("c.zmr")), AsBytes(EditedSample()));
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());
    const bool reads = arguments[0] == QStringLiteral("read");
    // Two ways for standard output to fail. Each write to /dev/full ends with "no space left on
    // device", and the closed one is not there at all; each has its own reason in the message.
    for (const bool closed : {false, true}) {
        QProcess tool;
        if (closed)
            tool.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        else
            tool.setStandardOutputFile(QStringLiteral("/dev/full"));
        place.Start(tool, arguments);
        const ToolRun run = Place::Finish(tool);
        QCOMPARE(run.code, code);
        const QString said = QStringLiteral("zumir: ошибка записи в стандартный вывод: ");
        if (closed)
            QCOMPARE(run.err, said + QStringLiteral("он закрыт\n"));
        else
            QCOMPARE(run.err, said + QStringLiteral("недостаточно места на диске\n"));
    }
    // The result could not be reported, but the work before it was done in both passes: two
    // exchanges in the log and the file in its place.
    if (reads) {
        // The exchanges themselves were done, and logged, both times.
        const QStringList log = place.LogLines();
        QCOMPARE(log.count(QStringLiteral("\\\\.\\COM1")), 2);
        if (arguments.contains(QStringLiteral("x.zmr")))
            QCOMPARE(ReadFile(place.Work(QStringLiteral("x.zmr"))), AsBytes(sim::SampleImage()));
        // A closed standard output did not pass its number on to the port or a file: the
        // console got the read commands alone.
        QCOMPARE(sim->Received(), kRead + kRead);
    }
}

// A reader that goes away while one console is still being read: the tool does not die of it
// (SIGPIPE) with the other port left exclusive and its lines unlogged; it ends the exchange,
// keeps the file and says what went wrong.
void TestZumirTool::brokenPipeLetsTheExchangeEnd() {
    Place place;
    auto quick = place.Sim(1);
    QVERIFY(quick->Ready());
    // The second console sends its answer in two pieces with 1.5 s between them, which keeps its
    // exchange going after the first one has ended.
    auto slow = place.Sim(2, {QStringLiteral("--pieces"), QStringLiteral("3500"),
                              QStringLiteral("--pause"), QStringLiteral("1500")});
    QVERIFY(slow->Ready());
    QProcess tool;
    // Gives the tool a pipe nobody reads: the reading end is closed before the tool starts, so its
    // first write to standard output finds no reader. Exit code 99 would show that the pipe itself
    // could not be made.
    tool.setChildProcessModifier([] {
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            ::_exit(99);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
    });
    place.Start(tool, {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                       QStringLiteral("-d"), QStringLiteral("out")});
    const ToolRun run = Place::Finish(tool);
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QStringLiteral("zumir: ошибка записи в стандартный вывод: читавшая его "
                                     "программа завершилась\n"));
    const QStringList files = QDir(place.Work(QStringLiteral("out"))).entryList(QDir::Files);
    // Both files are complete although neither path could be printed; the lost output shows in the
    // exit code alone.
    QCOMPARE(files.size(), 2);
    for (const QString& file : files)
        QCOMPARE(ReadFile(place.Work(QStringLiteral("out/") + file)), AsBytes(sim::SampleImage()));
    CheckLines(place.LogLines().mid(3),
               {QStringLiteral("\\\\.\\COM1"), QStringLiteral("~ Прочитано"),
                QStringLiteral("\\\\.\\COM2"), QStringLiteral("~ Прочитано")});
}

// Three consoles read at once on a terminal of 80 columns: no drawing of the line reaches the
// last column, so none wraps and leaves a stale part behind; a wide terminal gets every word.
void TestZumirTool::progressFitsTheTerminal() {
    Place place;
    std::vector<std::unique_ptr<ConsoleSim>> sims;
    for (int port = 1; port <= 3; ++port) {
        // Each answer stops halfway for 1.2 s, long enough for the line to be drawn with all three
        // consoles at 3500 of 7000 bytes.
        sims.push_back(place.Sim(port, {QStringLiteral("--pieces"), QStringLiteral("3500"),
                                        QStringLiteral("--pause"), QStringLiteral("1200")}));
        QVERIFY(sims.back()->Ready());
    }
    // The same reads on a narrow and on a wide terminal. The tool learns the width from the size
    // given to the pseudo-terminal.
    for (const int columns : {80, 240}) {
        int master = -1;
        int slave = -1;
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = 24;
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        QProcess tool;
        tool.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        place.Start(tool, {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                           QStringLiteral("COM3"), QStringLiteral("-d"), QStringLiteral("out")});
        const ToolRun run = Place::Finish(tool);
        QCOMPARE(run.code, 0);
        const QString terminal = QString::fromUtf8(Drained(master));
        ::close(slave);
        ::close(master);
        QVERIFY2(!terminal.contains(u'\n'), qPrintable(terminal));
        qsizetype allThree = 0;
        // Each drawing begins with a return to the start of the line, so the text falls apart into
        // drawings at that character. Each ends with the sequence that erases the rest of the
        // line, three characters that take no room and are cut off before the length is compared.
        for (QString drawn : terminal.split(u'\r', Qt::SkipEmptyParts)) {
            QVERIFY2(drawn.endsWith(QStringLiteral("\x1b[K")), qPrintable(drawn));
            drawn.chop(3);
            // Strictly less than the width: a character in the last column could already make the
            // terminal wrap, and the return would then go to the start of the wrong line.
            QVERIFY2(drawn.size() < columns, qPrintable(drawn));
            if (drawn.contains(QStringLiteral("COM1")) && drawn.contains(QStringLiteral("COM3")))
                ++allThree;
        }
        // Guards the checks in the loop: lines that are short because they show one console would
        // pass them all.
        QVERIFY2(allThree > 0, qPrintable(terminal));
        // At 80 columns three consoles fit only as percentages. At 240 the full text fits, and the
        // third console is looked for because it is the one that would be cut first.
        if (columns == 80) {
            static const QRegularExpression least(
                QStringLiteral("COM1 \\d+%  COM2 \\d+%  COM3 \\d+%"));
            QVERIFY2(terminal.contains(least), qPrintable(terminal));
        } else {
            QVERIFY2(terminal.contains(
                         QStringLiteral("COM3: чтение, попытка 1 из 5, 3500 из 7000 байт")),
                     qPrintable(terminal));
        }
    }
}

void TestZumirTool::progressFitted_data() {
    using Parts = cli::ProgressLine::Parts;
    QTest::addColumn<int>("consoles");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("line");
    // Three lengths of one console's text: 63 characters in full, 39 in brief and 9 at the least.
    // The rows use the longest form with which all the consoles together stay below the width.
    const Parts one{
        QStringLiteral("COM12: чтение, попытка 2 из 5, 3500 из 7000 байт, ещё 1 мин 9 с"),
        QStringLiteral("COM12: чтение 2/5, 3500/7000, 1 мин 9 с"), QStringLiteral("COM12 50%")};
    QTest::newRow("one in full") << 1 << 80 << one.full;
    QTest::newRow("one, narrow: brief") << 1 << 50 << one.brief;
    QTest::newRow("one in the full width less a column")
        << 1 << int(one.full.size()) + 1 << one.full;
    // A text of 63 characters needs 64 columns, one being kept free, so at exactly 63 the brief
    // form is taken. The row before has that one column more.
    QTest::newRow("one in the full width: brief") << 1 << int(one.full.size()) << one.brief;
    // Two full texts would take 128 characters with the separator; two brief ones take 39 + 2 + 39
    // = 80, which fits into 100.
    QTest::newRow("two brief") << 2 << 100 << one.brief + QStringLiteral("; ") + one.brief;
    // Three brief texts would need 121 characters, so the least form is left: 9 + 2 + 9 + 2 + 9 =
    // 31.
    QTest::newRow("three least") << 3 << 80 << QStringLiteral("COM12 50%  COM12 50%  COM12 50%");
    QTest::newRow("width unknown: 80")
        << 3 << 0 << QStringLiteral("COM12 50%  COM12 50%  COM12 50%");
    // Even the least form is too long for 16 columns, so it is cut to 15 characters, the last of
    // them the ellipsis.
    QTest::newRow("cut") << 3 << 16 << QStringLiteral("COM12 50%  COM…");
    QTest::newRow("one column") << 2 << 1 << QStringLiteral("…");
}

void TestZumirTool::progressFitted() {
    QFETCH(int, consoles);
    QFETCH(int, columns);
    QFETCH(QString, line);
    // The same texts as in the data function; the expected lines are built from those, so the two
    // have to be changed together.
    const cli::ProgressLine::Parts one{
        QStringLiteral("COM12: чтение, попытка 2 из 5, 3500 из 7000 байт, ещё 1 мин 9 с"),
        QStringLiteral("COM12: чтение 2/5, 3500/7000, 1 мин 9 с"), QStringLiteral("COM12 50%")};
    const std::vector<cli::ProgressLine::Parts> parts(static_cast<std::size_t>(consoles), one);
    const QString fitted = cli::ProgressLine::Fitted(parts, columns);
    QCOMPARE(fitted, line);
    // With one column there is no room to keep a column free, and the ellipsis alone may fill it,
    // hence the bound of 2. A width of 0 means that it is unknown, so there is nothing to compare
    // with.
    QVERIFY(fitted.size() < std::max(columns, 2) || columns == 0);
}

// "-" is standard input for a settings file that is read and standard output for the one
// "read -o" writes; neither is ever a terminal.
void TestZumirTool::standardStreams() {
    Place place;
    WriteFile(place.Work(QStringLiteral("a.zmr")), AsBytes(sim::SampleImage()));
    WriteFile(place.Work(QStringLiteral("c.zmr")), AsBytes(EditedSample()));
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());

    // Not through Finish, which would decode the output as UTF-8: a configuration is binary and
    // has to be compared as bytes.
    QProcess toOutput;
    place.Start(toOutput, {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"),
                           QStringLiteral("-")});
    QVERIFY(toOutput.waitForFinished(60000));
    QCOMPARE(toOutput.exitCode(), 0);
    QCOMPARE(toOutput.readAllStandardError(), QByteArray());
    QCOMPARE(toOutput.readAllStandardOutput(), AsBytes(sim::SampleImage()));
    // Nothing was created under the name "-", and the log is the only new file.
    QCOMPARE(
        QDir(place.Work()).entryList(QDir::Files),
        (QStringList{QStringLiteral("a.zmr"), QStringLiteral("c.zmr"), QStringLiteral("log.txt")}));
    CheckLines(place.LogLines().mid(3),
               {QStringLiteral("\\\\.\\COM1"), QStringLiteral("~ Прочитано")});

    // Standard input as a redirected file and as a pipe: what the file itself shows.
    const ToolRun file = place.Run({QStringLiteral("show"), QStringLiteral("a.zmr")});
    // The two ways a shell connects standard input. A redirected file has a size that can be asked
    // for, a pipe has none and must be read to its end.
    QProcess redirected;
    redirected.setStandardInputFile(place.Work(QStringLiteral("a.zmr")));
    place.Start(redirected, {QStringLiteral("show"), QStringLiteral("-")});
    const ToolRun fromFile = Place::Finish(redirected);
    QCOMPARE(fromFile.code, 0);
    QCOMPARE(fromFile.out, file.out);
    QProcess piped;
    place.Start(piped, {QStringLiteral("diff"), QStringLiteral("-"), QStringLiteral("c.zmr")});
    piped.write(AsBytes(sim::SampleImage()));
    // The tool reads until the end of its input, and the end comes only when this side is closed.
    piped.closeWriteChannel();
    const ToolRun fromPipe = Place::Finish(piped);
    const ToolRun files =
        place.Run({QStringLiteral("diff"), QStringLiteral("a.zmr"), QStringLiteral("c.zmr")});
    QCOMPARE(fromPipe.code, 1);
    QCOMPARE(fromPipe.out, files.out);
    QVERIFY(!fromPipe.out.isEmpty());

    // A terminal on either side is refused before anything is done.
    int master = -1;
    int slave = -1;
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const qsizetype logged = place.LogLines().size();
    // The terminal replaces standard output for the first process and standard input for the
    // second. Both runs must be refused: binary bytes would spoil the screen, and a configuration
    // cannot be typed.
    QProcess onTerminal;
    onTerminal.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
    place.Start(onTerminal, {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"),
                             QStringLiteral("-")});
    const ToolRun refusedOut = Place::Finish(onTerminal);
    QProcess fromTerminal;
    fromTerminal.setChildProcessModifier([slave] { ::dup2(slave, STDIN_FILENO); });
    place.Start(fromTerminal, {QStringLiteral("show"), QStringLiteral("-")});
    const ToolRun refusedIn = Place::Finish(fromTerminal);
    ::close(slave);
    // Nothing reached the terminal, not even part of an image.
    QCOMPARE(Drained(master), QByteArray());
    ::close(master);
    QCOMPARE(refusedOut.code, 1);
    QVERIFY2(refusedOut.err.startsWith(QStringLiteral("zumir: стандартный вывод — терминал")),
             qPrintable(refusedOut.err));
    QCOMPARE(refusedIn.code, 1);
    QVERIFY2(refusedIn.err.startsWith(QStringLiteral("zumir: стандартный ввод — терминал")),
             qPrintable(refusedIn.err));
    QCOMPARE(place.LogLines().size(), logged);
    // One command, from the first read of this test: the read towards the terminal was refused
    // before the exchange.
    QCOMPARE(sim->Received(), kRead);
}

// "read -o FILE" finds out before the exchange whether FILE can be written: a console is not
// read for a file that then cannot be kept.
void TestZumirTool::outputFileCheckedBeforeTheExchange_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing/x.zmr"
                                    << "файл или папка не найдены";
    // In the three rows for ordinary paths the cause is one the system reports for the path; the
    // two devices could be opened for writing, yet are refused because a kept configuration
    // belongs in a regular file.
    QTest::newRow("a file for a folder") << "plain/x.zmr"
                                         << "часть пути не является папкой";
    QTest::newRow("a folder") << "folder"
                              << "это папка";
    QTest::newRow("a device") << "/dev/null"
                              << "это не обычный файл";
    QTest::newRow("a full device") << "/dev/full"
                                   << "это не обычный файл";
}

void TestZumirTool::outputFileCheckedBeforeTheExchange() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    Place place;
    WriteFile(place.Work(QStringLiteral("plain")), QByteArray("a file"));
    QVERIFY(QDir(place.Work()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(place.Work()).mkdir(QStringLiteral("sub")));
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());

    const ToolRun run =
        place.Run({QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("-o"), target});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(
        run.err.startsWith(QStringLiteral("zumir: не удаётся записать файл «%1»: ").arg(target)),
        qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // The read command was not sent, so the check came before the exchange and not when the answer
    // was to be saved.
    QCOMPARE(sim->Received(), QByteArray());
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));

    // Where it can be written, the check leaves nothing behind but the file.
    const ToolRun good = place.Run({QStringLiteral("read"), QStringLiteral("COM1"),
                                    QStringLiteral("-o"), QStringLiteral("sub/x.zmr")});
    QCOMPARE(good.code, 0);
    // Hidden entries are listed too, since the tool's temporary files have names that begin with a
    // dot.
    QCOMPARE(QDir(place.Work(QStringLiteral("sub")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("x.zmr")});
}

// A file name that is no UTF-8 (an old disk's Windows-1251 name) reaches that very file, and a
// file the tool writes gets those very bytes; a message shows the odd byte escaped.
void TestZumirTool::fileNamesByteForByte() {
    Place place;
    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());
    const QByteArray work = QFile::encodeName(place.Work());
    QVERIFY(WriteRawName(work + "/a\xff.zmr", AsBytes(sim::SampleImage())));
    // QProcess takes its arguments as text, in which a byte such as 0xFF cannot be given. The
    // shell makes the name with printf instead: '\377' is octal for 0xFF and '\376' for 0xFE. The
    // tool's path goes through the environment, so it needs no quoting inside the script.
    const auto shell = [&](const QString& script) {
        QProcess process;
        place.Prepare(process);
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(QStringLiteral("ZUMIR"), QStringLiteral(ZUMIR_TOOL));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        process.waitForFinished(60000);
        return std::tuple{process.exitCode(), process.readAllStandardOutput(),
                          QString::fromUtf8(process.readAllStandardError())};
    };

    const auto [shown, table, shownErr] =
        shell(QStringLiteral("\"$ZUMIR\" show \"$(printf 'a\\377.zmr')\""));
    QCOMPARE(shownErr, QString());
    QCOMPARE(shown, 0);
    // The file and the console hold the same sample, so showing the console gives the expected
    // table.
    QCOMPARE(QString::fromUtf8(table),
             place.Run({QStringLiteral("show"), QStringLiteral("com1")}).out);

    const auto [read, name, readErr] =
        shell(QStringLiteral("\"$ZUMIR\" read COM1 -o \"$(printf 'b\\376.zmr')\""));
    QCOMPARE(readErr, QString());
    QCOMPARE(read, 0);
    // On standard output the name keeps its raw byte, so that a script can use it to open the
    // file; it is escaped in messages alone.
    QCOMPARE(name, QByteArray("b\xfe.zmr\n"));
    QCOMPARE(ReadRawName(work + "/b\xfe.zmr"), AsBytes(sim::SampleImage()));

    const auto [missing, nothing, missingErr] =
        shell(QStringLiteral("\"$ZUMIR\" show \"$(printf 'c\\377.zmr')\""));
    QCOMPARE(missing, 1);
    QCOMPARE(nothing, QByteArray());
    QVERIFY2(
        missingErr.startsWith(QStringLiteral("zumir: не удаётся прочитать файл «c\\xff.zmr»: ")),
        qPrintable(missingErr));
    // The temporary folder's own removal cannot spell these names.
    for (const QByteArray& made : {QByteArray("/a\xff.zmr"), QByteArray("/b\xfe.zmr")})
        QCOMPARE(::unlink((work + made).constData()), 0);
}

// A mistyped command or option is answered with the one it most likely meant.
void TestZumirTool::nearestCommandSuggested_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("suggested"); // empty: no suggestion
    // An empty suggestion means that the message must not offer one, which the test checks by the
    // word "возможно".
    auto row = [](const char* name, const QStringList& arguments, const char* suggested) {
        QTest::newRow(name) << arguments << QString::fromUtf8(suggested);
    };
    row("swapped letters", {"raed", "COM1"}, "возможно, имелась в виду «read»");
    row("swapped at the end", {"shwo", "a.zmr"}, "возможно, имелась в виду «show»");
    row("a letter left out", {"writ", "COM1", "a.zmr"}, "возможно, имелась в виду «write»");
    row("a letter added", {"diffs", "a.zmr", "b.zmr"}, "возможно, имелась в виду «diff»");
    row("a letter changed", {"porzs"}, "возможно, имелась в виду «ports»");
    row("capitals", {"READ", "COM1"}, "возможно, имелась в виду «read»");
    row("the start of one", {"conv", "a.zmr", "a.csv"}, "возможно, имелась в виду «convert»");
    row("help mistyped", {"hlep"}, "возможно, имелась в виду «help»");
    row("help's topic mistyped", {"help", "raed"}, "возможно, имелась в виду «read»");
    row("an option", {"show", "a.zmr", "--jsno"}, "возможно, имелся в виду «--json»");
    row("nothing near", {"frobnicate"}, "");
    // A single letter is near to nothing, although a one-letter change count would allow many
    // words.
    row("one letter", {"x"}, "");
}

void TestZumirTool::nearestCommandSuggested() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, suggested);
    Place place;
    const ToolRun run = place.Run(arguments);
    QCOMPARE(run.code, 2);
    // The suggestion is looked for together with what surrounds it: it follows a semicolon and
    // stands before the pointer to the help, so it belongs to the same single line.
    if (suggested.isEmpty())
        QVERIFY2(!run.err.contains(QStringLiteral("возможно")), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(QStringLiteral("; ") + suggested + QStringLiteral(" (справка")),
                 qPrintable(run.err));
}

// A file's name, an option's text or a table's field from outside holds breaks and a terminal's
// escape sequences: each message on standard error is one line that shows them escaped, and the
// command line in "log.txt" is one line too, while the file itself gets its name byte for byte.
void TestZumirTool::namesFromOutsideStayOneLine() {
    Place place;
    // The part after the break has the form of a timed line of the log. Printed as it is, it would
    // look like a record that the tool itself had made, and the escape sequence at the end would
    // clear the screen.
    const QString forged = QStringLiteral("a\r\n01:31:00 Записано\x1b[2J");
    // The control characters as two hexadecimal digits each: carriage return \x0d, line feed \x0a
    // and escape \x1b. Letters outside ASCII are not escaped.
    const QString shown = QStringLiteral("a\\x0d\\x0a01:31:00 Записано\\x1b[2J");

    const ToolRun missing = place.Run({QStringLiteral("show"), forged + QStringLiteral(".zmr")});
    QCOMPARE(missing.code, 1);
    QCOMPARE(missing.err, QStringLiteral("zumir: не удаётся прочитать файл «%1.zmr»: файл или "
                                         "папка не найдены\n")
                              .arg(shown));

    const ToolRun option = place.Run({QStringLiteral("show"), QStringLiteral("--") + forged});
    QCOMPARE(option.code, 2);
    QCOMPARE(Lines(option.err).size(), 1);
    QVERIFY2(option.err.contains(QStringLiteral("неизвестный параметр «--%1»").arg(shown)),
             qPrintable(option.err));

    WriteFile(place.Work(QStringLiteral("t.csv")),
              (QStringLiteral("1;\"") + forged + QStringLiteral("\";1;1;Вход\r\n")).toUtf8());
    const ToolRun table = place.Run({QStringLiteral("show"), QStringLiteral("t.csv")});
    QCOMPARE(table.code, 1);
    QCOMPARE(Lines(table.err).size(), 1);
    QVERIFY2(table.err.startsWith(QStringLiteral("zumir: «t.csv»: Ошибка в строке 1 файла CSV: "
                                                 "неизвестный тип «%1»")
                                      .arg(shown)),
             qPrintable(table.err));
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("log.txt"))));

    // What a save and a backup killed here left goes at the start of a run that logs.
    const QString dead = QString::number(test::DeadPid());
    // Names of the kind a save uses for its temporary file, with the id of the process that made
    // it. The id belongs to a process that no longer exists, which marks both files as left over.
    const QStringList stale = {QStringLiteral(".a.zmr.%1-0").arg(dead),
                               QStringLiteral("backups/.b_COM1.zmr.%1-0").arg(dead)};
    QVERIFY(QDir(place.Work()).mkdir(QStringLiteral("backups")));
    for (const QString& name : stale)
        WriteFile(place.Work(name), QByteArray(10, 'x'));

    auto sim = place.Sim(1);
    QVERIFY(sim->Ready());
    const ToolRun read = place.Run({QStringLiteral("read"), QStringLiteral("COM1"),
                                    QStringLiteral("-o"), forged + QStringLiteral(".zmr")});
    QCOMPARE(read.code, 0);
    for (const QString& name : stale)
        QVERIFY2(!QFileInfo::exists(place.Work(name)), qPrintable(name));
    // The escaping is for display alone: the file system got the name with its breaks and its
    // escape sequence.
    QCOMPARE(ReadFile(place.Work(forged + QStringLiteral(".zmr"))), AsBytes(sim::SampleImage()));
    const QStringList log = place.LogLines();
    CheckRunStart(log, 0, QStringLiteral("read COM1 -o %1.zmr").arg(shown));
    CheckLines(log.mid(3), {QStringLiteral("\\\\.\\COM1"), QStringLiteral("~ Прочитано")});
}

// The events `zumir history --json` lists, each as "event file changes".
QStringList HistoryEvents(const Place& place, const QString& site) {
    // On any trouble the returned list has one entry that describes it, so the caller's comparison
    // fails and prints the reason.
    const ToolRun run = place.Run(
        {QStringLiteral("history"), QStringLiteral("--site"), site, QStringLiteral("--json")});
    if (run.code != 0)
        return {QStringLiteral("exit %1: %2").arg(run.code).arg(run.err)};
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    if (document.value(QStringLiteral("site")).toString() != site)
        return {QStringLiteral("site ") + document.value(QStringLiteral("site")).toString()};
    QStringList events;
    const QJsonArray listed = document.value(QStringLiteral("events")).toArray();
    for (const QJsonValue value : listed) {
        const QJsonObject event = value.toObject();
        // The time must be readable and within five minutes of now on either side; its exact value
        // cannot be known to the test.
        const QDateTime at =
            QDateTime::fromString(event.value(QStringLiteral("at")).toString(), Qt::ISODate);
        if (!at.isValid() || qAbs(at.secsTo(QDateTime::currentDateTime())) > 300)
            return {QStringLiteral("at ") + event.value(QStringLiteral("at")).toString()};
        // Type of event, port, console number, file and number of changes, separated by spaces,
        // for example "запись COM2 1 ПУТЬ 3". A read has no changes to count and gives "null",
        // which must not be confused with 0.
        events << QStringList{event.value(QStringLiteral("event")).toString(),
                              event.value(QStringLiteral("port")).toString(),
                              QString::number(event.value(QStringLiteral("console")).toInt()),
                              event.value(QStringLiteral("file")).toString(),
                              event.value(QStringLiteral("changes")).isNull()
                                  ? QStringLiteral("null")
                                  : QString::number(event.value(QStringLiteral("changes")).toInt())}
                      .join(u' ');
    }
    return events;
}

// The name part of a kept file's path: its time stamp replaced and a copy's number dropped (two
// reads may fall in one second or not), so that lists compare.
QString Unstamped(const QString& path) {
    // Turns a path such as "backups/CON_/ШТАМП_COM2-1.zmr" into "backups/CON_/<t>_COM2.zmr". A
    // path without a stamp comes back unchanged, which the report's test uses to tell whether
    // there was one.
    static const QRegularExpression stamp(
        QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d"));
    static const QRegularExpression copy(QStringLiteral("(_COM\\d+)-\\d+"));
    return QString(path).replace(stamp, QStringLiteral("<t>")).replace(copy, QStringLiteral("\\1"));
}

// Reads and writes of two sites, on two consoles: each site's files and records in its own
// folder, the history lists them newest first, and its paths are what diff and show take.
void TestZumirTool::sitesKeptApart() {
    Place place;
    auto bank = place.Sim(1);
    auto pharmacy = place.Sim(2);
    QVERIFY(bank->Ready() && pharmacy->Ready());
    WriteFile(place.Work(QStringLiteral("new.zmr")), AsBytes(EditedSample()));
    // Both names need changing before they can be folders: the colon and the slash become "_", and
    // "CON", a reserved device name on Windows, gets one added. The journal keeps the names as
    // given.
    const QString bankSite = QStringLiteral("Банк: отделение/1");
    const QString pharmacySite = QStringLiteral("CON");

    ToolRun run = place.Run(
        {QStringLiteral("read"), QStringLiteral("COM1"), QStringLiteral("--site"), bankSite});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(Unstamped(run.out), QStringLiteral("backups/Банк_ отделение_1/<t>_COM1.zmr\n"));
    run = place.Run({QStringLiteral("write"), QStringLiteral("COM2"), QStringLiteral("new.zmr"),
                     QStringLiteral("--site"), pharmacySite});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    // A write for a site prints two paths, the backup first and then a copy of what was written.
    // The report's test relies on this order as well.
    QCOMPARE(Unstamped(run.out),
             QStringLiteral("backups/CON_/<t>_COM2.zmr\nbackups/CON_/<t>_COM2_запись.zmr\n"));
    QVERIFY(pharmacy->WaitFor(QStringLiteral("received image")));
    QCOMPARE(pharmacy->SavedImage(), AsBytes(EditedSample()));
    run = place.Run({QStringLiteral("write"), QStringLiteral("COM1"), QStringLiteral("new.zmr"),
                     QStringLiteral("--site"), bankSite, QStringLiteral("--second")});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);

    const QDir archive(place.Work(QStringLiteral("backups")));
    QCOMPARE(archive.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"CON_", "Банк_ отделение_1"}));
    const QStringList bankEvents = HistoryEvents(place, bankSite);
    // The read makes one event and the write two, as its backup read is recorded too.
    QCOMPARE(bankEvents.size(), 3);
    // The sample against the edited one on the console: a flag, an address, a name, and the
    // second console's flag --second set.
    QCOMPARE(Unstamped(bankEvents[0]),
             QStringLiteral("запись COM1 2 backups/Банк_ отделение_1/<t>_COM1_запись.zmr 4"));
    // The backup read of the write. It and the older read look alike once the stamps are gone, so
    // the next check compares them as they are to show that they are two files.
    QCOMPARE(Unstamped(bankEvents[1]),
             QStringLiteral("чтение COM1 1 backups/Банк_ отделение_1/<t>_COM1.zmr null"));
    QVERIFY(bankEvents[1] != bankEvents[2]);
    QCOMPARE(Unstamped(bankEvents[2]),
             QStringLiteral("чтение COM1 1 backups/Банк_ отделение_1/<t>_COM1.zmr null"));
    // Three changes here, against four for the other site, whose write also set the flag with
    // --second.
    QCOMPARE(Unstamped(HistoryEvents(place, pharmacySite).join(u'|')),
             QStringLiteral("запись COM2 1 backups/CON_/<t>_COM2_запись.zmr 3|"
                            "чтение COM2 1 backups/CON_/<t>_COM2.zmr null"));
    // A site of the same folder but another name has no events of these.
    QCOMPARE(HistoryEvents(place, QStringLiteral("Банк_ отделение_1")), QStringList());

    // The table: a header, then the same events with the technician.
    run = place.Run({QStringLiteral("history"), QStringLiteral("--site"), bankSite});
    QCOMPARE(run.code, 0);
    // Tab-separated: one header and three events, newest first, so rows[1] is the write and
    // rows[2] the backup made just before it.
    const QStringList rows = Lines(run.out);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0],
             QStringLiteral("Дата и время\tТехник\tПорт\tПульт\tСобытие\tФайл\tИзменений"));
    const QStringList newest = rows[1].split(u'\t');
    QCOMPARE(newest.size(), 7);
    QCOMPARE(newest.mid(2, 3), QStringList({"COM1", "2", "запись"}));
    QVERIFY(!newest[1].isEmpty());
    QCOMPARE(newest[6], QStringLiteral("4"));

    // The paths as printed are sources.
    const QString& written = newest[5];
    // The sixth column is the path, relative to the current folder like the one printed by the
    // read, so it can be passed on to the next command as it is.
    const QString before = rows[2].split(u'\t')[5];
    run = place.Run({QStringLiteral("diff"), before, written});
    QCOMPARE(run.code, 1);
    // Five lines, while the history counts four changes for the same write: the button count, 12
    // to 0, is listed by "diff" but not counted there.
    QCOMPARE(Lines(run.out),
             QStringList({"Наличие 2-ого пульта: да → нет", "Данный пульт 2-й: нет → да",
                          "Количество кнопок: 12 → 0", "строка 1: Имя: «Вход» → «Выход»",
                          "строка 2: Адрес: 2 → 77"}));
    run = place.Run({QStringLiteral("show"), written, QStringLiteral("--json")});
    QCOMPARE(run.code, 0);
    QCOMPARE(ReadFile(place.Work(written)), [] {
        ImageBytes image = EditedSample();
        image[kThisConsoleSecondOffset] = 1;
        return AsBytes(image);
    }());

    // A site without events: nothing, and a word on standard error.
    run = place.Run({QStringLiteral("history"), QStringLiteral("--site"), QStringLiteral("Нет")});
    // No events is an answer and not a failure, so the exit code is 0 and standard output stays
    // empty for a script to read.
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(QStringLiteral("нет событий объекта «Нет»")), qPrintable(run.err));

    // --archive moves the whole archive.
    run = place.Run({QStringLiteral("read"), QStringLiteral("COM2"), QStringLiteral("--site"),
                     pharmacySite, QStringLiteral("--archive"), QStringLiteral("../shared")});
    // The path is relative to the working folder, so the archive lies beside it under the Place's
    // root. Its history has one event: the two of this site in "backups" belong to another
    // archive.
    QCOMPARE(run.code, 0);
    QCOMPARE(Unstamped(run.out), QStringLiteral("../shared/CON_/<t>_COM2.zmr\n"));
    run = place.Run({QStringLiteral("history"), QStringLiteral("--site"), pharmacySite,
                     QStringLiteral("--archive"), QStringLiteral("../shared")});
    QCOMPARE(Lines(run.out).size(), 2);
}

// Several runs of the tool and appenders of the test's own add to one journal at the same time:
// every record is there once and whole, the header once.
void TestZumirTool::journalAppendsAtOnce() {
    Place place;
    constexpr int kConsoles = 4;
    std::vector<std::unique_ptr<ConsoleSim>> sims;
    for (int port = 1; port <= kConsoles; ++port) {
        sims.push_back(place.Sim(port));
        QVERIFY(sims.back()->Ready());
    }
    const QString site = QStringLiteral("Общий объект");
    // This name has nothing that needs replacing, so the folder is called the same as the site and
    // the test can write to the journal that the tool will use.
    const QString folder = place.Work(QStringLiteral("backups/Общий объект"));
    // Shared by the test and its two threads, hence atomic. The threads only count, and the test
    // compares after joining them, because checks belong in the test's own thread.
    std::atomic<bool> running{true};
    std::atomic<int> appended{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> appenders;
    appenders.reserve(2);
    for (int t = 0; t < 2; ++t)
        appenders.emplace_back([&, t] {
            // Goes on for as long as the tool is running, so that the appends really overlap, and
            // makes at least 20 records even if the tool is done sooner.
            for (int n = 0; running.load() || n < 20; ++n) {
                JournalRecord record;
                // The thread's number and the counter go into the time, the technician and the
                // file, so no two records are alike and a lost or doubled one can be found. The
                // file name holds the separator and quotes, which the journal has to carry
                // unchanged.
                record.at = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(t * 100000 + n);
                record.site = site;
                record.technician = QStringLiteral("Окно %1").arg(t);
                record.port = QStringLiteral("COM%1").arg(20 + t);
                record.event = JournalEvent::CheckPassed;
                record.file = QStringLiteral("файл;%1\"%2\".zmr").arg(t).arg(n);
                if (AppendJournalRecord(folder, record))
                    ++appended;
                else
                    ++failed;
            }
        });
    std::vector<std::unique_ptr<QProcess>> runs;
    // Four runs at once, each on its own port. The second round starts after the first has ended,
    // because a port serves one program at a time.
    for (int round = 0; round < 2; ++round) {
        for (int port = 1; port <= kConsoles; ++port) {
            runs.push_back(std::make_unique<QProcess>());
            place.Start(*runs.back(), {QStringLiteral("read"), QStringLiteral("COM%1").arg(port),
                                       QStringLiteral("--site"), site});
        }
        // The last four entries are the runs of this round; those before them have been waited for
        // already.
        for (std::size_t i = runs.size() - kConsoles; i < runs.size(); ++i) {
            const ToolRun run = Place::Finish(*runs[i]);
            QCOMPARE(run.err, QString());
            QCOMPARE(run.code, 0);
        }
    }
    // Must come before the joins, since the threads would otherwise go on appending and never end.
    running = false;
    for (std::thread& appender : appenders)
        appender.join();
    QCOMPARE(failed.load(), 0);

    const QByteArray bytes = ReadFile(QDir(folder).filePath(kJournalFileName));
    QCOMPARE(bytes.count("\xEF\xBB\xBF"), 1);
    QCOMPARE(bytes.count("Дата и время"), 1);
    // One break for the header, eight for the tool's reads (two rounds of four consoles) and one
    // for each append: with 40 appends that makes 49. Two records run together or an extra header
    // would change the number.
    QCOMPARE(bytes.count("\r\n"), 1 + 2 * kConsoles + appended.load());
    const Outcome<std::vector<JournalRecord>> journal = ReadJournal(folder);
    QVERIFY(journal);
    QCOMPARE(static_cast<int>(journal->size()), 2 * kConsoles + appended.load());
    std::map<QString, int> reads;
    std::set<QString> checks;
    for (const JournalRecord& record : journal.Value()) {
        QCOMPARE(record.site, site);
        if (record.event == JournalEvent::Read) {
            ++reads[record.port];
            // The journal names its files relative to its own folder, so they are looked up there.
            QVERIFY(QFileInfo::exists(QDir(folder).filePath(record.file)));
        } else {
            QCOMPARE(record.event, JournalEvent::CheckPassed);
            QVERIFY(record.file.startsWith(QStringLiteral("файл;")));
            // The insertion reports whether the pair was new, so a record that was written twice
            // fails here.
            QVERIFY(checks.insert(record.technician + record.file).second);
        }
    }
    QCOMPARE(static_cast<int>(checks.size()), appended.load());
    // Four ports with two reads each; a count per port also shows a record that was lost while
    // another was doubled, which a total would hide.
    QCOMPARE(reads.size(), std::size_t{kConsoles});
    for (const auto& [port, count] : reads)
        QCOMPARE(count, 2);
}

// The report of a write, read back from its PDF: the site, the console, who, where, each change
// and the check; a read is no write, and a file the journal lacks is named.
void TestZumirTool::reportOfAWrite() {
    Place place;
    auto sim = place.Sim(3);
    QVERIFY(sim->Ready());
    WriteFile(place.Work(QStringLiteral("new.zmr")), AsBytes(EditedSample()));
    // The quotes, the ampersand and the angle brackets would be taken for markup if the report put
    // the name into it unescaped, and part of the name would then be gone from the page.
    const QString site = QStringLiteral("ООО «Рога & копыта» <склад>");
    {
        // The technician's name comes from the settings file under this Place's configuration
        // folder. The block ends before the tool is started, so the file is closed and complete by
        // then.
        QFile settings(place.Root() + QStringLiteral("/config/zumir/zumir-setup.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[archive]\ntechnician=Сидоров С. С.\n");
    }
    ToolRun run = place.Run({QStringLiteral("write"), QStringLiteral("COM3"),
                             QStringLiteral("new.zmr"), QStringLiteral("--site"), site});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    // The backup's path first, then that of the written copy, from which the report is made.
    const QStringList kept = Lines(run.out);
    QCOMPARE(kept.size(), 2);

    run = place.Run(
        {QStringLiteral("report"), kept[1], QStringLiteral("-o"), QStringLiteral("отчёт.pdf")});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QVERIFY(ReadFile(place.Work(QStringLiteral("отчёт.pdf"))).startsWith("%PDF-"));
    QProcess text;
    text.setWorkingDirectory(place.Work());
    // The text is taken out of the PDF by the external program pdftotext, which has to be
    // installed for this test. The final "-" sends its result to standard output.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("отчёт.pdf"), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    // Each page of the extracted text ends with a form feed, so counting these counts the pages.
    const QString report = QString::fromUtf8(text.readAllStandardOutput());
    // One page.
    QCOMPARE(report.count(u'\f'), 1);
    // Runs of spaces and breaks become single spaces, so a table's cells or a wrapped line can be
    // compared as plain text whatever the layout.
    const QString flat = report.simplified();
    for (const QString& expected :
         {QStringLiteral("Отчёт о записи пульта"), QStringLiteral("Объект: ") + site,
          QStringLiteral("Пульт: первый"), QStringLiteral("Техник: Сидоров С. С."),
          QStringLiteral("Порт: COM3"), QStringLiteral("Изменения (3)"),
          QStringLiteral("Наличие 2-ого пульта да → нет"), QStringLiteral("1 Имя «Вход» → «Выход»"),
          QStringLiteral("2 Адрес 2 → 77"),
          QStringLiteral("Проверка чтением после записи: проверка не выполнена")})
        QVERIFY2(flat.contains(expected), qPrintable(expected + QStringLiteral("\n") + report));
    // The stamp at the start of the file name, 19 characters long: ten for the date, one
    // underscore and eight for the time. A path without a stamp gives an empty text and so an
    // invalid time, which the next check catches.
    const QDateTime written = QDateTime::fromString(
        Unstamped(kept[1]) == kept[1] ? QString() : QFileInfo(kept[1]).fileName().left(19),
        QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QVERIFY(written.isValid());
    // The day alone is compared, not the time that stands after it in the report.
    QVERIFY2(flat.contains(QStringLiteral("Дата и время: ") +
                           written.toString(QStringLiteral("dd.MM.yyyy"))),
             qPrintable(report));

    run = place.Run(
        {QStringLiteral("report"), kept[0], QStringLiteral("-o"), QStringLiteral("r.pdf")});
    // A backup is in the journal as a read, so there is a record but no write to report on. The
    // file in the next case has no record at all, and its message says so.
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("не запись")), qPrintable(run.err));
    run = place.Run({QStringLiteral("report"), QStringLiteral("new.zmr"), QStringLiteral("-o"),
                     QStringLiteral("r.pdf")});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("записи «new.zmr» нет в журнале")),
             qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(place.Work(QStringLiteral("r.pdf"))));
}

// The tool runs as a separate process and the test shows no windows, so an application object
// without a display is enough. The moc output is included at the end because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestZumirTool)
#include "test_zumir_tool.moc"
