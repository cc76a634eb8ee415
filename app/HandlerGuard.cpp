#include "app/HandlerGuard.h"

#include "app/AppSetup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <new>

namespace zumir {

bool ShowErrorBox(QWidget* parent, const QString& message, const QString& choiceText) {
    QMessageBox box(QMessageBox::Critical, kProgramTitle, message, QMessageBox::Ok, parent);
    // Qt's Russian texts leave this button in Latin letters; the Russian system box reads "ОК".
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    QPushButton* choice = nullptr;
    if (!choiceText.isEmpty())
        choice = box.addButton(choiceText, QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return choice && box.clickedButton() == choice;
}

void ShowMessageBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Information, kProgramTitle, message, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.exec();
}

bool RunHandler(QWidget* parent, const std::function<void()>& handler) {
    QString message;
    QString choiceText;
    std::function<void()> choice;
    try {
        handler();
        return true;
    } catch (const ErrorWithChoice& error) {
        message = error.Message();
        choiceText = error.ChoiceText();
        choice = error.Choice();
    } catch (const ErrorThen& error) {
        message = error.Message();
        choice = error.Then();
    } catch (const Error& error) {
        message = error.Message();
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Недостаточно памяти.");
    } catch (...) {
        // Not one of ours: shown with an empty message, as the library's own texts are not
        // Russian.
    }
    // The choice runs when its button was pressed; an ErrorThen's action (no button) always.
    if ((ShowErrorBox(parent, message, choiceText) || choiceText.isEmpty()) && choice)
        RunHandler(parent, choice);
    return false;
}

} // namespace zumir
