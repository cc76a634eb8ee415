#pragma once
// Settings files (*.zmr): one configuration image each, 7000 bytes, no header.
#include "model/ConfigImage.h"
#include "platform/ExclusiveFile.h"

#include <QString>

class QFileDialog;

namespace zumir {

// The preset file name of both dialogs, and the result of a cancelled one. It holds a wildcard,
// so it never names a file that can be opened or created.
inline const QString kSettingsFilePattern = QStringLiteral("*.zmr");

// The working directory of this moment as the code page can spell it: a character the code page
// lacks comes back as '?', so such a folder is not found by the dialog.
QString SettingsDialogFolder();

// Presets the dialog (initial folder SettingsDialogFolder(), file name "*.zmr", and for a save
// dialog the default suffix "zmr") and runs it modally. Returns the chosen file's full path, or
// "*.zmr" after a cancel. The working directory stays where it was.
QString ChooseSettingsFile(QFileDialog* dialog);

// Opens the file for reading without sharing and reads up to 7000 bytes from its start into the
// image from offset 0; a shorter file replaces only the start of the image. Fails, leaving the
// image as it was, when the file cannot be opened: missing, locked by another program, no
// rights, a folder, or a name holding a wildcard. When keepOpen is given, the still open and
// locked file is handed over on success, so the caller decides when it is closed.
bool ReadSettingsFile(const QString& path, ImageBytes& image, UniqueFd* keepOpen = nullptr);

// Writes the 7000 bytes of the image as the file's whole content. The new content goes to a
// temporary file that replaces the old one only once it is complete, so a failure (the file
// cannot be created, a write fails or falls short, another program holds the file) leaves any
// earlier file whole. A pipe or a device of that name is refused. Returns false on failure.
bool WriteSettingsFile(const QString& path, const ImageBytes& image);

// The load step shared by the load command and the file-to-console command: choose with the
// dialog, open without sharing, read into the image. On failure (a cancelled dialog included)
// logs the timed "->Ошибка открытия" and returns false with the image unchanged.
bool LoadSettingsFileInto(QFileDialog* dialog, ImageBytes& image, UniqueFd* keepOpen = nullptr);

// The save step: choose with the dialog and write the image. A cancelled dialog ends it silently;
// a file that cannot be written logs the timed "->Ошибка записи". Returns true when the file
// was written.
bool SaveSettingsFileFrom(QFileDialog* dialog, const ImageBytes& image);

} // namespace zumir
