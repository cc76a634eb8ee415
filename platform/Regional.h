#pragma once
// Date and time texts in the user's regional formats.
#include <QString>

namespace zumir {

// Takes the user's regional formats from the environment (LC_ALL, LC_TIME, LANG). Once, at start.
void UseRegionalFormats();

// The current local time in the locale's long time format (hours, minutes, seconds).
QString TimeText();
// The current local date in the locale's short date format.
QString DateText();

} // namespace zumir
