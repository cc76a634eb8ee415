#include "app/HandlerGuard.h"

#include "app/AppSetup.h"
#include "platform/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <new>

namespace zumir {

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, kProgramTitle, message, QMessageBox::Ok, parent);
    // Qt's Russian texts leave this button in Latin letters; the Russian system box reads "ОК".
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.exec();
}

bool RunHandler(QWidget* parent, const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return true;
    } catch (const Error& error) {
        message = error.Message();
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Недостаточно памяти.");
    } catch (...) {
        // Not one of ours: shown with an empty message, as the library's own texts are not
        // Russian.
    }
    ShowErrorBox(parent, message);
    return false;
}

} // namespace zumir
