#pragma once
// The error that ends a handler and is shown in the standard error box.
#include <QString>
#include <stdexcept>

namespace zumir {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

} // namespace zumir
