#include "tests/support/TestSupport.h"

#include <QProcess>

namespace zumir::test {

// Windows has no capabilities that override file permissions for the whole thread: tests that
// need a refusing folder are told the thread is not made to obey.
ScopedFilePermissions::ScopedFilePermissions() = default;
ScopedFilePermissions::~ScopedFilePermissions() = default;

bool ScopedFilePermissions::Supported() {
    return false;
}

bool IsUnixFileSystem() {
    return false;
}

bool MakeNamedPipe(const QString& /*path*/) {
    return false;
}

// No limit of a file's size per process on Windows.
ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 /*bytes*/) {}
ScopedFileSizeLimit::~ScopedFileSizeLimit() = default;

bool ScopedFileSizeLimit::Supported() {
    return false;
}

// A command interpreter that ends at once.
long DeadPid() {
    QProcess process;
    process.start(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("exit")});
    if (!process.waitForStarted())
        return -1;
    const auto pid = static_cast<long>(process.processId());
    process.waitForFinished();
    return pid;
}

} // namespace zumir::test
