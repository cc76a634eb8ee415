#pragma once
// The one place where an error that ends a handler becomes the standard error box. Every handler
// of the window runs through RunHandler: no exception ever crosses a slot or an event handler.
#include <QString>
#include <functional>

class QWidget;

namespace zumir {

// The standard error box: a critical message box with the message and an OK button.
void ShowErrorBox(QWidget* parent, const QString& message);

// Runs the handler to its end or to the error that ends it; returns false after an error has been
// shown. The state stays as the handler left it.
bool RunHandler(QWidget* parent, const std::function<void()>& handler);

} // namespace zumir
