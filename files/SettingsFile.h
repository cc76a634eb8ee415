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

// What reading a file found: why it could not be opened, or the size of the file that was read.
struct FileReadReport {
    // 0, or the errno value of the step that failed: EWOULDBLOCK while another program holds
    // the file, EISDIR for a folder, EINVAL for a name holding a wildcard.
    int error = 0;
    // The name is a device, a pipe or a socket: no file that can be loaded.
    bool notAFile = false;
    // The size of the file that was read.
    qint64 size = 0;
};

// Opens a file to be loaded: without sharing, a regular file, a name without a wildcard. On
// failure the descriptor is closed and the report says why; on success it holds the size.
UniqueFd OpenFileToRead(const QString& path, FileReadReport& report);

// Opens the file for reading without sharing and reads up to 7000 bytes from its start into the
// image from offset 0; a shorter file replaces only the start of the image. Fails, leaving the
// image as it was, when the file cannot be opened: missing, locked by another program, no
// rights, a folder, or a name holding a wildcard. When keepOpen is given, the still open and
// locked file is handed over on success, so the caller decides when it is closed.
// The report, when given, says why it failed or how big the file was.
bool ReadSettingsFile(const QString& path, ImageBytes& image, UniqueFd* keepOpen = nullptr,
                      FileReadReport* report = nullptr);

// Writes the 7000 bytes of the image as the file's whole content. The new content goes to a
// temporary file that replaces the old one only once it is complete, so a failure (the file
// cannot be created, a write fails or falls short, another program holds the file) leaves any
// earlier file whole. A pipe or a device of that name is refused. Returns false on failure, with
// the errno value of the step that failed in *error when given.
bool WriteSettingsFile(const QString& path, const ImageBytes& image, int* error = nullptr);

} // namespace zumir
