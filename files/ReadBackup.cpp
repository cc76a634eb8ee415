#include "files/ReadBackup.h"

#include "platform/WriteAll.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumir {
namespace {

// More reads than a console answers in one second; past it the folder is taken to be unusable.
constexpr int kMostCopies = 1000;

// The new name must last a power loss too.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString BackupFileName(const QDateTime& at, int portNumber, int copy) {
    QString name = at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                   QStringLiteral("_COM%1").arg(portNumber);
    if (copy > 1)
        name += QStringLiteral("-%1").arg(copy);
    return name + QStringLiteral(".zmr");
}

BackupOutcome WriteReadBackup(const QString& folder, const ImageBytes& image, int portNumber,
                              const QDateTime& at) {
    const QByteArray folderBytes = QFile::encodeName(folder);
    if (::mkdir(folderBytes.constData(), 0777) != 0 && errno != EEXIST)
        return {QString(), errno};
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const QString path = QDir(folder).filePath(BackupFileName(at, portNumber, copy));
        const QByteArray pathBytes = QFile::encodeName(path);
        // O_EXCL: a name that exists, even as a dangling link, is never written through.
        const int fd = ::open(pathBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {QString(), errno};
        int error = WriteAll(fd, QByteArrayView(image.data(), kImageSize));
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            ::unlink(pathBytes.constData());
            return {QString(), error};
        }
        SyncFolder(folderBytes);
        return {path, 0};
    }
    return {QString(), EEXIST};
}

} // namespace zumir
