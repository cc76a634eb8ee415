// zumir: the console's configuration from the command line, for scripts and many consoles at
// once. No display is needed.
#include "Tool.h"

#include "platform/Regional.h"
#include "platform/SerialLinux.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    zumir::UseRegionalFormats();
    zumir::LinuxSerialSystem serial;
    return zumir::cli::RunTool(QCoreApplication::arguments().mid(1), serial);
}
