// zumir: the console's configuration from the command line, for scripts and many consoles at
// once. No display is needed.
#include "ConsoleRuns.h"
#include "ReportPdf.h"
#include "Tool.h"

#include "platform/ConsoleText.h"
#include "platform/MachineSerial.h"
#include "platform/NativePath.h"
#include "platform/Regional.h"
#include "platform/StopSignals.h"
#include "platform/TextLayoutPlatform.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char* argv[]) {
    // Before anything opens a file: a closed standard stream must not become a port or a file.
    zumir::TakeStandardStreams();
    // The report's PDF is laid out by the text engine, which needs a platform: one that needs no
    // display (the offscreen one on Linux). Every other command stays a core application.
    std::unique_ptr<QCoreApplication> application;
    if (zumir::cli::NeedsTextLayout(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", zumir::TextLayoutPlatform());
        // The toolkit's notes about the platform it was given (no runtime folder, no fonts
        // folder) say nothing to the operator of a command line.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
            if (type == QtFatalMsg)
                std::abort();
        });
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    zumir::UseRegionalFormats();
    const std::unique_ptr<zumir::SerialSystem> serial = zumir::MachineSerialSystem();
    // Ctrl+C, a kill and the end of the terminal's session end the exchanges under way as
    // "Отмена" would: what was read is kept, logged and named, the ports are closed, and the exit
    // code tells which signal it was.
    zumir::cli::StopFlag stop;
    const zumir::StopSignals stopSignals(
        {zumir::StopRequest::Interrupt, zumir::StopRequest::Terminate, zumir::StopRequest::HangUp},
        [&stop](zumir::StopRequest request) { stop.Request(zumir::ExitCodeOf(request)); });
    return zumir::cli::RunTool(zumir::ProgramArguments(argc, argv), *serial, stop);
}
