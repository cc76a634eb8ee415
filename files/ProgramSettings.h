#pragma once
// The program's settings file, zumir-setup.conf in the settings folder (ConfigFolder), which the
// window and the tool share: the port and site of the last successful connect, the archive's
// root and the technician's name. Where that name is no regular file (a FIFO, a folder, a
// device) nothing is read from it or written to it.
//
// [archive]
// root=D:/Общая/ЗУМИР        the archive's root; relative to the working folder when relative
// technician=Иванов И. И.    the name the journal gives the technician, in place of the login
#include <QSettings>
#include <QString>

namespace zumir {

// The settings file's path, found afresh each time where the settings folder is now.
QString ProgramSettingsPath();
// Whether it may be read and written: a regular file, or nothing yet.
bool ProgramSettingsUsable();
// The settings over that path; use only when ProgramSettingsUsable().
QSettings ProgramSettings();

// The archive's root: the setting, else "backups" in the working folder.
QString ArchiveRootSetting();
// The technician: the name set in the settings, else the system's user name.
QString TechnicianName();

} // namespace zumir
