#include "platform/ExclusiveFile.h"

#include "platform/ErrnoWindows.h"

namespace zumir {

UniqueFd OpenWithoutSharing(const QString& path, int flags, unsigned /*mode*/) {
    // Windows' own "without sharing": every other open of the file fails while this one lasts
    // (errno EWOULDBLOCK then, as for a held flock on Linux).
    return UniqueFd(OpenWithShare(path, flags, 0));
}

UniqueFd OpenWithoutSharing(const char* path, int flags, unsigned mode) {
    return OpenWithoutSharing(QString::fromUtf8(path), flags, mode);
}

} // namespace zumir
