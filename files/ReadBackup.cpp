#include "files/ReadBackup.h"

#include "files/SettingsFile.h"
#include "platform/FileAccess.h"
#include "platform/NewName.h"
#include "platform/SafeReplace.h"
#include "platform/WriteAll.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

namespace zumir {
namespace {

// Writes the image whole into the open file, syncs and closes it: 0 or the errno value.
int WriteWhole(UniqueFd& fd, const ImageBytes& image) {
    int error = WriteAll(fd.Get(), QByteArrayView(image.data(), kImageSize));
    if (error == 0)
        error = SyncFile(fd.Get());
    if (const int closed = CloseFile(fd); closed != 0 && error == 0)
        error = closed;
    return error;
}

// The file system cannot give a file a name without the risk of replacing another: neither a
// rename that refuses a taken name nor a second name (FAT, some network and FUSE file systems).
bool CannotRenameSafely(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EINVAL ||
           error == ENOSYS;
}

// Where no safe rename can be had: the new file made under its own name and written there, as
// backups were kept before, removed again when it cannot be written whole.
Outcome<QString> WriteInPlace(const QString& folder, const ImageBytes& image, int portNumber,
                              const QDateTime& at, const QString& word) {
    Outcome<NewFile> created = CreateNewFile([&](int copy) {
        return QDir(folder).filePath(BackupFileName(at, portNumber, copy, word));
    });
    if (!created)
        return created.Fault();
    NewFile& file = created.Value();
    if (const int error = WriteWhole(file.fd, image); error != 0) {
        RemoveFile(file.path);
        return Failure{error, file.path};
    }
    SyncFolder(folder);
    return file.path;
}

} // namespace

QString BackupFileName(const QDateTime& at, int portNumber, int copy, const QString& word) {
    QString name = at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                   QStringLiteral("_COM%1").arg(portNumber) + word;
    if (copy > 1)
        name += QStringLiteral("-%1").arg(copy);
    return name + QStringLiteral(".zmr");
}

Outcome<QString> WriteReadBackup(const QString& folder, const ImageBytes& image, int portNumber,
                                 const QDateTime& at, const QString& word) {
    if (const int error = MakeFolders(folder); error != 0)
        return Failure{error, folder};
    // What a backup or a save killed in this folder left is no one's any more.
    RemoveStaleSaveTemporaries(folder);

    // Written whole under a hidden temporary name (the one a safe replace of the first name
    // would take, so that the next start removes it when this process is killed meanwhile), and
    // only then given the first free name: a backup exists whole or not at all.
    const std::string first = BackupFileName(at, portNumber, 1, word).toStdString();
    const long pid = static_cast<long>(QCoreApplication::applicationPid());
    Outcome<NewFile> created = CreateNewFile([&](int attempt) {
        return QDir(folder).filePath(
            QString::fromStdString(TemporaryName(first, pid, attempt - 1, 255)));
    });
    // A failure is told of the backup's own name: the hidden one means nothing to the operator.
    const QString shownName = QDir(folder).filePath(QString::fromStdString(first));
    if (!created)
        return Failure{created.Fault().error, shownName};
    NewFile& temporary = created.Value();
    if (const int error = WriteWhole(temporary.fd, image); error != 0) {
        RemoveFile(temporary.path);
        return Failure{error, shownName};
    }

    QString name;
    for (int copy = 1; copy <= kMostNewFileNames; ++copy) {
        name = QDir(folder).filePath(BackupFileName(at, portNumber, copy, word));
        // A name that is there (a folder, a link to elsewhere) is passed over; a dangling link
        // is refused by the rename itself.
        FileStatus status;
        if (StatusOfPath(name, status) != ENOENT)
            continue;
        const int error = RenameToNewName(temporary.path, name);
        if (error == 0) {
            // The new name must last a power loss too.
            SyncFolder(folder);
            return name;
        }
        if (error == EEXIST)
            continue;
        RemoveFile(temporary.path);
        if (CannotRenameSafely(error))
            return WriteInPlace(folder, image, portNumber, at, word);
        return Failure{error, name};
    }
    RemoveFile(temporary.path);
    return Failure{EEXIST, name};
}

} // namespace zumir
