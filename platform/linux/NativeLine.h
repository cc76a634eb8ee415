#pragma once
// The line settings record of a Linux terminal.
#include <termios.h>

namespace zumir {

using NativeLineRecord = termios;

} // namespace zumir
