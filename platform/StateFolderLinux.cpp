#include "platform/StateFolder.h"

#include <QDir>

namespace zumir {

QString ProgramStateFolder() {
    // A relative value is to be ignored, as the base directory specification says.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/zumir");
}

QString SystemTemporaryFolder() {
    const QString folder = qEnvironmentVariable("TMPDIR");
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder)
                                                             : QStringLiteral("/tmp");
}

} // namespace zumir
