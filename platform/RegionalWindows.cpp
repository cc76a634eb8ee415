#include "platform/Regional.h"

#include <windows.h>

namespace zumir {

void UseRegionalFormats() {
    // Windows hands every call the user's formats; nothing to take at start.
}

QString TimeText() {
    wchar_t buffer[128];
    // The user's long time format (hours, minutes, seconds), as the control panel sets it.
    const int n = ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, nullptr, nullptr, buffer, 128);
    return n > 1 ? QString::fromWCharArray(buffer, n - 1) : QString();
}

QString DateText() {
    wchar_t buffer[128];
    const int n = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr,
                                    buffer, 128, nullptr);
    return n > 1 ? QString::fromWCharArray(buffer, n - 1) : QString();
}

} // namespace zumir
