// The safe replace of a file's content, in the cases the log and settings file tests do not
// reach: content in many pieces, a producer that fails, targets that are no regular file, the
// options left off, the owner, link loops and a temporary name already taken.
#include "platform/SafeReplace.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zumir;

namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList Entries() {
    return QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                     QDir::System);
}

ContentProducer Content(const QByteArray& bytes) {
    return [bytes](const ByteSink& sink) { sink(bytes); };
}

} // namespace

class TestSafeReplace : public QObject {
    Q_OBJECT

private slots:
    void init() { workDir_ = std::make_unique<test::ScopedWorkDir>(); }
    void cleanup() { workDir_.reset(); }

    void piecesMakeTheWholeContent() {
        WriteFile(QStringLiteral("a.txt"), QByteArray(5 << 20, 'o'));
        QByteArray big(3 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7);
        const QList<QByteArray> pieces = {"", "first", big, "", "last"};
        const int error = SafeReplace(QStringLiteral("a.txt"), [&](const ByteSink& sink) {
            for (const QByteArray& piece : pieces)
                sink(piece);
        });
        QCOMPARE(error, 0);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("first") + big + "last");
        QCOMPARE(Entries(), QStringList{QStringLiteral("a.txt")});
    }

    // The exception passes; neither the old file nor the temporary is touched or left behind.
    void producerThatThrowsLeavesTheTarget() {
        WriteFile(QStringLiteral("a.txt"), "earlier");
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            (void)SafeReplace(QStringLiteral("a.txt"), [](const ByteSink& sink) {
                sink("half of it");
                throw std::runtime_error("out of memory");
            }));
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("earlier"));
        QCOMPARE(Entries(), QStringList{QStringLiteral("a.txt")});
    }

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
        QCOMPARE(Entries(), QStringList({QStringLiteral("a.txt"), QStringLiteral("pipe")}));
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
        QCOMPARE(Entries(), QStringList{QStringLiteral("a.txt")});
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
        QCOMPARE(Entries(), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }

    // A file of the temporary's name (left by a crash of an earlier run with the same process
    // number) is neither written through nor removed: the next name is taken.
    void temporaryNameTaken() {
        WriteFile(QStringLiteral("a.txt"), "earlier");
        const QString taken = QStringLiteral(".a.txt.%1-0").arg(::getpid());
        WriteFile(taken, "someone else's");
        QCOMPARE(SafeReplace(QStringLiteral("a.txt"), Content("new")), 0);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("new"));
        QCOMPARE(ReadFile(taken), QByteArray("someone else's"));
        QCOMPARE(Entries(), QStringList({taken, QStringLiteral("a.txt")}));
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
};

QTEST_GUILESS_MAIN(TestSafeReplace)
#include "test_safe_replace.moc"
