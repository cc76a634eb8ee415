/*
 * Gives the texts for two errno values handled only on Linux; every other number is put into a
 * general text, so the result is never empty.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace zumir {

QString NativeSystemErrorText(int errorNumber) {
    switch (errorNumber) {
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case ESTALE:
        return QStringLiteral("файл на сетевом диске больше не доступен");
    default:
        return QStringLiteral("системная ошибка %1").arg(errorNumber);
    }
}

} // namespace zumir
