#include "app/HandlerGuard.h"

#include "platform/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace zumir {

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, parent);
    box.exec();
}

bool RunHandler(QWidget* parent, const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return true;
    } catch (const Error& error) {
        message = error.Message();
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        // Not one of ours: shown with an empty message.
    }
    ShowErrorBox(parent, message);
    return false;
}

} // namespace zumir
