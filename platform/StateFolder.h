#pragma once
// Where the program keeps files of its own for the user.
#include <QString>

namespace zumir {

// The program's folder in the user's state folder: "$XDG_STATE_HOME/zumir" when that is set to
// an absolute path, else "~/.local/state/zumir"; on Windows "%LOCALAPPDATA%\zumir". Not made
// here.
QString ProgramStateFolder();

// The system's folder for temporary files: "$TMPDIR" when that is set to an absolute path, else
// "/tmp"; on Windows the one GetTempPath names. Shared with other users: make files in it only as
// new ones, never into a folder made there.
QString SystemTemporaryFolder();

} // namespace zumir
