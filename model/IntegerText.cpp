/*
 * Converts text to a 32-bit integer in one pass from left to right: blanks, sign, hexadecimal
 * prefix, then digits up to the very end. Both number bases stop before their value can overflow.
 * The throwing form only wraps the optional one, so the two accept the same texts.
 */
#include "model/IntegerText.h"

#include "platform/Error.h"

namespace zumir {
namespace {

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> TryStrToInt(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    // "$1F", "x1F" and "0x1F" all give 31; a lone "0" has no prefix and stays decimal.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Refuses empty text, a bare sign and a bare prefix such as "0x".
    if (i == n)
        return std::nullopt; // no digits
    if (hex) {
        std::uint32_t value = 0;
        for (; i < n; ++i) {
            const int d = HexDigit(text[i]);
            // Above 0x0FFFFFFF the top four bits are in use and the shift would lose them. Leading
            // zeros therefore do not count towards the eight digits.
            if (d < 0 || value > 0x0FFFFFFFu)
                return std::nullopt;
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
        // Negated modulo 2^32: "-$1" becomes 0xFFFFFFFF, which is -1, and "-$FFFFFFFF" becomes 1.
        if (negative)
            value = 0u - value;
        return static_cast<std::int32_t>(value);
    }
    std::int64_t value = 0;
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested after every digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t StrToInt(const QString& text) {
    if (const auto value = TryStrToInt(text))
        return *value;
    throw Error(QStringLiteral("Значение «%1» не является целым числом.").arg(text));
}

} // namespace zumir
