#pragma once
// Shared by the test programs.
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

} // namespace zumir::test
