#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zumir::test {

namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ScopedFilePermissions::ScopedFilePermissions() {
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data))
        return;
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    if ((data[0].effective & kOverrides) == 0) {
        active_ = true;
        return;
    }
    data[0].effective &= ~kOverrides;
    changed_ = active_ = SetCapabilities(data);
}

ScopedFilePermissions::~ScopedFilePermissions() {
    if (!changed_)
        return;
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data))
        return;
    data[0].effective = saved_[0];
    data[1].effective = saved_[1];
    SetCapabilities(data);
}

ScopedWorkDir::ScopedWorkDir() : previous_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
}

ScopedWorkDir::~ScopedWorkDir() {
    QDir::setCurrent(previous_);
}

QStringList SplitLogLines(const QString& text) {
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsTimedLine(const QString& line, const QString& message) {
    // The time text alone stands before the message: hours, minutes, seconds and, in some
    // locales, a day-half mark.
    static const QRegularExpression time(
        QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}( ?(AM|PM|am|pm))?$"));
    return line.endsWith(message) && line.size() > message.size() &&
           time.match(line.left(line.size() - message.size())).hasMatch();
}

} // namespace zumir::test
