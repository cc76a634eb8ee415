#pragma once
// The errno value that stands for a Win32 error code, so that the file code above the platform
// layer and its Russian texts (SystemErrorText) see the same numbers on both systems.
#include <QString>

namespace zumir {

int ErrnoFromWindowsError(unsigned long code);

// A C library descriptor for path opened with CreateFileW and the given FILE_SHARE_* bits; flags
// as for OpenFile. -1 with errno set when it fails.
int OpenWithShare(const QString& path, int flags, unsigned long share);

} // namespace zumir
