#include "files/SettingsFile.h"

#include "platform/AnsiCodePage.h"
#include "platform/FileAccess.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace zumir {
bool HoldsWildcard(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.contains(u'*') || name.contains(u'?');
}

QString SettingsDialogFolder() {
    return FromAnsi(ToAnsi(QDir::currentPath()));
}

Outcome<FileToRead> OpenFileToRead(const QString& path) {
    if (HoldsWildcard(path))
        return Failure{EINVAL, path};
    // Non-blocking only so that a named pipe cannot hang the open; it is refused below.
    UniqueFd file = OpenWithoutSharing(path, O_RDONLY | kOpenNoWait);
    if (!file.IsOpen())
        return Failure{errno, path};
    FileStatus info;
    if (const int failed = StatusOfFile(file.Get(), info); failed != 0)
        return Failure{failed, path};
    // A folder or a device is no file that can be opened for loading.
    if (info.directory)
        return Failure{EISDIR, path};
    if (!info.regular)
        return Failure{kNotAFile, path};
    return FileToRead{std::move(file), info.size};
}

Outcome<qint64> ReadSettingsFile(const QString& path, ImageBytes& image, UniqueFd* keepOpen) {
    Outcome<FileToRead> file = OpenFileToRead(path);
    if (!file)
        return file.Fault();

    // Up to 7000 bytes from the start of the file; a read error keeps what arrived before it.
    qint64 done = 0;
    ReadAt(file->fd.Get(), 0, reinterpret_cast<char*>(image.data()), qint64(image.size()), done);
    if (keepOpen)
        *keepOpen = std::move(file->fd);
    return file->size;
}

void RemoveStaleSaveTemporaries(const QString& folder) {
    const QDir dir(folder);
    const QStringList hidden =
        dir.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    QStringList targets;
    for (const QString& name : hidden) {
        // "." + the target's name + "." + pid + "-" + attempt: the target is what SafeReplace
        // checks its temporaries against.
        const qsizetype dash = name.lastIndexOf(u'-');
        const qsizetype dot = dash > 0 ? name.lastIndexOf(u'.', dash) : -1;
        if (dot <= 1)
            continue;
        const QString target = name.mid(1, dot - 1);
        const bool ours = target.endsWith(QStringLiteral(".zmr"), Qt::CaseInsensitive) ||
                          target.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
        if (ours && !targets.contains(target))
            targets << target;
    }
    for (const QString& target : targets)
        RemoveStaleTemporaries(dir.filePath(target));
}

Outcome<> WriteSettingsFile(const QString& path, const ImageBytes& image) {
    if (HoldsWildcard(path))
        return Failure{EINVAL, path};
    // What a killed save of the same name left beside it goes first.
    RemoveStaleTemporaries(path);
    const QByteArrayView bytes(reinterpret_cast<const char*>(image.data()),
                               static_cast<qsizetype>(image.size()));
    if (const int failed = SafeReplace(path, [&](const ByteSink& sink) { sink(bytes); }))
        return Failure{failed, path};
    return {};
}

} // namespace zumir
