#pragma once
// Text for the person at a terminal, or for the program or file that takes a program's output.
#include <QByteArray>
#include <QString>
#include <cstdio>

namespace zumir {

// Makes the standard streams safe for a program whose results go to them, before it opens any
// file: a standard stream that is closed gets a descriptor on which every write fails (so that
// a port or a file opened later cannot take its number and receive the results, and the failed
// write is reported), and a reader that goes away makes a write fail with EPIPE instead of
// ending the program on the spot (SIGPIPE), so that it can finish its exchanges and say so.
// Nothing to do on Windows.
void TakeStandardStreams();

// Writes text to the stream (flushed first) or descriptor. On Windows a console gets it as
// Unicode (WriteConsoleW, so Cyrillic shows whatever the console's code page), with terminal
// control sequences understood; a pipe or file gets UTF-8 with the line breaks as given (no "\r"
// added), the same bytes as on Linux. On Linux UTF-8, a file name's bytes that are no UTF-8 as
// they were given (NativePathBytes). Returns 0, or the errno value of the write that failed (a
// full disk, a closed descriptor, a pipe nobody reads): whether that matters is the caller's
// concern.
int WriteConsoleText(std::FILE* stream, const QString& text);
int WriteConsoleText(int fd, const QString& text);

// Writes bytes as they are to the stream (a configuration to a pipe or file): never translated,
// on Windows not even on a console. 0 or the errno value.
int WriteConsoleBytes(std::FILE* stream, const QByteArray& bytes);

// The width of the terminal or console behind the descriptor, in columns; 0 when it is none or
// does not say.
int TerminalColumns(int fd);

// Reads standard input, its bytes as they are (no line break translated), until it ends or
// most bytes are there: *bytes holds what was read. 0 or the errno value of the read that failed.
int ReadStandardInput(QByteArray& bytes, qsizetype most);

} // namespace zumir
