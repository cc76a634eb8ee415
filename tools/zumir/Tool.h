#pragma once
// The command-line tool `zumir`: its commands over the libraries the window uses.
#include "platform/SerialDevice.h"

#include <QStringList>

namespace zumir::cli {

// Exit codes.
constexpr int kExitSuccess = 0;
// A console or a file failed (for diff: the two differ).
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Runs the command line (the arguments after the program's name) over the serial system:
// results to standard output, messages to standard error, one line each. Returns the exit code.
int RunTool(const QStringList& arguments, SerialSystem& serial);

} // namespace zumir::cli
