// zumir-console-sim run as the user runs it: against the ports folder of its XDG_CONFIG_HOME,
// ended by a signal. Ending it leaves the machine as it was before it started.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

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
        // before: "none" (no zumir folder at all), "empty" (an empty ports folder), "port"
        // (a ports folder that already links COM1).
        QTest::newRow("made, Ctrl+C") << QStringLiteral("none") << false << SIGINT << false;
        QTest::newRow("made, terminated") << QStringLiteral("none") << false << SIGTERM << false;
        QTest::newRow("made, terminal closed")
            << QStringLiteral("none") << false << SIGHUP << false;
        QTest::newRow("made, another port linked meanwhile")
            << QStringLiteral("none") << true << SIGINT << true;
        QTest::newRow("folder with another port")
            << QStringLiteral("port") << false << SIGINT << true;
        QTest::newRow("empty folder it did not make")
            << QStringLiteral("empty") << false << SIGTERM << true;
    }
    void endRemovesWhatItMade() {
        QFETCH(QString, before);
        QFETCH(bool, linkMeanwhile);
        QFETCH(int, signal);
        QFETCH(bool, folderStays);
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
        sim.start(QStringLiteral(ZUMIR_CONSOLE_SIM),
                  {QStringLiteral("--port"), QStringLiteral("3")});
        QVERIFY(sim.waitForStarted(5000));
        QByteArray out;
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
};

QTEST_GUILESS_MAIN(TestConsoleSim)
#include "test_console_sim.moc"
