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

UniqueFd OpenFileToRead(const QString& path, FileReadReport& report) {
    report = {};
    if (HoldsWildcard(path)) {
        report.error = EINVAL;
        return {};
    }
    // Non-blocking only so that a named pipe cannot hang the open; it is refused below.
    UniqueFd file = OpenWithoutSharing(path, O_RDONLY | kOpenNoWait);
    if (!file.IsOpen()) {
        report.error = errno;
        return {};
    }
    FileStatus info;
    if (const int failed = StatusOfFile(file.Get(), info); failed != 0) {
        report.error = failed;
        return {};
    }
    // A folder or a device is no file that can be opened for loading.
    if (info.directory) {
        report.error = EISDIR;
        return {};
    }
    if (!info.regular) {
        report.notAFile = true;
        return {};
    }
    report.size = info.size;
    return file;
}

bool ReadSettingsFile(const QString& path, ImageBytes& image, UniqueFd* keepOpen,
                      FileReadReport* report) {
    FileReadReport found;
    UniqueFd file = OpenFileToRead(path, found);
    if (report)
        *report = found;
    if (!file.IsOpen())
        return false;

    // Up to 7000 bytes from the start of the file; a read error keeps what arrived before it.
    qint64 done = 0;
    ReadAt(file.Get(), 0, reinterpret_cast<char*>(image.data()), qint64(image.size()), done);
    if (keepOpen)
        *keepOpen = std::move(file);
    return true;
}

bool WriteSettingsFile(const QString& path, const ImageBytes& image, int* error) {
    int failure = EINVAL;
    if (!HoldsWildcard(path)) {
        const QByteArrayView bytes(reinterpret_cast<const char*>(image.data()),
                                   static_cast<qsizetype>(image.size()));
        failure = SafeReplace(path, [&](const ByteSink& sink) { sink(bytes); });
    }
    if (error)
        *error = failure;
    return failure == 0;
}

} // namespace zumir
