/*
 * Converts file names between text and native bytes, so that a name survives the round trip even
 * when it is not valid UTF-8. Decoding escapes one undecodable byte at a time, and encoding copies
 * ordinary stretches as UTF-8 and puts the escaped bytes back between them. Both directions rest
 * on the same range, U+DC80 to U+DCFF.
 */
#include "platform/NativePath.h"

namespace zumir {

bool IsEscapedByte(QChar c) {
    return c.unicode() >= kEscapedByteBase + 0x80 && c.unicode() <= kEscapedByteBase + 0xFF;
}

// Meaningful only where IsEscapedByte holds: U+DCE9 gives 0xE9.
unsigned char EscapedByte(QChar c) {
    return static_cast<unsigned char>(c.unicode() - kEscapedByteBase);
}

QByteArray NativePathBytes(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype run = 0; // the start of the characters not yet encoded
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // A low surrogate after a high one is half of a character beyond U+FFFF, never a byte.
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            // Skipping the low half keeps the pair in the run: U+1F480 is D83D DC80, whose second
            // half alone would pass for byte 0x80.
            ++i;
            continue;
        }
        if (!IsEscapedByte(c))
            continue;
        bytes += QStringView(path).mid(run, i - run).toUtf8();
        bytes += static_cast<char>(EscapedByte(c));
        run = i + 1;
    }
    bytes += QStringView(path).mid(run).toUtf8();
    return bytes;
}

QString PathFromNativeBytes(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text += QChar(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
            least = 0x10000;
        }
        // Checked before the loop, so that a sequence cut off by the end is never read past it.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0u) == 0x80u;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, encoded surrogates and values past U+10FFFF are no valid UTF-8.
        valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        // Only the lead byte is escaped and the next is tried afresh: E2 82 41 gives U+DCE2,
        // U+DC82 and "A".
        if (!valid) {
            text += QChar(static_cast<char16_t>(kEscapedByteBase + lead));
            ++i;
            continue;
        }
        text += QString::fromUcs4(&code, 1);
        i += length;
    }
    return text;
}

} // namespace zumir
