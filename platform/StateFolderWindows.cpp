#include "platform/MachineSerial.h"
#include "platform/StateFolder.h"

#include <QDir>

#include <windows.h>

namespace zumir {
namespace {

// %LOCALAPPDATA%\zumir: the user's own, not roaming, folder for the program. Read through the
// wide environment, so that a Cyrillic user name comes through whole.
QString LocalProgramFolder() {
    wchar_t buffer[MAX_PATH * 2];
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH * 2);
    QString base;
    if (n > 0 && n < MAX_PATH * 2)
        base =
            QDir::fromNativeSeparators(QString::fromWCharArray(buffer, static_cast<qsizetype>(n)));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/AppData/Local");
    return base + QStringLiteral("/zumir");
}

} // namespace

QString ProgramStateFolder() {
    return LocalProgramFolder();
}

QString SystemTemporaryFolder() {
    // GetTempPathW: %TMP%, %TEMP%, else the Windows folder's own.
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH)
        return QDir::tempPath();
    return QDir::cleanPath(
        QDir::fromNativeSeparators(QString::fromWCharArray(buffer, static_cast<qsizetype>(n))));
}

QString ConfigFolder() {
    return LocalProgramFolder();
}

} // namespace zumir
