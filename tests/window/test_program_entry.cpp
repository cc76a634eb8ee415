// The program entry: its arguments (a settings file, --help, --version, the toolkit's own), the
// file named on the command line loaded into the real window, and the built program run as a
// child process with and without a display.
#include "app/AppSetup.h"
#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "log/LogCodec.h"
#include "model/ConfigImage.h"
#include "platform/ExclusiveFile.h"
#include "tests/support/FormFixture.h"
#include "tests/support/WindowInput.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

using namespace zumir;
using zumir::test::FormFixture;
using zumir::test::LogLines;
using zumir::test::RespondToModal;
using zumir::test::Snapshot;
using Kind = zumir::StartRequest::Kind;

Q_DECLARE_METATYPE(zumir::StartRequest::Kind)

namespace {

void WriteSample(const QString& path) {
    const ImageBytes image = sim::SampleImage();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(reinterpret_cast<const char*>(image.data()), kImageSize),
             qint64{kImageSize});
}

struct Run {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Runs the built program with the arguments, without any display unless platform names one.
Run RunProgram(const QStringList& arguments, const QString& platform) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Under Wine the variable reaches the program only by this name.
    env.insert(QStringLiteral("WINEQT_QPA_PLATFORM"), platform);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QDir::currentPath());
    program.start(QStringLiteral(ZUMIR_SETUP_PROGRAM), arguments);
    Run run;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.crashed = program.exitStatus() != QProcess::NormalExit;
    run.exitCode = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

#ifdef Q_OS_UNIX
// The lines of a log file as the window would load them.
QStringList FileLogLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return test::SplitLogLines(DecodeLog(file.readAll()).text);
}
#endif

} // namespace

class TestProgramEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        const QString none;
        QTest::newRow("none") << QStringList{} << Kind::Run << none << none;
        QTest::newRow("a file") << QStringList{"/home/техник/пульт 1.zmr"} << Kind::Run
                                << QStringLiteral("/home/техник/пульт 1.zmr") << none;
        QTest::newRow("a relative name")
            << QStringList{"pult.zmr"} << Kind::Run << QStringLiteral("pult.zmr") << none;
        QTest::newRow("a name like an option, after --")
            << QStringList{"--", "-v.zmr"} << Kind::Run << QStringLiteral("-v.zmr") << none;
        QTest::newRow("--help") << QStringList{"--help"} << Kind::Help << none
                                << QStringLiteral("Использование: zumir-setup [ФАЙЛ.zmr]");
        QTest::newRow("-h with a file") << QStringList{"pult.zmr", "-h"} << Kind::Help << none
                                        << QStringLiteral("-v, --version  показать версию и выйти");
        QTest::newRow("--version") << QStringList{"--version"} << Kind::Version << none
                                   << QStringLiteral("zumir-setup 1.3\n");
        QTest::newRow("-v") << QStringList{"-v"} << Kind::Version << none
                            << QStringLiteral("Настройка пульта ЗУМИР V 1.3");
        // Before the application object has taken out the toolkit's options, --help is found
        // among them, and none of them reads as -h or -v.
        QTest::newRow("help among toolkit options")
            << QStringList{"-platform", "offscreen", "-stylesheet", "a.qss", "--help"} << Kind::Help
            << none << QStringLiteral("Использование");
        QTest::newRow("-reverse is no -v")
            << QStringList{"-reverse"} << Kind::Usage << none
            << QStringLiteral("zumir-setup: неизвестный параметр «-reverse»\n");
        QTest::newRow("unknown option")
            << QStringList{"--bogus=1", "pult.zmr"} << Kind::Usage << none
            << QStringLiteral("неизвестный параметр «--bogus=1»");
        QTest::newRow("two files") << QStringList{"a.zmr", "b.zmr"} << Kind::Usage << none
                                   << QStringLiteral("можно указать только один файл настроек");
    }
    void arguments() {
        QFETCH(QStringList, arguments);
        QFETCH(Kind, kind);
        QFETCH(QString, file);
        QFETCH(QString, text);
        const StartRequest request =
            ParseStartArguments(QStringList{QStringLiteral("zumir-setup")} + arguments);
        QCOMPARE(request.kind, kind);
        QCOMPARE(request.settingsFile, file);
        QVERIFY2(request.text.contains(text), qPrintable(request.text));
    }

    // The file named on the command line shows exactly what "Загрузить из файла" shows for it.
    void fileOnTheCommandLineLoadsAsTheLoadCommand() {
        test::ScopedWorkDir dir;
        const QString path = dir.File(QStringLiteral("пульт.zmr"));
        WriteSample(path);

        test::ShownConfiguration byDialog;
        {
            FormFixture f;
            test::ClickAndRespond(f.form->Button3, test::ChooseFile(path));
            byDialog = Snapshot(*f.form);
        }

        // A relative name is taken in the working directory, as the program's start leaves it.
        FormFixture f;
        WriteSample(f.workDir.File(QStringLiteral("пульт.zmr")));
        const test::ShownConfiguration fresh = Snapshot(*f.form);
        const int linesBefore = static_cast<int>(LogLines().size());
        const StartRequest request =
            ParseStartArguments({QStringLiteral("zumir-setup"), QStringLiteral("пульт.zmr")});
        f.form->LoadSettingsFromPath(request.settingsFile);
        const test::ShownConfiguration shown = Snapshot(*f.form);
        QVERIFY(shown != fresh);
        QCOMPARE(shown.count, QStringLiteral("5"));
        QCOMPARE(shown, byDialog);
        // A load says which file it took.
        QCOMPARE(static_cast<int>(LogLines().size()), linesBefore + 1);
        QVERIFY2(
            test::IsTimedLine(LogLines().last(), QStringLiteral(" Загружено из файла пульт.zmr")),
            qPrintable(LogLines().last()));
    }

    // A file that cannot be opened changes nothing; the log says which file and why.
    void fileThatCannotBeOpened_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause"); // %1: the file's path
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("Нет файла %1");
        QTest::newRow("a folder") << QStringLiteral("folder")
                                  << QStringLiteral("%1 — папка, а не файл");
        QTest::newRow("held by another program")
            << QStringLiteral("held") << QStringLiteral("Файл %1 занят другой программой");
        QTest::newRow("no permission")
            << QStringLiteral("unreadable") << QStringLiteral("Нет прав на чтение файла %1");
        QTest::newRow("a device") << QStringLiteral("device")
                                  << QStringLiteral("%1 — не файл, а устройство или канал");
    }
    void fileThatCannotBeOpened() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        // Devices and permission bits as Linux has them.
        if ((kind == u"device" || kind == u"unreadable") &&
            QSysInfo::kernelType() != QLatin1String("linux"))
            QSKIP("a Linux file system case");
        FormFixture f;
        QString path = f.workDir.File(QStringLiteral("pult.zmr"));
        UniqueFd holder;
        if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        if (kind == u"held") {
            WriteSample(path);
            holder = OpenWithoutSharing(path, O_RDONLY);
            QVERIFY(holder.IsOpen());
        }
        if (kind == u"unreadable") {
            WriteSample(path);
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        if (kind == u"device")
            path = QStringLiteral("/dev/null");
        test::ScopedFilePermissions obeyed;
        if (kind == u"unreadable" && !obeyed.Active())
            QSKIP("file permissions cannot be made to bind here");
        const test::ShownConfiguration before = Snapshot(*f.form);
        const int linesBefore = static_cast<int>(LogLines().size());
        f.form->LoadSettingsFromPath(path);
        QCOMPARE(Snapshot(*f.form), before);
        const QStringList lines = LogLines();
        QCOMPARE(static_cast<int>(lines.size()), linesBefore + 2);
        QVERIFY2(test::IsTimedLine(lines[linesBefore], QStringLiteral("->Ошибка открытия")),
                 qPrintable(lines[linesBefore]));
        // The path as the system writes it (backslashes on Windows).
        QCOMPARE(lines.last(), cause.arg(QDir::toNativeSeparators(path)));
    }

#ifdef Q_OS_UNIX
    // A kill or the end of the session while an error box waits for an answer: the box goes,
    // the close sequence runs without a question, the log ends with the exit line and the
    // program ends as after "Закрыть".
    void killOrLogoutRunsTheCloseSequence_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void killOrLogoutRunsTheCloseSequence() {
        QFETCH(int, signal);
        zumir::test::ScopedWorkDir work;
        QFile table(work.File(QStringLiteral("bad.csv")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("1;Блок связи;300;1;Вход\r\n"); // an address out of range: the error box
        table.close();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.File(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work.Path());
        program.start(QStringLiteral(ZUMIR_SETUP_PROGRAM), {QStringLiteral("bad.csv")});
        QVERIFY(program.waitForStarted());
        // The start-up sequence has run once its lines are in the log.
        QTRY_VERIFY_WITH_TIMEOUT(FileLogLines(work.File(QStringLiteral("log.txt"))).size() >= 3,
                                 20000);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);

        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList lines = FileLogLines(work.File(QStringLiteral("log.txt")));
        QVERIFY2(test::IsTimedLine(lines.last(), QStringLiteral(">>ВЫХОД")),
                 qPrintable(lines.join(u'|')));
    }

    // A settings file that is no regular file is left alone: the start goes on to the port probe
    // with a plain line that names it, and a kill is acted on as at any start. The open of a FIFO
    // would wait for a writer for ever: the time bounds fail a start that hangs in it.
    void settingsFileThatIsNoFileIsIgnored_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void settingsFileThatIsNoFileIsIgnored() {
        QFETCH(QString, kind);
        zumir::test::ScopedWorkDir work;
        const QString config = work.File(QStringLiteral("config"));
        // A ports folder with no port: the probe stays off the machine's own serial ports.
        QVERIFY(QDir().mkpath(config + QStringLiteral("/zumir/ports")));
        test::WriteFile(config + QStringLiteral("/zumir/ports/placeholder"), {});
        const QString settings = config + QStringLiteral("/zumir/zumir-setup.conf");
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(settings));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work.Path());
        program.start(QStringLiteral(ZUMIR_SETUP_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted());
        const QString line = QStringLiteral("Файл настроек %1 — не обычный файл: не читается, "
                                            "последний порт не запоминается")
                                 .arg(settings);
        const auto logged = [&] {
            return FileLogLines(work.File(QStringLiteral("log.txt"))).contains(line);
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged(), 20000);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        const bool ended = program.waitForFinished(20000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY(ended);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList lines = FileLogLines(work.File(QStringLiteral("log.txt")));
        QVERIFY2(test::IsTimedLine(lines.last(), QStringLiteral(">>ВЫХОД")),
                 qPrintable(lines.join(u'|')));
        // What was there is there still, and of its kind.
        const QFileInfo after(settings);
        QVERIFY(after.exists());
        QCOMPARE(after.isDir(), kind == u"folder");
        QVERIFY(!after.isFile());
    }

    // The program started by hand as in a shell, zumir-setup "$(printf 'pult\r\n01:31:00 ...')":
    // the file's name reaches "log.txt" as one line with its breaks escaped, and no line of a
    // write that never happened appears.
    void startedWithANameThatForgesLines_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("expected"); // after the start lines; "~message": timed
        const QString shown = QStringLiteral("pult\\x0d\\x0a01:31:00 Записано");
        QTest::newRow("a file of that name")
            << true << QStringList{QStringLiteral("~ Загружено из файла ") + shown};
        QTest::newRow("no such file") << false
                                      << QStringList{QStringLiteral("~->Ошибка открытия"),
                                                     QStringLiteral("Нет файла %DIR%/") + shown};
    }
    void startedWithANameThatForgesLines() {
        QFETCH(bool, exists);
        QFETCH(QStringList, expected);
        zumir::test::ScopedWorkDir work;
        const QString name = QStringLiteral("pult\r\n01:31:00 Записано");
        if (exists)
            WriteSample(work.File(name));
        for (QString& line : expected)
            line.replace(QStringLiteral("%DIR%"), work.Path());
        // A ports folder without ports (an empty one would count as none): the machine's own
        // ports add no lines.
        QVERIFY(QDir().mkpath(work.File(QStringLiteral("config/zumir/ports"))));
        test::WriteFile(work.File(QStringLiteral("config/zumir/ports/placeholder")), QByteArray());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.File(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work.Path());
        program.start(QStringLiteral(ZUMIR_SETUP_PROGRAM), {name});
        QVERIFY(program.waitForStarted());
        const QString log = work.File(QStringLiteral("log.txt"));
        const auto size = static_cast<qsizetype>(3 + expected.size());
        QTRY_VERIFY_WITH_TIMEOUT(FileLogLines(log).size() >= size, 20000);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);

        const QStringList lines = FileLogLines(log);
        // The start lines, the file's lines, the exit line: nothing else.
        QVERIFY2(lines.size() == size + 1, qPrintable(lines.join(u'|')));
        QVERIFY(test::IsTimedLine(lines[2], QStringLiteral(" Вход в программу")));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString& line = lines[3 + i];
            if (expected[i].startsWith(u'~'))
                QVERIFY2(test::IsTimedLine(line, expected[i].mid(1)), qPrintable(line));
            else
                QCOMPARE(line, expected[i]);
        }
        QVERIFY(test::IsTimedLine(lines.last(), QStringLiteral(">>ВЫХОД")));
    }
#endif

    // The icon is drawn, not only named: the window shows its own picture.
    void windowIconIsDrawn() {
        FormFixture f;
        QVERIFY(!f.form->windowIcon().pixmap(32, 32).isNull());
        QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
    }

    // Without a display (none is given to the child), --help and --version still answer; a
    // window that opened instead would keep the program running past the wait.
    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("text");
        QTest::newRow("--help") << QStringLiteral("--help")
                                << QStringLiteral("Использование: zumir-setup [ФАЙЛ.zmr]");
        QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("показать эту справку");
        QTest::newRow("--version")
            << QStringLiteral("--version") << QStringLiteral("zumir-setup 1.3\n");
        QTest::newRow("-v") << QStringLiteral("-v") << QStringLiteral("zumir-setup 1.3\n");
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QString, argument);
        QFETCH(QString, text);
        test::ScopedWorkDir dir;
        const Run run = RunProgram({argument}, QStringLiteral("xcb"));
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(text), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }

    // No display: a message in Russian and a failed exit, whether the display is chosen by the
    // environment or by the toolkit's own -platform option.
    void noDisplayFailsWithAMessage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::newRow("environment") << QStringList{} << QStringLiteral("xcb");
        QTest::newRow("with a file") << QStringList{"pult.zmr"} << QStringLiteral("xcb");
        QTest::newRow("-platform")
            << QStringList{"-platform", "xcb"} << QStringLiteral("offscreen");
    }
    void noDisplayFailsWithAMessage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        if (QSysInfo::kernelType() == QStringLiteral("winnt"))
            QSKIP("a Windows session always has its display");
        test::ScopedWorkDir dir;
        const Run run = RunProgram(arguments, platform);
        QVERIFY(!run.crashed);
        QVERIFY(run.exitCode != 0 && run.exitCode != -1);
        QVERIFY2(run.err.contains(QStringLiteral("zumir-setup: не удалось открыть дисплей")),
                 qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // A command line that the program cannot take ends it before any window, with exit code 2.
    void badArgumentsEndBeforeTheWindow() {
        test::ScopedWorkDir dir;
        const Run run = RunProgram({QStringLiteral("a.zmr"), QStringLiteral("b.zmr")},
                                   QStringLiteral("offscreen"));
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, kUsageExitCode);
        QVERIFY2(run.err.contains(QStringLiteral("можно указать только один файл настроек")),
                 qPrintable(run.err));
    }
};

QTEST_MAIN(TestProgramEntry)
#include "test_program_entry.moc"
