#pragma once
#include <QFont>

namespace zumir {

// The window's font, Tahoma 8 pt. Where the system has no Tahoma, Wine's metric-compatible one is
// loaded when installed, else the closest sans-serif face stands in. Needs the application object.
QFont WindowFont();

// Regional formats, the toolkit's Russian texts, the window font and the application's name.
// Needs the application object.
void SetUpApplication();

} // namespace zumir
