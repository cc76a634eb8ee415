// zumir-setup: configures a ЗУМИР control console over a serial line.
#include "app/AppSetup.h"
#include "app/HandlerGuard.h"
#include "app/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The program takes no arguments of its own; argv goes to the toolkit only.
    QApplication application(argc, argv);
    zumir::RunHandler(nullptr, [] {
        zumir::SetUpApplication();
        Form1 = new TForm1;
        Form1->setAttribute(Qt::WA_DeleteOnClose);
        Form1->show();
        QApplication::exec();
    });
    return 0;
}
