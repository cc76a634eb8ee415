/*
 * Turns each argument after argv[0] into text that NativePathBytes can restore byte for byte.
 */
#include "platform/NativePath.h"

namespace zumir {

QStringList ProgramArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromNativeBytes(QByteArrayView(argv[i]));
    return arguments;
}

} // namespace zumir
