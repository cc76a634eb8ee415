#include "platform/NativePath.h"

#include <QCoreApplication>

namespace zumir {

QStringList ProgramArguments(int /*argc*/, char* /*argv*/[]) {
    // Windows names are UTF-16, and so is the command line the application object reads.
    return QCoreApplication::arguments().mid(1);
}

} // namespace zumir
