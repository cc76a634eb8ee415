/*
 * Builds backup names from a time, a port and a sequence number, and reserves the first free one
 * by creating an empty file. ClaimBackupPath counts up from 1, so a second claim in one second on
 * port 3 ends in "_COM3-2.zmr".
 */
#include "files/BackupName.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zumir {

QString BackupFileName(int port, const QDateTime& when, int sequence) {
    const QString stem =
        when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral("_COM%1").arg(port);
    return sequence <= 1 ? stem + QStringLiteral(".zmr")
                         : stem + QStringLiteral("-%1.zmr").arg(sequence);
}

QString ClaimBackupPath(const QString& folder, int port, const QDateTime& when) {
    // Bounded only so that a folder that fails every create in some odd way cannot loop for ever.
    constexpr int kMaxSequence = 100000;
    for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
        QString path = QDir(folder).filePath(BackupFileName(port, when, sequence));
        // O_EXCL makes the test for the name and its creation one step, so two claims cannot get
        // the same path.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

} // namespace zumir
