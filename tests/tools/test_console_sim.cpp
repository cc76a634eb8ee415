// zumir-console-sim run as the user runs it: against the ports folder of its XDG_CONFIG_HOME,
// ended by a signal. Ending it leaves the machine as it was before it started.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The simulator started with arguments in a settings folder of its own, printing on a channel the
// test reads; true once it has linked its port.
bool StartSim(QProcess& sim, const QString& config, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(ZUMIR_CONSOLE_SIM), arguments);
    if (!sim.waitForStarted(5000))
        return false;
    QByteArray out;
    while (!out.contains("ready") && sim.waitForReadyRead(10000))
        out += sim.readAllStandardOutput();
    return out.contains("ready");
}

// True when anything, a dangling link included, is at the path.
bool Present(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

class TestConsoleSim : public QObject {
    Q_OBJECT

private slots:
    void endRemovesWhatItMade_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("linkMeanwhile");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("folderStays");
        QTest::addColumn<bool>("outputClosed");
        // before: "none" (no zumir folder at all), "empty" (an empty ports folder), "port"
        // (a ports folder that already links COM1).
        QTest::newRow("made, Ctrl+C")
            << QStringLiteral("none") << false << SIGINT << false << false;
        QTest::newRow("made, terminated")
            << QStringLiteral("none") << false << SIGTERM << false << false;
        QTest::newRow("made, terminal closed")
            << QStringLiteral("none") << false << SIGHUP << false << false;
        QTest::newRow("made, another port linked meanwhile")
            << QStringLiteral("none") << true << SIGINT << true << false;
        QTest::newRow("folder with another port")
            << QStringLiteral("port") << false << SIGINT << true << false;
        QTest::newRow("empty folder it did not make")
            << QStringLiteral("empty") << false << SIGTERM << true << false;
        // Ctrl+C in a terminal ends "zumir-console-sim | tee" together: the simulator's last
        // line goes to a pipe nobody reads.
        QTest::newRow("made, Ctrl+C, output closed")
            << QStringLiteral("none") << false << SIGINT << false << true;
        QTest::newRow("folder with another port, terminated, output closed")
            << QStringLiteral("port") << false << SIGTERM << true << true;
    }
    void endRemovesWhatItMade() {
        QFETCH(QString, before);
        QFETCH(bool, linkMeanwhile);
        QFETCH(int, signal);
        QFETCH(bool, folderStays);
        QFETCH(bool, outputClosed);
        QTemporaryDir config;
        QTemporaryDir work;
        const QString zumir = config.filePath(QStringLiteral("zumir"));
        const QString ports = zumir + QStringLiteral("/ports");
        if (before != u"none")
            QVERIFY(QDir().mkpath(ports));
        if (before == u"port")
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports + QStringLiteral("/COM1")));

        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        sim.setProcessEnvironment(env);
        sim.setWorkingDirectory(work.path());
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its standard output a pipe of the test's own, whose reading end the test closes; a
        // broken pipe ends a program as it would in a shell (this process ignores it).
        int output[2] = {-1, -1};
        if (outputClosed) {
            QCOMPARE(::pipe2(output, O_CLOEXEC), 0);
            sim.setChildProcessModifier([&output] {
                ::dup2(output[1], STDOUT_FILENO);
                ::signal(SIGPIPE, SIG_DFL);
            });
        }
        sim.start(QStringLiteral(ZUMIR_CONSOLE_SIM),
                  {QStringLiteral("--port"), QStringLiteral("3")});
        QVERIFY(sim.waitForStarted(5000));
        QByteArray out;
        if (outputClosed) {
            ::close(output[1]);
            char buffer[256];
            pollfd ready{output[0], POLLIN, 0};
            while (!out.contains("ready") && ::poll(&ready, 1, 10000) == 1) {
                const ssize_t n = ::read(output[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                out.append(buffer, n);
            }
            ::close(output[0]);
        }
        while (!out.contains("ready") && sim.waitForReadyRead(10000))
            out += sim.readAllStandardOutput();
        QVERIFY2(out.contains("ready"), out.constData());
        QVERIFY(QFileInfo(ports + QStringLiteral("/COM3")).isSymLink());
        if (linkMeanwhile)
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports + QStringLiteral("/COM4")));

        QCOMPARE(::kill(static_cast<pid_t>(sim.processId()), signal), 0);
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);

        QVERIFY(!Present(ports + QStringLiteral("/COM3")));
        QCOMPARE(Present(ports), folderStays);
        // The zumir folder was made together with the ports folder and goes with it.
        QCOMPARE(Present(zumir), folderStays);
        QVERIFY(Present(config.path()));
        QCOMPARE(Present(ports + QStringLiteral("/COM1")), before == u"port");
        QCOMPARE(Present(ports + QStringLiteral("/COM4")), linkMeanwhile);
    }

    // --record adds to its file: a second run keeps what the first one received, and bytes the
    // file held before either.
    void recordAppends() {
        QTemporaryDir config;
        QTemporaryDir work;
        const QString record = work.filePath(QStringLiteral("line.rec"));
        {
            QFile file(record);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("before\n");
        }
        const QString link = config.filePath(QStringLiteral("zumir/ports/COM2"));
        for (const char byte : {'\x7e', '\x00'}) {
            QProcess sim;
            QVERIFY(StartSim(sim, config.path(),
                             {QStringLiteral("--port"), QStringLiteral("2"),
                              QStringLiteral("--record"), record}));
            const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, &byte, 1), 1);
            QByteArray out;
            while (!out.contains("stray byte") && sim.waitForReadyRead(10000))
                out += sim.readAllStandardOutput();
            ::close(fd);
            QVERIFY2(out.contains("stray byte"), out.constData());
            QCOMPARE(::kill(static_cast<pid_t>(sim.processId()), SIGTERM), 0);
            QVERIFY(sim.waitForFinished(5000));
            QCOMPARE(sim.exitCode(), 0);
        }
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("before\n\x7e", 8) + QByteArray(1, '\0'));
    }

    void versionIsPrinted() {
        QProcess sim;
        sim.start(QStringLiteral(ZUMIR_CONSOLE_SIM), {QStringLiteral("--version")});
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        const QByteArray out = sim.readAllStandardOutput();
        QVERIFY2(out.startsWith("zumir-console-sim "), out.constData());
        QVERIFY2(out.trimmed().size() > QByteArray("zumir-console-sim ").size(), out.constData());
    }

    // A value that is no whole number, or out of its option's range, ends the start with a
    // message naming the option and the value, before any port is linked.
    void badValueNamesItsOption_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::newRow("port 0") << QStringLiteral("port") << QStringLiteral("0");
        QTest::newRow("port 31") << QStringLiteral("port") << QStringLiteral("31");
        QTest::newRow("port text") << QStringLiteral("port") << QStringLiteral("COM3");
        QTest::newRow("short negative") << QStringLiteral("short") << QStringLiteral("-1");
        QTest::newRow("pieces empty") << QStringLiteral("pieces") << QString();
        QTest::newRow("pause fraction") << QStringLiteral("pause") << QStringLiteral("2.5");
        QTest::newRow("stray too big") << QStringLiteral("stray") << QStringLiteral("99999999999");
        QTest::newRow("extra text") << QStringLiteral("extra") << QStringLiteral("many");
        QTest::newRow("hangup-after negative")
            << QStringLiteral("hangup-after") << QStringLiteral("-7");
    }
    void badValueNamesItsOption() {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QTemporaryDir config;
        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        sim.setProcessEnvironment(env);
        const QStringList arguments{QStringLiteral("--") + option, value};
        sim.start(QStringLiteral(ZUMIR_CONSOLE_SIM), arguments);
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 2);
        const QString message = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(message.contains(QStringLiteral("--") + option + u':'), qPrintable(message));
        QVERIFY2(message.contains(u'\'' + value + u'\''), qPrintable(message));
        QVERIFY(sim.readAllStandardOutput().isEmpty());
        QVERIFY(!Present(config.filePath(QStringLiteral("zumir"))));
    }
};

QTEST_GUILESS_MAIN(TestConsoleSim)
#include "test_console_sim.moc"
