// zumir-setup: configures a ЗУМИР control console over a serial line.
#include "app/AppSetup.h"
#include "app/CommandLine.h"
#include "app/HandlerGuard.h"
#include "app/Unit1.h"
#include "model/RunState.h"
#include "platform/ConsoleText.h"
#include "platform/MachineSerial.h"
#include "platform/StopSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler toolkitHandler = nullptr;

// How often a stop request that came before the window was there looks for it again.
constexpr int kStopRetryMs = 20;
// Set while the application object connects to the display: a fatal message of the toolkit then
// means that there is no display to show the window on.
bool connectingDisplay = false;

// A window that cannot be shown is a failed start: the program says so and ends with 1. Any later
// fatal message of the toolkit ends the program with 0, as every other end of a run does. The
// toolkit's own message is printed first either way, then the process exits instead of aborting.
void EndOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (toolkitHandler)
        toolkitHandler(type, context, text);
    if (type != QtFatalMsg)
        return;
    if (connectingDisplay) {
        std::fputs("zumir-setup: не удалось открыть дисплей, окно показать негде. Запустите "
                   "программу в графическом сеансе (переменная DISPLAY или WAYLAND_DISPLAY).\n",
                   stderr);
        std::_Exit(1);
    }
    std::_Exit(0);
}

void Print(std::FILE* stream, const QString& text) {
    zumir::WriteConsoleText(stream, text);
}

} // namespace

int main(int argc, char* argv[]) {
    toolkitHandler = qInstallMessageHandler(EndOnFatal);
    // Before the application, so that they outlive every window: the run's state and the
    // machine's serial devices.
    zumir::RunState state;
    const std::unique_ptr<zumir::SerialSystem> machineSerial = zumir::MachineSerialSystem();
    zumir::SerialSystem& serial = *machineSerial;
    // --help and --version are answered before the toolkit looks for a display.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const zumir::StartRequest early = zumir::ParseStartArguments(given);
    if (early.kind == zumir::StartRequest::Kind::Help ||
        early.kind == zumir::StartRequest::Kind::Version) {
        Print(stdout, early.text);
        return 0;
    }

    connectingDisplay = true;
    QApplication application(argc, argv);
    connectingDisplay = false;
    // The toolkit has taken its own options out of the arguments by now.
    const zumir::StartRequest request = zumir::ParseStartArguments(QApplication::arguments());
    if (request.kind != zumir::StartRequest::Kind::Run) {
        Print(stderr, request.text);
        return zumir::kUsageExitCode;
    }
    // The window deletes itself when closed.
    QPointer<TForm1> window;
    // The session ending is one more request to close the window; when the log cannot be saved
    // the window stays open, and so does the session.
    QObject::connect(&application, &QGuiApplication::commitDataRequest,
                     [&window](QSessionManager& manager) {
                         if (window && window->isVisible() && !window->close())
                             manager.cancel();
                     });
    // A kill or the end of the session (SIGTERM, SIGHUP) runs the close sequence without
    // questions, so that the log keeps the run's lines and the port is released. The request
    // starts a timer on this thread, which hands it to the window once the window is there.
    QTimer stopRequested;
    stopRequested.setInterval(kStopRetryMs);
    QObject::connect(&stopRequested, &QTimer::timeout, [&window, &stopRequested] {
        if (!window)
            return;
        stopRequested.stop();
        window->CloseOnRequest();
    });
    const zumir::StopSignals stopSignals(
        {zumir::StopRequest::Terminate, zumir::StopRequest::HangUp},
        [&stopRequested](zumir::StopRequest) {
            QMetaObject::invokeMethod(&stopRequested, "start", Qt::QueuedConnection);
        });
    zumir::RunHandler(nullptr, [&] {
        zumir::SetUpApplication();
        window = new TForm1(state, serial);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // A file named on the command line (the desktop's "open with") loads once the start-up
        // sequence has run, as the load command would load it.
        if (!request.settingsFile.isEmpty())
            zumir::RunHandler(window, [&] { window->LoadSettingsFromPath(request.settingsFile); });
        QApplication::exec();
    });
    return 0;
}
