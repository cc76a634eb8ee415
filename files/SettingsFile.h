#pragma once
// Settings files (*.zmr): one configuration image each, 7000 bytes, no header.
#include "model/ConfigImage.h"
#include "platform/ExclusiveFile.h"
#include "platform/Outcome.h"

#include <QString>

#include <cerrno>

namespace zumir {

// File names with a wildcard name no file on the platform this program comes from; "*.zmr",
// the result of a cancelled dialog, must fail to open and to create here too.
bool HoldsWildcard(const QString& path);

// The working directory of this moment as the code page can spell it: a character the code page
// lacks comes back as '?', so such a folder is not found by the dialog.
QString SettingsDialogFolder();

// The failure of a name that is a device, a pipe or a socket: no file that can be loaded. No open
// or read of a regular file fails with it (a pipe cannot be read at an offset).
constexpr int kNotAFile = ESPIPE;

// A file opened to be loaded, and its size.
struct FileToRead {
    UniqueFd fd;
    qint64 size = 0;
};

// Opens a file to be loaded: without sharing, a regular file, a name without a wildcard. On
// failure the descriptor is closed and the failure says why: the open's errno value (EWOULDBLOCK
// while another program holds the file), EISDIR for a folder, kNotAFile, EINVAL for a name
// holding a wildcard.
Outcome<FileToRead> OpenFileToRead(const QString& path);

// Opens the file for reading without sharing and reads up to 7000 bytes from its start into the
// image from offset 0; a shorter file replaces only the start of the image. Fails as
// OpenFileToRead does, leaving the image as it was: missing, locked by another program, no
// rights, a folder, or a name holding a wildcard. When keepOpen is given, the still open and
// locked file is handed over on success, so the caller decides when it is closed. The value is
// the size of the file that was read.
Outcome<qint64> ReadSettingsFile(const QString& path, ImageBytes& image,
                                 UniqueFd* keepOpen = nullptr);

// Removes from folder the hidden temporaries that a save of a settings file or a CSV table, or a
// backup, leaves when its process is killed before it ends (".F.zmr.PID-0", ".F.csv.PID-0"):
// those of processes that no longer run. Every other file stays, the temporaries of running
// processes too. A folder that cannot be read is left as it is.
void RemoveStaleSaveTemporaries(const QString& folder);

// Writes the 7000 bytes of the image as the file's whole content. The new content goes to a
// temporary file that replaces the old one only once it is complete, so a failure (the file
// cannot be created, a write fails or falls short, another program holds the file) leaves any
// earlier file whole. A pipe or a device of that name is refused. The failure has the errno
// value of the step that failed (EINVAL for a name holding a wildcard).
Outcome<> WriteSettingsFile(const QString& path, const ImageBytes& image);

} // namespace zumir
