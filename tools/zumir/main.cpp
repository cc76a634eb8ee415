// zumir: the console's configuration from the command line, for scripts and many consoles at
// once. No display is needed.
#include "Tool.h"

#include "platform/MachineSerial.h"
#include "platform/Regional.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    zumir::UseRegionalFormats();
    const std::unique_ptr<zumir::SerialSystem> serial = zumir::MachineSerialSystem();
    return zumir::cli::RunTool(QCoreApplication::arguments().mid(1), *serial);
}
