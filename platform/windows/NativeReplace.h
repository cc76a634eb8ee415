#pragma once
// What SafeReplace's calls (ReplaceCalls.h) hold on Windows: paths as UTF-16, handles, and the
// target's path as given (Windows follows no links here).
#include "UniqueHandle.h"

#include <QString>
#include <string>

namespace zumir {

using OwnedFile = UniqueHandle;
using ReplaceName = std::wstring;

struct ReplaceTarget {
    QString path;
    std::wstring wide;
    bool exists = false;
    bool directory = false;
    // Known only once the target is open (GetFileType).
    bool regular = true;
};

} // namespace zumir
