/*
 * Saves one console image as a new settings file, taking it through creation, writing, syncing and
 * closing, and removes the file if a step after its creation fails. The final path is returned by
 * WriteReadBackup because the copy number is settled during creation.
 */
#include "files/ReadBackup.h"

#include "platform/FileAccess.h"
#include "platform/WriteAll.h"

#include <QDir>

#include <cerrno>

namespace zumir {

QString BackupFileName(const QDateTime& at, int portNumber, int copy) {
    QString name = at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                   QStringLiteral("_COM%1").arg(portNumber);
    if (copy > 1)
        name += QStringLiteral("-%1").arg(copy);
    return name + QStringLiteral(".zmr");
}

BackupOutcome WriteReadBackup(const QString& folder, const ImageBytes& image, int portNumber,
                              const QDateTime& at) {
    // A folder left from an earlier backup is no failure.
    if (const int error = MakeFolder(folder); error != 0 && error != EEXIST)
        return {QString(), error};
    Outcome<NewFile> created = CreateNewFile(
        [&](int copy) { return QDir(folder).filePath(BackupFileName(at, portNumber, copy)); });
    if (!created)
        return {QString(), created.Error()};
    NewFile& file = created.Value();
    int error = WriteAll(file.fd.Get(), QByteArrayView(image.data(), kImageSize));
    if (error == 0)
        error = SyncFile(file.fd.Get());
    // Closed even after a failed write; its own error counts if nothing failed before, so the
    // first cause is reported.
    if (const int closed = CloseFile(file.fd); closed != 0 && error == 0)
        error = closed;
    if (error != 0) {
        RemoveFile(file.path);
        return {QString(), error};
    }
    // The new name must last a power loss too.
    SyncFolder(folder);
    return {file.path, 0};
}

} // namespace zumir
