/*
 * Maps a type code to its text by position, so the order of the names is the meaning of the codes.
 */
#include "model/RowTypes.h"

namespace zumir {

const std::array<QString, kTypeNameCount> TypeNames = {
    QStringLiteral("Блок связи"),
    QStringLiteral("Блок усиления"),
    QStringLiteral("Цифр. АУ"),
};

QString TypeCellText(std::uint8_t code) {
    if (code < kTypeNameCount)
        return TypeNames[code];
    return QStringLiteral("Код %1").arg(code);
}

} // namespace zumir
