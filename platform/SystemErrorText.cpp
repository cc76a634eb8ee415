/*
 * Turns an errno value into a short Russian reason through one switch, with several numbers
 * sharing a text where the operator needs no finer distinction. A number without a case here goes
 * on to NativeSystemErrorText, which each platform defines in its own file and which ends the
 * chain with a text for every number.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace zumir {

QString SystemErrorText(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("файл или папка не найдены");
    case EACCES:
    case EPERM:
        return QStringLiteral("отказано в доступе");
    // On Linux EAGAIN has the same value as EWOULDBLOCK, so a separate case for it would be a
    // duplicate label and would not compile there.
    case EWOULDBLOCK:
        return QStringLiteral("файл занят другой программой");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл или устройство заняты");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case ENOSPC:
        return QStringLiteral("недостаточно места на диске");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок в пути");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("устройство не найдено");
    case EXDEV:
        return QStringLiteral("файлы находятся на разных дисках");
    case EINVAL:
        return QStringLiteral("недопустимый аргумент");
    default:
        return NativeSystemErrorText(errorNumber);
    }
}

} // namespace zumir
