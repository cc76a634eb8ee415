#include "files/ProgramSettings.h"

#include "files/ReadBackup.h"
#include "platform/FileAccess.h"
#include "platform/MachineSerial.h"
#include "platform/UserName.h"

#include <cerrno>

namespace zumir {
namespace {

const QString kArchiveRootKey = QStringLiteral("archive/root");
const QString kTechnicianKey = QStringLiteral("archive/technician");

QString Setting(const QString& key) {
    if (!ProgramSettingsUsable())
        return {};
    return ProgramSettings().value(key).toString().trimmed();
}

} // namespace

QString ProgramSettingsPath() {
    // QSettings' own default location is worked out once per process.
    return ConfigFolder() + QStringLiteral("/zumir-setup.conf");
}

bool ProgramSettingsUsable() {
    // QSettings opens whatever is there, and the open of a FIFO waits for a writer for ever.
    FileStatus status;
    const int error = StatusOfPath(ProgramSettingsPath(), status);
    return error == ENOENT || (error == 0 && status.regular);
}

QSettings ProgramSettings() {
    return QSettings(ProgramSettingsPath(), QSettings::IniFormat);
}

QString ArchiveRootSetting() {
    const QString root = Setting(kArchiveRootKey);
    return root.isEmpty() ? kBackupFolderName : root;
}

QString TechnicianName() {
    const QString name = Setting(kTechnicianKey);
    return name.isEmpty() ? SystemUserName() : name;
}

} // namespace zumir
