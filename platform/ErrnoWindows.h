#pragma once
// The errno value that stands for a Win32 error code, so that the file code above the platform
// layer and its Russian texts (SystemErrorText) see the same numbers on both systems.
namespace zumir {

int ErrnoFromWindowsError(unsigned long code);

} // namespace zumir
