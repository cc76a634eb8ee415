#pragma once
// What SafeReplace's calls (ReplaceCalls.h) hold on Linux: paths in the file system's bytes,
// descriptors, and the target's earlier status.
#include "platform/ExclusiveFile.h"

#include <string>
#include <sys/stat.h>

namespace zumir {

using OwnedFile = UniqueFd;
using ReplaceName = std::string;

struct ReplaceTarget {
    // The path that writing reaches: its symbolic links followed.
    std::string path;
    bool exists = false;
    bool directory = false;
    bool regular = true;
    // Its status before the replace (mode and owner for the new file).
    struct stat old {};
};

} // namespace zumir
