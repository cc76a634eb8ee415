#include "files/ReadBackup.h"

#include "platform/FileAccess.h"
#include "platform/WriteAll.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace zumir {
namespace {

// More reads than a console answers in one second; past it the folder is taken to be unusable.
constexpr int kMostCopies = 1000;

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
    if (const int error = MakeFolder(folder); error != 0 && error != EEXIST)
        return {QString(), error};
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const QString path = QDir(folder).filePath(BackupFileName(at, portNumber, copy));
        // O_EXCL: a name that exists, even as a dangling link, is never written through.
        UniqueFd fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL);
        if (!fd.IsOpen() && errno == EEXIST)
            continue;
        if (!fd.IsOpen())
            return {QString(), errno};
        int error = WriteAll(fd.Get(), QByteArrayView(image.data(), kImageSize));
        if (error == 0)
            error = SyncFile(fd.Get());
        if (const int closed = CloseFile(fd); closed != 0 && error == 0)
            error = closed;
        if (error != 0) {
            RemoveFile(path);
            return {QString(), error};
        }
        // The new name must last a power loss too.
        SyncFolder(folder);
        return {path, 0};
    }
    return {QString(), EEXIST};
}

} // namespace zumir
