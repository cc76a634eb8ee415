#pragma once
// Text for the person at a terminal, or for the program or file that takes a program's output.
#include <QString>
#include <cstdio>

namespace zumir {

// Writes text to the stream (flushed first) or descriptor. On Windows a console gets it as
// Unicode (WriteConsoleW, so Cyrillic shows whatever the console's code page), with terminal
// control sequences understood; a pipe or file gets UTF-8. On Linux the locale's encoding.
// Failures are ignored: output that cannot be written is not the program's concern.
void WriteConsoleText(std::FILE* stream, const QString& text);
void WriteConsoleText(int fd, const QString& text);

} // namespace zumir
