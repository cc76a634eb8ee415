/*
 * Folds Win32 error codes into the smaller set of errno values, several codes often sharing one,
 * so that callers can test for the same numbers as on Linux.
 */
#include "platform/ErrnoWindows.h"

#include <cerrno>

#include <windows.h>

namespace zumir {

int ErrnoFromWindowsError(unsigned long code) {
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_PRIVILEGE_NOT_HELD:
        // OpenWithShare turns this value into EISDIR when the path is a folder, so regrouping
        // these codes changes what it reports.
        return EACCES;
    // Another program has the file open without sharing it, or holds a lock on it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        // The value a held flock gives on Linux, so a file in use looks the same to callers on
        // both systems.
        return EWOULDBLOCK;
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        // CreateNewFile tries its next name on this value and gives up on others.
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_DEV_NOT_EXIST:
        return ENODEV;
    default:
        // An unlisted code still counts as a failure; it must not become 0, which means success.
        return EIO;
    }
}

} // namespace zumir
