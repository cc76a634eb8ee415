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
// diff: a source could not be had (as diff and cmp have it: 1 means "different").
constexpr int kExitTrouble = 2;
// The command did its work, but "log.txt" was not written.
constexpr int kExitLogNotWritten = 3;
// Ended by a signal: SIGINT (Ctrl+C), SIGTERM.
constexpr int kExitInterrupted = 130;
constexpr int kExitTerminated = 143;

class StopFlag;

// Runs the command line (the arguments after the program's name) over the serial system:
// results to standard output, messages to standard error, one line each. Returns the exit code.
// A stop requested through stop (a signal) cancels the exchanges under way; the run then logs
// what each console did, prints the files written, closes the ports and returns the stop's code.
int RunTool(const QStringList& arguments, SerialSystem& serial, StopFlag& stop);

} // namespace zumir::cli
