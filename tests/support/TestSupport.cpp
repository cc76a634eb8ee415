#include "tests/support/TestSupport.h"

#include <QDir>

namespace zumir::test {

ScopedWorkDir::ScopedWorkDir() : previous_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
}

ScopedWorkDir::~ScopedWorkDir() { QDir::setCurrent(previous_); }

} // namespace zumir::test
