#pragma once
// The one place where an error that ends a handler becomes the standard error box. Every handler
// of the window runs through RunHandler: no exception ever crosses a slot or an event handler.
#include "platform/Error.h"

#include <QString>
#include <functional>
#include <utility>

class QWidget;

namespace zumir {

// An error whose box offers, beside "ОК", a second button that runs an action of its own once
// the box has closed. "ОК" leaves it at the error, as with any other.
class ErrorWithChoice : public Error {
public:
    ErrorWithChoice(const QString& message, QString choiceText, std::function<void()> choice)
        : Error(message), choiceText_(std::move(choiceText)), choice_(std::move(choice)) {}
    const QString& ChoiceText() const { return choiceText_; }
    const std::function<void()>& Choice() const { return choice_; }

private:
    QString choiceText_;
    std::function<void()> choice_;
};

// An error after whose box the window goes on with an action of its own, run once the box has
// closed (showing the operator the cell at fault, say).
class ErrorThen : public Error {
public:
    ErrorThen(const QString& message, std::function<void()> then)
        : Error(message), then_(std::move(then)) {}
    const std::function<void()>& Then() const { return then_; }

private:
    std::function<void()> then_;
};

// The standard error box: a critical message box with the message and an OK button, and a second
// button of choiceText when that is not empty. Returns true when the second button was pressed.
bool ShowErrorBox(QWidget* parent, const QString& message, const QString& choiceText = {});

// A message box that tells the operator something, with an OK button.
void ShowMessageBox(QWidget* parent, const QString& message);

// Runs the handler to its end or to the error that ends it; returns false after an error has been
// shown. The state stays as the handler left it. The choice of an ErrorWithChoice that the
// operator takes, and the action of an ErrorThen, run as handlers of their own.
bool RunHandler(QWidget* parent, const std::function<void()>& handler);

} // namespace zumir
