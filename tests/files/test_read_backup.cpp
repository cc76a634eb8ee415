// The backups of console reads, without the window.
#include "files/ReadBackup.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace zumir;
using zumir::test::AsBytes;
using zumir::test::Pattern;
using zumir::test::ReadFile;
using zumir::test::ScopedWorkDir;

namespace {

// Month, day, hour, minute and second are all single digits, so the expected names also prove the
// zero padding: 9:05:02 has to come out as 09-05-02.
const QDateTime kAt(QDate(2024, 3, 7), QTime(9, 5, 2));

} // namespace

class ReadBackupTest : public QObject {
    Q_OBJECT

private slots:
    void names_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("copy");
        QTest::addColumn<QString>("name");
        // Copy 1 carries no suffix; numbering shows from copy 2 on, as "-2".
        QTest::newRow("first") << 3 << 1 << "2024-03-07_09-05-02_COM3.zmr";
        QTest::newRow("second of the second") << 3 << 2 << "2024-03-07_09-05-02_COM3-2.zmr";
        QTest::newRow("tenth") << 30 << 10 << "2024-03-07_09-05-02_COM30-10.zmr";
    }
    void names() {
        QFETCH(int, port);
        QFETCH(int, copy);
        QFETCH(QString, name);
        QCOMPARE(BackupFileName(kAt, port, copy), name);
    }

    // Reads in the same second each get a file of their own, byte for byte; the folder is made
    // when first needed and nothing that is there is ever replaced.
    void readsOfOneSecond() {
        ScopedWorkDir dir;
        const QString folder = dir.File(QStringLiteral("backups"));
        QStringList written;
        for (std::uint8_t read = 1; read <= 3; ++read) {
            const Outcome<QString> kept = WriteReadBackup(folder, Pattern(read), 4, kAt);
            QVERIFY(kept);
            written << QFileInfo(kept.Value()).fileName();
            QCOMPARE(ReadFile(kept.Value()), AsBytes(Pattern(read)));
        }
        QCOMPARE(written,
                 QStringList({"2024-03-07_09-05-02_COM4.zmr", "2024-03-07_09-05-02_COM4-2.zmr",
                              "2024-03-07_09-05-02_COM4-3.zmr"}));
        // The temporaries they were written under are gone: the backups alone are there.
        QStringList sorted = written;
        sorted.sort();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                        QDir::Name),
                 sorted);
        QCOMPARE(ReadFile(QDir(folder).filePath(written[0])), AsBytes(Pattern(1)));
        // Another port or second has names of its own.
        QCOMPARE(QFileInfo(WriteReadBackup(folder, Pattern(9), 5, kAt).Value()).fileName(),
                 QStringLiteral("2024-03-07_09-05-02_COM5.zmr"));
        QCOMPARE(
            QFileInfo(WriteReadBackup(folder, Pattern(9), 4, kAt.addSecs(1)).Value()).fileName(),
            QStringLiteral("2024-03-07_09-05-03_COM4.zmr"));
    }

    // A name taken by anything (a link to elsewhere included) is passed over, never written
    // through.
    void takenNamesArePassedOver() {
        ScopedWorkDir dir;
        const QString folder = dir.File(QStringLiteral("backups"));
        QVERIFY(QDir().mkdir(folder));
        const QString target = dir.File(QStringLiteral("elsewhere.zmr"));
        QVERIFY(QFile::link(target, QDir(folder).filePath(BackupFileName(kAt, 1))));
        QVERIFY(QDir().mkdir(QDir(folder).filePath(BackupFileName(kAt, 1, 2))));
        const Outcome<QString> kept = WriteReadBackup(folder, Pattern(7), 1, kAt);
        QVERIFY(kept);
        QCOMPARE(QFileInfo(kept.Value()).fileName(), BackupFileName(kAt, 1, 3));
        QVERIFY(!QFile::exists(target));
    }

    // A write that falls short (a full disk) leaves neither a backup nor its temporary, and
    // takes no name: the next backup gets the first one.
    void shortWriteLeavesNothing() {
        if (!test::ScopedFileSizeLimit::Supported())
            QSKIP("no file size limit on this system");
        ScopedWorkDir dir;
        const QString folder = dir.File(QStringLiteral("backups"));
        Outcome<QString> kept = Failure{EIO, QString()};
        {
            test::ScopedFileSizeLimit limit(kImageSize - 1);
            kept = WriteReadBackup(folder, Pattern(3), 2, kAt);
        }
        QVERIFY(!kept);
        QCOMPARE(kept.Error(), EFBIG);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        const Outcome<QString> next = WriteReadBackup(folder, Pattern(4), 2, kAt);
        QVERIFY(next);
        QCOMPARE(QFileInfo(next.Value()).fileName(), BackupFileName(kAt, 2));
        QCOMPARE(ReadFile(next.Value()), AsBytes(Pattern(4)));
    }

    // What a killed backup leaves (its hidden temporary) is removed by the next backup into the
    // folder; a temporary of a process that runs, and every other file, stay.
    void killedBackupsLeaveNothingForLong() {
        ScopedWorkDir dir;
        const QString folder = dir.File(QStringLiteral("backups"));
        QVERIFY(QDir().mkdir(folder));
        const QString dead = QString::number(test::DeadPid());
        const QString living = QString::number(QCoreApplication::applicationPid());
        const QStringList stale = {
            QStringLiteral(".2024-03-07_09-05-01_COM3.zmr.%1-0").arg(dead),
            QStringLiteral(".pult.CSV.%1-2").arg(dead),
        };
        const QStringList kept = {
            QStringLiteral(".2024-03-07_09-05-01_COM4.zmr.%1-0").arg(living),
            QStringLiteral(".log.txt.%1-0").arg(dead),
            QStringLiteral("pult.zmr.%1-0").arg(dead),
            QStringLiteral(".pult.zmr.%1").arg(dead),
            QStringLiteral(".pult.zmr"),
        };
        for (const QString& name : stale + kept)
            test::WriteFile(QDir(folder).filePath(name), QByteArray(10, 'x'));
        const Outcome<QString> backup = WriteReadBackup(folder, Pattern(5), 1, kAt);
        QVERIFY(backup);
        for (const QString& name : stale)
            QVERIFY2(!QFile::exists(QDir(folder).filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(QDir(folder).filePath(name)), qPrintable(name));
    }

    // Where no file can be made, the outcome says so and nothing is left behind.
    void folderThatRefuses_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("a file named backups") << "file";
    }
    void folderThatRefuses() {
        QFETCH(QString, obstacle);
        ScopedWorkDir dir;
        const QString folder = dir.File(QStringLiteral("backups"));
        if (obstacle == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            if (!test::ScopedFilePermissions::Supported())
                QSKIP("this system cannot make a folder refuse its owner here");
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        }
        Outcome<QString> kept = Failure{EIO, QString()};
        {
            test::ScopedFilePermissions permissions;
            QVERIFY(obstacle == "file" || permissions.Active());
            kept = WriteReadBackup(folder, Pattern(1), 2, kAt);
        }
        QVERIFY(!kept);
        QVERIFY(kept.Error() != EIO);
        QVERIFY(!kept.Fault().path.isEmpty());
        if (obstacle != "file")
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(ReadBackupTest)
#include "test_read_backup.moc"
