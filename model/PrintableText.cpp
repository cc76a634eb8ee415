/*
 * Rewrites a text so that characters which act on a line or a terminal appear as hex escapes.
 * Printable looks for the first such character, returns the text as it is if there is none, and
 * otherwise copies the part before it and decides unit by unit from there.
 */
#include "model/PrintableText.h"

#include "platform/NativePath.h"

namespace zumir {

bool IsEscapedCharacter(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 ||
           (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

namespace {

// A byte of a file name that is no UTF-8, as NativePath keeps it: a low surrogate of its range
// that no high one comes before.
bool IsNameByteAt(QStringView text, qsizetype at) {
    // After a high surrogate this unit is the second half of a pair and must stay with it.
    return IsEscapedByte(text[at]) && (at == 0 || !text[at - 1].isHighSurrogate());
}

bool IsShownEscaped(QStringView text, qsizetype at) {
    return IsEscapedCharacter(text[at].unicode()) || IsNameByteAt(text, at);
}

} // namespace

QString Printable(QStringView text) {
    qsizetype at = 0;
    while (at < text.size() && !IsShownEscaped(text, at))
        ++at;
    if (at == text.size())
        return text.toString();
    QString out = text.left(at).toString();
    // Eight spare characters are a start, not a limit: an escape adds three or five.
    out.reserve(text.size() + 8);
    for (; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        // Tested first, because a lone low surrogate lies outside IsEscapedCharacter's ranges and
        // would be copied as it stands.
        if (IsNameByteAt(text, at))
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(EscapedByte(text[at])), 2, 16,
                                               QChar(u'0'));
        else if (!IsEscapedCharacter(unit))
            out += QChar(unit);
        else if (unit < 0x100)
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(unit), 2, 16, QChar(u'0'));
        else
            out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(unit), 4, 16, QChar(u'0'));
    }
    return out;
}

} // namespace zumir
