#include "platform/DesktopHabits.h"

namespace zumir {

bool UsesSystemFileDialogs() {
    // The toolkit's own dialog looks and behaves alike under every desktop environment.
    return false;
}

QString ToolStopRequestsHelp() {
    return QStringLiteral("130, 143 и 129 — прервано сигналом\n"
                          "SIGINT (Ctrl+C), SIGTERM или SIGHUP");
}

QString ToolManualNote() {
    return QStringLiteral(" (см. man zumir)");
}

QString ToolkitOptionExample() {
    return QStringLiteral("-platform xcb");
}

} // namespace zumir
