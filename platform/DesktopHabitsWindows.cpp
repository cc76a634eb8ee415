#include "platform/DesktopHabits.h"

namespace zumir {

bool UsesSystemFileDialogs() {
    // Explorer's dialog: the Desktop, Documents and network places its users look for.
    return true;
}

QString ToolStopRequestsHelp() {
    return QStringLiteral("130 — прервано\n"
                          "клавишами Ctrl+C или Ctrl+Break, 129 — закрыто окно консоли, 143 — "
                          "завершён\n"
                          "сеанс");
}

QString ToolManualNote() {
    return {};
}

QString ToolkitOptionExample() {
    return QStringLiteral("-style fusion");
}

} // namespace zumir
