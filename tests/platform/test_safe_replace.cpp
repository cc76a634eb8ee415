// The safe replace of a file's content, in the cases the log and settings file tests do not
// reach: content in many pieces, a producer that fails, the writers' lock during the bulk, a
// temporary name already taken, the longest file name and the temporaries that killed processes
// leave. The same on every system; test_safe_replace_linux holds what only Linux can make (pipes,
// link loops, owners and modes, another user).
#include "platform/FileAccess.h"
#include "platform/SafeReplace.h"
#include "platform/WriteAll.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <stdexcept>

using namespace zumir;
using zumir::test::DeadPid;
using zumir::test::ReadFile;
using zumir::test::WorkDirEntries;
using zumir::test::WriteFile;

namespace {

ContentProducer Content(const QByteArray& bytes) {
    return [bytes](const ByteSink& sink) { sink(bytes); };
}

// A valid name of the longest length, in UTF-8 of two-byte letters.
QString LongestName() {
    return QString(127, u'ж') + QStringLiteral("a");
}

long OwnPid() {
    return static_cast<long>(QCoreApplication::applicationPid());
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
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("a.txt")});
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
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("a.txt")});
    }

    // With a finishing part the target's lock is free while the bulk is written (another writer
    // appends meanwhile) and held while the rest is added and the new file takes the name. A
    // lock another program keeps beyond the patience refuses the replace, leaving no temporary.
    void bulkWrittenWithoutTheLock() {
        if (!test::CanReplaceOpenFiles())
            QSKIP("this file system cannot replace a file that another writer has open");
        WriteFile(QStringLiteral("a.txt"), QByteArray("old\n"));
        UniqueFd other = OpenFile(QStringLiteral("a.txt"), O_WRONLY | O_APPEND);
        QVERIFY(other.IsOpen());
        bool freeDuringBulk = false;
        bool heldWhileFinishing = false;
        const ContentProducer bulk = [&](const ByteSink& sink) {
            freeDuringBulk = TryLockFile(other.Get()) == 0;
            if (freeDuringBulk) {
                QVERIFY(WriteAll(other.Get(), QByteArray("appended\n")) == 0);
                UnlockFile(other.Get());
            }
            sink(QByteArray("OLD\n"));
        };
        SafeReplaceOptions options;
        options.finish = [&](const ByteSink& sink) {
            heldWhileFinishing = TryLockFile(other.Get()) == EWOULDBLOCK;
            sink(ReadFile(QStringLiteral("a.txt")).mid(4));
        };
        options.lockPatience = std::chrono::milliseconds(200);
        QCOMPARE(SafeReplace(QStringLiteral("a.txt"), bulk, options), 0);
        QVERIFY(freeDuringBulk);
        QVERIFY(heldWhileFinishing);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("OLD\nappended\n"));

        UniqueFd holder = OpenFile(QStringLiteral("a.txt"), O_RDONLY);
        QCOMPARE(TryLockFile(holder.Get()), 0);
        bool finished = false;
        options.finish = [&](const ByteSink&) { finished = true; };
        QCOMPARE(SafeReplace(QStringLiteral("a.txt"), Content("new\n"), options), EWOULDBLOCK);
        QVERIFY(!finished);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("OLD\nappended\n"));
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("a.txt")});
    }

    // A file of the temporary's name (left by a crash of an earlier run with the same process
    // number) is neither written through nor removed: the next name is taken.
    void temporaryNameTaken() {
        WriteFile(QStringLiteral("a.txt"), "earlier");
        const QString taken = QStringLiteral(".a.txt.%1-0").arg(OwnPid());
        WriteFile(taken, "someone else's");
        QCOMPARE(SafeReplace(QStringLiteral("a.txt"), Content("new")), 0);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("new"));
        QCOMPARE(ReadFile(taken), QByteArray("someone else's"));
        QCOMPARE(WorkDirEntries(), QStringList({taken, QStringLiteral("a.txt")}));
    }

    // The temporary's name fits the folder's longest name: shortened, with "~", and cut only
    // between characters.
    void temporaryNameFits_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("short") << QByteArray("log.txt") << QByteArray(".log.txt.4321-7");
        QTest::newRow("fits exactly")
            << QByteArray(255 - 8, 'a') << "." + QByteArray(255 - 8, 'a') + ".4321-7";
        QTest::newRow("one too long")
            << QByteArray(255 - 7, 'a') << "." + QByteArray(255 - 9, 'a') + "~.4321-7";
        QTest::newRow("longest, two-byte letters")
            << LongestName().toUtf8() << "." + QString(123, u'ж').toUtf8() + "~.4321-7";
    }
    void temporaryNameFits() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, expected);
        const std::string name = TemporaryName(target.toStdString(), 4321, 7, 255);
        QCOMPARE(QByteArray::fromStdString(name), expected);
        QVERIFY(name.size() <= 255);
        QVERIFY(QByteArrayView(name).isValidUtf8());
    }

    // The longest name a folder takes on either system: 255 bytes of UTF-8 (Linux), 255 UTF-16
    // units (Windows); its temporary is shortened to fit both.
    void longestNameSaves_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("two-byte letters") << LongestName();
        QTest::newRow("Latin letters") << QString(255, u'a');
    }
    void longestNameSaves() {
        QFETCH(QString, name);
        QCOMPARE(name.toUtf8().size(), 255);
        WriteFile(name, "earlier");
        QCOMPARE(SafeReplace(name, Content("new")), 0);
        QCOMPARE(ReadFile(name), QByteArray("new"));
        QCOMPARE(WorkDirEntries(), QStringList{name});
    }

    // The temporaries of processes that have ended go, shortened names included; those of running
    // processes and of other files stay.
    void staleTemporariesRemoved() {
        const std::string longest = LongestName().toUtf8().toStdString();
        WriteFile(LongestName(), "earlier");
        const long dead = DeadPid();
        QVERIFY(dead > 0);
        const long self = OwnPid();
        const auto name = [](const std::string& target, long pid, int attempt) {
            return QString::fromStdString(TemporaryName(target, pid, attempt, 255));
        };
        const QStringList stale = {name(longest, dead, 0), name(longest, dead, 12)};
        const QStringList kept = {name(longest, self, 0), name("other-" + longest, dead, 0),
                                  name("a.txt", dead, 0), QStringLiteral(".жx~.%1-0").arg(dead)};
        for (const QString& file : stale + kept)
            WriteFile(file, "half");
        RemoveStaleTemporaries(LongestName());
        for (const QString& file : stale)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        for (const QString& file : kept)
            QVERIFY2(QFile::exists(file), qPrintable(file));
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
};

QTEST_GUILESS_MAIN(TestSafeReplace)
#include "test_safe_replace.moc"
