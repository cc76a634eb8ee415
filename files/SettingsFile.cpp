#include "files/SettingsFile.h"

#include "platform/AnsiCodePage.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    UniqueFd file = OpenWithoutSharing(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsOpen()) {
        report.error = errno;
        return {};
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        report.error = errno;
        return {};
    }
    // A folder or a device is no file that can be opened for loading.
    if (S_ISDIR(info.st_mode)) {
        report.error = EISDIR;
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        report.notAFile = true;
        return {};
    }
    report.size = static_cast<qint64>(info.st_size);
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
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t n =
            ::pread(file.Get(), image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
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
