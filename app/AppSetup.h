#pragma once
#include <QFont>
#include <QIcon>
#include <QString>

namespace zumir {

// The program's name as the operator reads it: the title of its message boxes.
inline const QString kProgramTitle = QStringLiteral("Настройка пульта ЗУМИР");

// The window's font, Tahoma 8 pt. Where the system has no Tahoma, Wine's metric-compatible one is
// loaded when installed, else the closest sans-serif face stands in. Needs the application object.
QFont WindowFont();

// The program's icon: drawn from its SVG where the toolkit has the SVG plug-in (Linux), from the
// 256-pixel PNG made of it elsewhere (the Windows build's toolkit has none).
QIcon ProgramIcon();

// Regional formats, the toolkit's Russian texts, the window font and the application's name.
// No display name is set: the toolkit would append it to every window title.
// Needs the application object.
void SetUpApplication();

} // namespace zumir
