#pragma once
// Settings files (*.zmr): one configuration image each, 7000 bytes, no header.
#include "model/ConfigImage.h"
#include "platform/ExclusiveFile.h"

#include <QString>

namespace zumir {

// File names with a wildcard name no file on the platform this program comes from; "*.zmr",
// the result of a cancelled dialog, must fail to open and to create here too.
bool HoldsWildcard(const QString& path);

// The working directory of this moment as the code page can spell it: a character the code page
// lacks comes back as '?', so such a folder is not found by the dialog.
QString SettingsDialogFolder();

// Opens the file for reading without sharing and reads up to 7000 bytes from its start into the
// image from offset 0; a shorter file replaces only the start of the image. Fails, leaving the
// image as it was, when the file cannot be opened: missing, locked by another program, no
// rights, a folder, or a name holding a wildcard. When keepOpen is given, the still open and
// locked file is handed over on success, so the caller decides when it is closed.
bool ReadSettingsFile(const QString& path, ImageBytes& image, UniqueFd* keepOpen = nullptr);

// Writes the 7000 bytes of the image as the file's whole content. The new content goes to a
// temporary file that replaces the old one only once it is complete, so a failure (the file
// cannot be created, a write fails or falls short, another program holds the file) leaves any
// earlier file whole. A pipe or a device of that name is refused. Returns false on failure, with
// the errno value of the step that failed in *error when given.
bool WriteSettingsFile(const QString& path, const ImageBytes& image, int* error = nullptr);

} // namespace zumir
