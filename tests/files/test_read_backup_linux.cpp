// Backups written while the process is killed again and again: each backup there is whole, none
// is empty or cut short, and what the killed ones left is gone after the next start's sweep.
#include "files/ReadBackup.h"
#include "files/SettingsFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zumir;
using zumir::test::AsBytes;
using zumir::test::Pattern;
using zumir::test::ReadFile;
using zumir::test::ScopedWorkDir;

class ReadBackupLinuxTest : public QObject {
    Q_OBJECT

private slots:
    void killsDuringBackupsLeaveNoTornFile() {
        constexpr int kKills = 50;
        ScopedWorkDir dir;
        const QString folder = dir.File(QStringLiteral("backups"));
        const ImageBytes image = Pattern(0x5A);
        const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 2));
        QRandomGenerator random(27);
        int signalled = 0;
        int caught = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            int ready[2];
            QCOMPARE(::pipe(ready), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // A child never returns into the test runner: it writes backups until killed.
                ::close(ready[0]);
                const char go = 1;
                (void)::write(ready[1], &go, 1);
                for (;;)
                    (void)WriteReadBackup(folder, image, 3, at);
            }
            ::close(ready[1]);
            char go = 0;
            QCOMPARE(::read(ready[0], &go, 1), ssize_t(1));
            ::close(ready[0]);
            // Anywhere in a backup: before its file, while it is written or synced, at the rename.
            QThread::usleep(static_cast<unsigned long>(random.bounded(200, 6000)));
            QCOMPARE(::kill(child, SIGKILL), 0);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                ++signalled;
            // A kill while a backup was written leaves its temporary, until the next backup's
            // sweep (the next child's first one) removes it.
            caught += static_cast<int>(
                QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).size());
        }
        QCOMPARE(signalled, kKills);

        const QStringList backups = QDir(folder).entryList({QStringLiteral("*.zmr")}, QDir::Files);
        const QStringList hidden =
            QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        int empty = 0;
        int torn = 0;
        for (const QString& name : backups) {
            const QByteArray bytes = ReadFile(QDir(folder).filePath(name));
            if (bytes.isEmpty())
                ++empty;
            else if (bytes != AsBytes(image))
                ++torn;
        }
        // What the next start finds: the killed backups' temporaries go, the backups stay.
        RemoveStaleSaveTemporaries(folder);
        const QStringList after =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        qInfo("%d kills during backups, %d of them while a backup's temporary was open: %lld "
              "backups whole, %d empty, %d torn; %lld temporaries left at the end, %lld after "
              "the next start's sweep",
              kKills, caught, static_cast<long long>(backups.size() - empty - torn), empty, torn,
              static_cast<long long>(hidden.size()),
              static_cast<long long>(after.size() - backups.size()));
        QVERIFY(!backups.isEmpty());
        QCOMPARE(empty, 0);
        QCOMPARE(torn, 0);
        QCOMPARE(after.size(), backups.size());
    }
};

QTEST_GUILESS_MAIN(ReadBackupLinuxTest)
#include "test_read_backup_linux.moc"
