#pragma once
// What differs between the systems in the way a desktop user meets the programs: whose file
// dialogs the window shows, and the words the help texts use for what exists on one system only.
#include <QString>

namespace zumir {

// Whether the window's file dialogs are the system's own (Windows, as its users know them) or
// the toolkit's (Linux, alike on every desktop). Filters, questions and the added extension are
// the same either way.
bool UsesSystemFileDialogs();

// The requests from outside that end the command-line tool, with their exit codes, for its help:
// Ctrl+C and the signals on Linux, Ctrl+C, Ctrl+Break and the console window's close on Windows.
QString ToolStopRequestsHelp();

// The note after a help line that points to the tool's manual page (" (см. man zumir)"), or
// nothing where no manual page is installed (Windows).
QString ToolManualNote();

// An option of the toolkit that the window's build on this system takes, for its --help.
QString ToolkitOptionExample();

} // namespace zumir
