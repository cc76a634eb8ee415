// The event log where only Linux can set the scene: links to the log, a file of another user, a
// pipe, file modes, a folder that takes no new file for another user, a run killed in the middle,
// two processes at once and the temporaries of ended processes. The portable cases are in
// test_event_log.
#include "log/EventLog.h"
#include "log/LogCodec.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "tests/log/EventLogTestText.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zumir;
using zumir::test::DeadPid;
using zumir::test::EncodeWithoutMark;
using zumir::test::kEntry;
using zumir::test::kExitWord;
using zumir::test::ReadFile;
using zumir::test::WorkDirEntries;
using zumir::test::WriteFile;

Q_DECLARE_METATYPE(zumir::LogEncoding)

namespace {

// A process that runs until it is killed.
pid_t LivingProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        for (;;)
            ::pause();
    return child;
}

} // namespace

class TestEventLogLinux : public QObject {
    Q_OBJECT

private slots:
    void init() {
        workDir_ = std::make_unique<test::ScopedWorkDir>();
        view_.Clear();
        log_ = std::make_unique<EventLog>(view_);
    }
    void cleanup() {
        log_.reset();
        workDir_.reset();
    }

    void saveThroughLinksReplacesTheTarget_data() {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QString>("writtenFile");
        QTest::newRow("relative link") << "elsewhere/real.txt"
                                       << "elsewhere/real.txt";
        QTest::newRow("absolute link") << "@/elsewhere/real.txt"
                                       << "elsewhere/real.txt";
        QTest::newRow("dangling link creates its target") << "elsewhere/new.txt"
                                                          << "elsewhere/new.txt";
    }
    void saveThroughLinksReplacesTheTarget() {
        QFETCH(QString, linkTarget);
        QFETCH(QString, writtenFile);
        QDir().mkdir(QStringLiteral("elsewhere"));
        WriteFile(QStringLiteral("elsewhere/real.txt"), QByteArray("earlier\r\n"));
        if (linkTarget.startsWith(u'@'))
            linkTarget = QDir::currentPath() + linkTarget.mid(1);
        QVERIFY(QFile::link(linkTarget, QStringLiteral("log.txt")));

        log_->OpenLog();
        log_->SaveLog();
        QVERIFY(QFileInfo(QStringLiteral("log.txt")).isSymLink());
        QCOMPARE(ReadFile(writtenFile), ToAnsi(view_.Text()));
        QCOMPARE(QDir(QStringLiteral("elsewhere")).entryList(QDir::Files | QDir::Hidden).size(),
                 writtenFile.endsWith(QStringLiteral("new.txt")) ? 2 : 1);
    }

    // An earlier file with LF breaks that is not this user's own regular file under the name (a
    // link to a shell's start-up file, a file of another user) keeps its bytes: nothing writes it
    // anew, and this run's lines go after them.
    void earlierFileNotOursKeepsItsBytes_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to another file") << true;
        QTest::newRow("a file of another user") << false;
    }
    void earlierFileNotOursKeepsItsBytes() {
        QFETCH(bool, link);
        const QByteArray earlier("export A=1\nexport B=2\n");
        const QString target = link ? QStringLiteral("profile") : QStringLiteral("log.txt");
        WriteFile(target, earlier);
        if (link) {
            QVERIFY(QFile::link(target, QStringLiteral("log.txt")));
        } else {
            if (::geteuid() != 0)
                QSKIP("giving the file to another user needs root");
            QVERIFY(::chown("log.txt", test::kNobody, test::kNobody) == 0);
        }
        log_->OpenLog();
        log_->LogEvent(kExitWord);
        log_->SaveLog();
        const QByteArray saved = ReadFile(target);
        QVERIFY2(saved.startsWith(earlier), saved.constData());
        const QStringList lines = test::SplitLogLines(FromAnsi(saved.mid(earlier.size())));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(lines[3].endsWith(kExitWord));
        QCOMPARE(QFileInfo(QStringLiteral("log.txt")).isSymLink(), link);
    }

    // A link to a pipe or a device is written into, never replaced by a file.
    void saveIntoAPipe() {
        QVERIFY(::mkfifo("pipe", 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("pipe"), QStringLiteral("log.txt")));
        const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        log_->OpenLog();
        QVERIFY(view_.Text().startsWith(QStringLiteral("------------\r\n")));
        log_->SaveLog();
        QByteArray got(4096, '\0');
        const ssize_t n = ::read(reader, got.data(), static_cast<std::size_t>(got.size()));
        ::close(reader);
        QCOMPARE(got.left(n < 0 ? 0 : n), ToAnsi(view_.Text()));
        struct stat info {};
        QVERIFY(::stat("pipe", &info) == 0 && S_ISFIFO(info.st_mode));
    }

    void saveKeepsTheFileMode() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        QVERIFY(::chmod("log.txt", 0640) == 0);
        log_->OpenLog();
        log_->SaveLog();
        struct stat info {};
        QVERIFY(::stat("log.txt", &info) == 0);
        QCOMPARE(info.st_mode & 07777, 0640u);
        QVERIFY(ReadFile(QStringLiteral("log.txt")).startsWith("earlier\r\n------------\r\n"));
    }

    // In a folder that takes no new file beside "log.txt" the lines are still appended to it.
    // An earlier file that would need writing anew (LF breaks) keeps its bytes as they are: they
    // are never written over in place. Run as another user in a child process.
    void appendInAFolderThatTakesNoNewFile_data() {
        QTest::addColumn<unsigned>("folderMode");
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("folder not writable") << 0755u << QByteArray("earlier\r\n");
        QTest::newRow("sticky folder, file of another user") << 01777u << QByteArray("earlier\r\n");
        QTest::newRow("folder not writable, LF breaks") << 0755u << QByteArray("one\ntwo\n");
        QTest::newRow("sticky folder, LF breaks") << 01777u << QByteArray("one\ntwo\n");
    }
    void appendInAFolderThatTakesNoNewFile() {
        QFETCH(unsigned, folderMode);
        QFETCH(QByteArray, earlier);
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        WriteFile(QStringLiteral("log.txt"), earlier);
        QVERIFY(::chmod("log.txt", 0666) == 0);
        QVERIFY(::chmod(".", folderMode) == 0);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int code = 3;
            if (::setuid(65534) == 0) {
                try {
                    log_->OpenLog();
                    log_->LogEvent(kExitWord);
                    log_->SaveLog();
                    code = 0;
                } catch (const Error&) {
                    code = 1;
                }
            }
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY2(saved.startsWith(earlier), saved.constData());
        const QString added = FromAnsi(saved.mid(earlier.size()));
        QVERIFY(added.endsWith(QStringLiteral("\r\n")));
        const QStringList lines = added.chopped(2).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(lines[2].endsWith(QStringLiteral(" Вход в программу")));
        QVERIFY(test::IsTimedLine(lines[3], kExitWord));
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("log.txt")});
    }

    // Every line is in the file as soon as it is logged: a run killed without its close keeps
    // them all, after the earlier lines, in the file's encoding.
    void killedRunKeepsItsLines_data() {
        QTest::addColumn<LogEncoding>("encoding");
        QTest::newRow("ansi") << LogEncoding::Ansi;
        QTest::newRow("utf-8 mark") << LogEncoding::Utf8;
        QTest::newRow("utf-16le mark") << LogEncoding::Utf16LE;
        QTest::newRow("utf-16be mark") << LogEncoding::Utf16BE;
    }
    void killedRunKeepsItsLines() {
        QFETCH(LogEncoding, encoding);
        const QString earlierText =
            QStringLiteral("12:00:00 Вход в программу\r\n12:00:05>>ВЫХОД\r\n");
        const QByteArray earlier = LogMark(encoding) + EncodeWithoutMark(earlierText, encoding);
        WriteFile(QStringLiteral("log.txt"), earlier);

        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // A child never returns into the test runner, whose threads it does not have.
            ::close(ready[0]);
            try {
                log_->OpenLog();
                for (int i = 1; i <= 5; ++i)
                    log_->LogEvent(QStringLiteral(" Строка %1").arg(i));
                log_->LogLine(QStringLiteral("Ошибка пакета"));
            } catch (...) {
                ::_exit(2);
            }
            const char done = 1;
            (void)::write(ready[1], &done, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        QCOMPARE(::read(ready[0], &done, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY(saved.startsWith(earlier));
        const DecodedLog decoded = DecodeLog(saved);
        QCOMPARE(decoded.encoding, encoding);
        const QStringList lines = test::SplitLogLines(decoded.text);
        QCOMPARE(lines.size(), 2 + 3 + 6);
        QCOMPARE(lines[2], QStringLiteral("------------"));
        QVERIFY(lines[4].endsWith(kEntry));
        for (int i = 1; i <= 5; ++i)
            QVERIFY2(test::IsTimedLine(lines[4 + i], QStringLiteral(" Строка %1").arg(i)),
                     qPrintable(lines[4 + i]));
        QCOMPARE(lines[10], QStringLiteral("Ошибка пакета"));
        QVERIFY(decoded.text.endsWith(QStringLiteral("\r\n")));
        QCOMPARE(saved.mid(earlier.size()),
                 EncodeWithoutMark(decoded.text.mid(earlierText.size()), encoding));
    }

    // Two processes logging at once interleave whole lines, none lost or torn.
    void twoProcessesAppendWholeLines() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        constexpr int kLines = 300;
        pid_t children[2];
        for (int p = 0; p < 2; ++p) {
            children[p] = ::fork();
            QVERIFY(children[p] >= 0);
            if (children[p] == 0) {
                // A child never returns into the test runner, whose threads it does not have.
                int status = 0;
                try {
                    log_->OpenLog();
                    for (int i = 0; i < kLines; ++i)
                        log_->LogLine(QStringLiteral("процесс %1 строка %2 ").arg(p).arg(i) +
                                      QString(40, QChar(u'ж')));
                    // A line that found the file held by the other is kept and written at the
                    // close, as the window's close does.
                    for (int attempt = 0; log_->HasUnwrittenLines() && attempt < 100; ++attempt) {
                        try {
                            log_->SaveLog();
                        } catch (const Error&) {
                            ::usleep(10000);
                        }
                    }
                    status = log_->HasUnwrittenLines() ? 1 : 0;
                } catch (...) {
                    status = 2;
                }
                ::_exit(status);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        const QStringList lines =
            test::SplitLogLines(FromAnsi(ReadFile(QStringLiteral("log.txt"))));
        QCOMPARE(lines.size(), 1 + 2 * (3 + kLines));
        int next[2] = {0, 0};
        for (const QString& line : lines.mid(1)) {
            if (!line.startsWith(QStringLiteral("процесс ")))
                continue;
            const int p = line.mid(8, 1).toInt();
            QCOMPARE(line, QStringLiteral("процесс %1 строка %2 ").arg(p).arg(next[p]) +
                               QString(40, QChar(u'ж')));
            ++next[p];
        }
        QCOMPARE(next[0], kLines);
        QCOMPARE(next[1], kLines);
    }

    // Temporary files that a save of a killed process left beside the log go at the start; those
    // of running processes and every other file stay.
    void staleTemporariesRemovedAtStart() {
        QDir().mkdir(QStringLiteral("elsewhere"));
        WriteFile(QStringLiteral("elsewhere/real.txt"), QByteArray("earlier\r\n"));
        QVERIFY(QFile::link(QStringLiteral("elsewhere/real.txt"), QStringLiteral("log.txt")));
        const long dead = DeadPid();
        const pid_t living = LivingProcess();
        const QStringList stale = {QStringLiteral("elsewhere/.real.txt.%1-0").arg(dead),
                                   QStringLiteral("elsewhere/.real.txt.%1-7").arg(dead)};
        const QStringList kept = {QStringLiteral("elsewhere/.real.txt.%1-0").arg(living),
                                  QStringLiteral("elsewhere/.real.txt.%1-0").arg(::getpid()),
                                  QStringLiteral("elsewhere/.real.txt.x-0"),
                                  QStringLiteral("elsewhere/.other.txt.%1-0").arg(dead),
                                  QStringLiteral("elsewhere/real.txt.%1-0").arg(dead),
                                  QStringLiteral(".log.txt.%1-0").arg(dead)};
        for (const QString& name : stale + kept)
            WriteFile(name, QByteArray(100, 'x'));
        log_->OpenLog();
        ::kill(living, SIGKILL);
        ::waitpid(living, nullptr, 0);
        for (const QString& name : stale)
            QVERIFY2(!QFile::exists(name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(name), qPrintable(name));
        QVERIFY(view_.Text().startsWith(QStringLiteral("earlier\r\n------------")));
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
    TextLogView view_;
    std::unique_ptr<EventLog> log_;
};

QTEST_GUILESS_MAIN(TestEventLogLinux)
#include "test_event_log_linux.moc"
