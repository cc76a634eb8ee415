#include "platform/NewName.h"

#include "platform/ErrnoWindows.h"

#include <QDir>

#include <windows.h>

namespace zumir {

int RenameToNewName(const QString& from, const QString& to) {
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken refuses the move.
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    return ErrnoFromWindowsError(::GetLastError());
}

} // namespace zumir
