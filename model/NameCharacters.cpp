/*
 * Decides character by character whether a name survives the code page, and words the refusal.
 * Finding the first bad character and counting them all walk the text the same way and share one
 * test, so a count of 0 goes with an empty first character. The wording functions take a character
 * such as the search returns.
 */
#include "model/NameCharacters.h"

#include "platform/AnsiCodePage.h"

#include <QList>

namespace zumir {
namespace {

// The length in code units of the character at i: 2 for a surrogate pair.
qsizetype CharacterLength(QStringView text, qsizetype i) {
    // A surrogate without its partner counts as a character of length 1, so the walk always
    // advances and never reads past the end.
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The conversion back is what catches a replaced character: "Ω" turned into "?" yields a valid
// name byte, but "?" is not equal to "Ω".
bool IsStorable(QStringView character) {
    const QByteArray bytes = ToAnsi(character);
    return bytes.size() == 1 && IsNameByte(static_cast<std::uint8_t>(bytes[0])) &&
           FromAnsi(bytes) == character;
}

bool IsControl(const QString& character) {
    // Read as a whole code point, so a surrogate pair is judged by its character; empty text
    // counts as code 0.
    const char32_t code = character.toUcs4().value(0);
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

} // namespace

QString FirstUnstorableNameCharacter(QStringView text) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = CharacterLength(text, i);
        const QStringView character = text.mid(i, length);
        if (!IsStorable(character))
            return character.toString();
        i += length;
    }
    return {};
}

qsizetype CountUnstorableNameCharacters(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = CharacterLength(text, i);
        if (!IsStorable(text.mid(i, length)))
            ++count;
        i += length;
    }
    return count;
}

QString NameCharacterForText(const QString& character) {
    // At least four digits: a tab gives "U+0009". Upper-casing touches only the hexadecimal
    // digits, as the "U" is a capital already.
    if (IsControl(character))
        return QStringLiteral("U+%1")
            .arg(static_cast<unsigned>(character.toUcs4().value(0)), 4, 16, QChar(u'0'))
            .toUpper();
    return QStringLiteral("«%1»").arg(character);
}

QString UnstorableNameCharacterText(const QString& character) {
    if (IsControl(character))
        return NameCharacterForText(character) + QStringLiteral(" (управляющий)");
    return NameCharacterForText(character) + QStringLiteral(", которого нет в кодировке "
                                                            "Windows-1251");
}

} // namespace zumir
