// The safe replace where only Linux can set the scene: a pipe behind a link, a folder that takes
// no new file for another user, a file of another user with its mode, a link loop and the
// temporaries found through a link. The portable cases are in test_safe_replace.
#include "platform/SafeReplace.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zumir;
using zumir::test::DeadPid;
using zumir::test::ReadFile;
using zumir::test::WorkDirEntries;
using zumir::test::WriteFile;

namespace {

ContentProducer Content(const QByteArray& bytes) {
    return [bytes](const ByteSink& sink) { sink(bytes); };
}

} // namespace

class TestSafeReplaceLinux : public QObject {
    Q_OBJECT

private slots:
    void init() { workDir_ = std::make_unique<test::ScopedWorkDir>(); }
    void cleanup() { workDir_.reset(); }

    // A pipe behind a link is written into when asked for, and otherwise refused before it is
    // opened; either way it stays a pipe.
    void pipeTarget_data() {
        QTest::addColumn<bool>("writeInto");
        QTest::newRow("written into") << true;
        QTest::newRow("refused") << false;
    }
    void pipeTarget() {
        QFETCH(bool, writeInto);
        QCOMPARE(::mkfifo("pipe", 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("pipe"), QStringLiteral("a.txt")));
        const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        const int error = SafeReplace(QStringLiteral("a.txt"), Content("content"),
                                      {.writeIntoNonRegular = writeInto});
        QByteArray got(64, '\0');
        const ssize_t n = ::read(reader, got.data(), static_cast<size_t>(got.size()));
        ::close(reader);
        QCOMPARE(error, writeInto ? 0 : EINVAL);
        QCOMPARE(got.left(n < 0 ? 0 : n), writeInto ? QByteArray("content") : QByteArray());
        struct stat info {};
        QVERIFY(::stat("pipe", &info) == 0 && S_ISFIFO(info.st_mode));
        QCOMPARE(WorkDirEntries(), QStringList({QStringLiteral("a.txt"), QStringLiteral("pipe")}));
    }

    // Without the in-place option a folder that takes no new file refuses the replace, and the
    // file stays as it was. Run as another user in a child process.
    void folderThatTakesNoNewFileRefuses_data() {
        QTest::addColumn<unsigned>("folderMode");
        QTest::addColumn<int>("expected");
        QTest::newRow("folder not writable") << 0755u << EACCES;
        QTest::newRow("sticky folder, file of another user") << 01777u << EPERM;
    }
    void folderThatTakesNoNewFileRefuses() {
        QFETCH(unsigned, folderMode);
        QFETCH(int, expected);
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        WriteFile(QStringLiteral("a.txt"), "earlier");
        QVERIFY(::chmod("a.txt", 0666) == 0);
        QVERIFY(::chmod(".", folderMode) == 0);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int code = 255;
            if (::setuid(65534) == 0)
                code = SafeReplace(QStringLiteral("a.txt"), Content("new"));
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), expected);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("earlier"));
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("a.txt")});
    }

    void ownerAndModeKept() {
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        WriteFile(QStringLiteral("a.txt"), "earlier");
        QVERIFY(::chown("a.txt", 65534, 65534) == 0);
        QVERIFY(::chmod("a.txt", 0604) == 0);
        QCOMPARE(SafeReplace(QStringLiteral("a.txt"), Content("new")), 0);
        struct stat info {};
        QVERIFY(::stat("a.txt", &info) == 0);
        QCOMPARE(info.st_uid, 65534u);
        QCOMPARE(info.st_gid, 65534u);
        QCOMPARE(info.st_mode & 07777, 0604u);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("new"));
    }

    void linkLoopRefused() {
        QVERIFY(QFile::link(QStringLiteral("b.txt"), QStringLiteral("a.txt")));
        QVERIFY(QFile::link(QStringLiteral("a.txt"), QStringLiteral("b.txt")));
        QCOMPARE(SafeReplace(QStringLiteral("a.txt"), Content("new")), ELOOP);
        QCOMPARE(WorkDirEntries(), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }

    // The temporaries are looked for beside the file a link leads to.
    void staleTemporariesFoundThroughALink() {
        QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
        WriteFile(QStringLiteral("elsewhere/a.txt"), "earlier");
        QVERIFY(QFile::link(QStringLiteral("elsewhere/a.txt"), QStringLiteral("link")));
        const QString stale = QStringLiteral("elsewhere/") +
                              QString::fromStdString(TemporaryName("a.txt", DeadPid(), 0, 255));
        const QString kept = QString::fromStdString(TemporaryName("link", DeadPid(), 0, 255));
        WriteFile(stale, "half");
        WriteFile(kept, "half");
        RemoveStaleTemporaries(QStringLiteral("link"));
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(kept));
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
};

QTEST_GUILESS_MAIN(TestSafeReplaceLinux)
#include "test_safe_replace_linux.moc"
