// zumir-setup: configures a ЗУМИР control console over a serial line.
#include "app/AppSetup.h"
#include "app/HandlerGuard.h"
#include "app/Unit1.h"
#include "model/RunState.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <cstdlib>

namespace {

QtMessageHandler toolkitHandler = nullptr;

// The program ends with 0 in every case, also when the toolkit gives up (no display, say): the
// message is printed as usual, then the process exits instead of aborting.
void EndWithZeroOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (toolkitHandler)
        toolkitHandler(type, context, text);
    if (type == QtFatalMsg)
        std::_Exit(0);
}

} // namespace

int main(int argc, char* argv[]) {
    toolkitHandler = qInstallMessageHandler(EndWithZeroOnFatal);
    // Before the application, so that it outlives every window.
    zumir::RunState state;
    // The program takes no arguments of its own; argv goes to the toolkit only.
    QApplication application(argc, argv);
    // The window deletes itself when closed.
    QPointer<TForm1> window;
    // The session ending is one more request to close the window; when the log cannot be saved
    // the window stays open, and so does the session.
    QObject::connect(&application, &QGuiApplication::commitDataRequest,
                     [&window](QSessionManager& manager) {
                         if (window && window->isVisible() && !window->close())
                             manager.cancel();
                     });
    zumir::RunHandler(nullptr, [&] {
        zumir::SetUpApplication();
        window = new TForm1(state);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QApplication::exec();
    });
    return 0;
}
