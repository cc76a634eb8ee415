#pragma once
// Russian texts for the system's error numbers: the operator reads every message in Russian,
// whatever language the C library speaks.
#include <QString>

namespace zumir {

// The reason for errno value errorNumber, lower case, without a final full stop.
QString SystemErrorText(int errorNumber);

// The same for the numbers that only this platform has (SystemErrorTextLinux.cpp,
// SystemErrorTextWindows.cpp); SystemErrorText hands on what it does not know.
QString NativeSystemErrorText(int errorNumber);

} // namespace zumir
