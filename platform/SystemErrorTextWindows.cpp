/*
 * Puts the number into a general text, whatever its value.
 */
#include "platform/SystemErrorText.h"

namespace zumir {

QString NativeSystemErrorText(int errorNumber) {
    return QStringLiteral("системная ошибка %1").arg(errorNumber);
}

} // namespace zumir
