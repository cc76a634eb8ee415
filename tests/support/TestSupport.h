#pragma once
// Shared by the test programs.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zumir::test {

// A fresh temporary directory made the working directory for the lifetime of the object, so
// "log.txt" and settings files never leak between tests. Restores the previous one after.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// For the lifetime of the object the calling thread obeys file permissions even as root: the
// capabilities that override them leave its effective set (and come back after). Without it a
// read-only folder would not refuse a test run as root, as CI runs.
class ScopedFilePermissions {
public:
    ScopedFilePermissions();
    ~ScopedFilePermissions();
    ScopedFilePermissions(const ScopedFilePermissions&) = delete;
    ScopedFilePermissions& operator=(const ScopedFilePermissions&) = delete;
    // Whether the thread now obeys them.
    bool Active() const { return active_; }

private:
    unsigned saved_[2] = {0, 0};
    bool changed_ = false;
    bool active_ = false;
};

// The lines of a log text, without the empty text after the last break.
QStringList SplitLogLines(const QString& text);

// A line that LogEvent wrote: a time text directly in front of the message.
bool IsTimedLine(const QString& line, const QString& message);

} // namespace zumir::test
