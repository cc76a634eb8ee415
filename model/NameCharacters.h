#pragma once
// What a name may hold: the characters the image keeps as they are. One rule for every way a
// name comes in (the cell editor, a paste, a CSV table) and for the image check before a write.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace zumir {

// A name byte of the image: a Windows-1251 character that is no control code (0x00..0x1F, 0x7F,
// and 0x98, which the code page leaves without a letter and which reads back as a C1 control).
constexpr bool IsNameByte(std::uint8_t byte) {
    return byte >= 0x20 && byte != 0x7F && byte != 0x98;
}

// The first character of text that a name cannot keep (one whose code page byte is no name byte,
// or which the code page lacks and would turn into "?"), a surrogate pair as one; empty when
// every character may stand in a name.
QString FirstUnstorableNameCharacter(QStringView text);

// How many characters of text a name cannot keep.
qsizetype CountUnstorableNameCharacters(QStringView text);

// The character as the operator's texts name it: «Ω» for a printable one, "U+0009" for a control
// code, which would not show between quotes.
QString NameCharacterForText(const QString& character);

// Why the character cannot stand in a name, after "символ": "«Ω», которого нет в кодировке
// Windows-1251" or "U+0009 (управляющий)".
QString UnstorableNameCharacterText(const QString& character);

} // namespace zumir
