#pragma once
// The program's own arguments: a settings file to load once the window is up, --help, --version.
#include <QString>
#include <QStringList>

namespace zumir {

struct StartRequest {
    enum class Kind {
        Run,     // start the window
        Help,    // print text to standard output and end with 0
        Version, // the same
        Usage,   // print text to standard error and end with kUsageExitCode
    };
    Kind kind = Kind::Run;
    // For Run: the settings file to load after the start-up sequence, empty for none.
    QString settingsFile;
    QString text;
};

// The exit code of a command line the program cannot take.
inline constexpr int kUsageExitCode = 2;

// Reads the arguments, the program's name first. The toolkit's own options (-platform and the
// like) must have been taken out by the application object, or they read as unknown; --help and
// --version are found among them all the same, so they can be answered before the application
// object (and a display) exists.
StartRequest ParseStartArguments(const QStringList& arguments);

} // namespace zumir
