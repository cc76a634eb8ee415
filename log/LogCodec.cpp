/*
 * Turns the bytes of a log into text and back. Reading goes from the mark to an encoding, then the
 * body after the mark is decoded and its breaks made CR LF; writing starts from the mark and
 * appends encoded pieces. A second path answers from the bytes alone whether such a round trip
 * would change them, so its tests must stay in step with what decoding, normalizing and encoding
 * do. The functions keep no state between calls, so a caller working in pieces passes the encoding
 * and the body-start flag each time.
 */
#include "log/LogCodec.h"

#include "platform/AnsiCodePage.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <utility>

namespace zumir {
namespace {

QString DecodeUtf16(const char* data, qsizetype size, bool bigEndian) {
    const qsizetype units = size / 2;
    // Uninitialized, so each unit must be written below: 5 bytes give 2 whole units and one slot
    // for the replacement character.
    QString text(units + (size % 2), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = bigEndian ? qFromBigEndian<char16_t>(data + 2 * i)
                           : qFromLittleEndian<char16_t>(data + 2 * i);
    if (size % 2)
        out[units] = 0xFFFD; // a lone last byte is no character
    return text;
}

// The array also holds a terminating zero, so views of it are made with the length 3.
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// The size test comes first because first() needs that many bytes; a shorter input is simply no
// match.
bool StartsWith(QByteArrayView bytes, QByteArrayView prefix) {
    return bytes.size() >= prefix.size() && bytes.first(prefix.size()) == prefix;
}

char16_t UnitAt(const char* data, LogEncoding encoding) {
    return encoding == LogEncoding::Utf16BE ? qFromBigEndian<char16_t>(data)
                                            : qFromLittleEndian<char16_t>(data);
}

// Eight bytes at a time: whether any of them is below 0x0E, where CR and LF lie.
bool HasByteBelow0E(const unsigned char* p) {
    quint64 word = 0;
    std::memcpy(&word, p, sizeof word);
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    // A byte under 0x0E borrows and gets its high bit set: 0x0D - 0x0E gives 0xFF. ~word drops
    // bytes that had the bit already, such as 0x90, which gives 0x82. A borrow can mark a
    // neighbour wrongly, but only above a true hit, so the yes or no stays exact.
    return ((word - kOnes * 0x0E) & ~word & kHighs) != 0;
}

// Every CR followed by LF and every LF after a CR, in units of one byte.
bool BreaksAreCrLf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // A hit may be a tab or another control byte, so it only ends the skipping; the tests
        // below decide, and skipping resumes one byte or one pair later. The last bytes short of
        // eight are taken singly.
        while (i + 8 <= n && !HasByteBelow0E(p + i))
            i += 8;
        if (i >= n)
            break;
        if (p[i] == '\r') {
            // A CR as the piece's last byte counts as lone, so a piece must not be cut inside a CR
            // LF.
            if (i + 1 >= n || p[i + 1] != '\n')
                return false;
            i += 2;
            continue;
        }
        if (p[i] == '\n')
            return false; // a CR LF pair is passed whole
        ++i;
    }
    return true;
}

// The same in units of two bytes.
bool BreaksAreCrLf16(QByteArrayView bytes, LogEncoding encoding) {
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = UnitAt(bytes.data() + 2 * i, encoding);
        if (unit == u'\r') {
            if (i + 1 >= units || UnitAt(bytes.data() + 2 * (i + 1), encoding) != u'\n')
                return false;
            ++i;
        } else if (unit == u'\n') {
            return false;
        }
    }
    return true;
}

} // namespace

// Too short a head matches no mark: EF BB alone gives the code page.
LogEncoding LogEncodingOfMark(QByteArrayView head) {
    if (StartsWith(head, QByteArrayView(kUtf8Mark, 3)))
        return LogEncoding::Utf8;
    if (StartsWith(head, QByteArrayView("\xFF\xFE", 2)))
        return LogEncoding::Utf16LE;
    if (StartsWith(head, QByteArrayView("\xFE\xFF", 2)))
        return LogEncoding::Utf16BE;
    return LogEncoding::Ansi;
}

qsizetype LogUnitSize(LogEncoding encoding) {
    return encoding == LogEncoding::Utf16LE || encoding == LogEncoding::Utf16BE ? 2 : 1;
}

QString DecodeLogBody(QByteArrayView piece, LogEncoding encoding, bool atBodyStart) {
    switch (encoding) {
    case LogEncoding::Ansi:
        return FromAnsi(piece.data(), piece.size());
    case LogEncoding::Utf8: {
        // A file's reading drops one more mark right after the first; anywhere else U+FEFF is a
        // character like any other.
        if (atBodyStart && StartsWith(piece, QByteArrayView(kUtf8Mark, 3)))
            piece = piece.sliced(3);
        // Stateless, since no later call would complete a character cut off at the end.
        // ConvertInitialBom keeps a leading U+FEFF, which the decoder would otherwise swallow at
        // the start of any piece.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(piece);
    }
    case LogEncoding::Utf16LE:
    case LogEncoding::Utf16BE:
        return DecodeUtf16(piece.data(), piece.size(), encoding == LogEncoding::Utf16BE);
    }
    return QString();
}

// The first pass finds the first lone break and counts them all; the second copies from there on.
QString NormalizeLogBreaks(QString text) {
    const qsizetype size = text.size();
    const QChar* in = text.constData();
    qsizetype firstOdd = -1;
    qsizetype extra = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i] == u'\r') {
            if (i + 1 < size && in[i + 1] == u'\n') {
                ++i;
                continue;
            }
        } else if (in[i] != u'\n') {
            continue;
        }
        if (firstOdd < 0)
            firstOdd = i;
        ++extra;
    }
    if (firstOdd < 0)
        return text;
    QString out;
    // Each lone break grows by one unit, so this is the exact final length: "a\nb\r\nc\r" has 7
    // units and 2 lone breaks, giving 9.
    out.reserve(size + extra);
    out.append(in, firstOdd);
    for (qsizetype i = firstOdd; i < size; ++i) {
        const QChar c = in[i];
        if (c == u'\r') {
            out.append(kLogLineBreak);
            if (i + 1 < size && in[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out.append(kLogLineBreak);
        } else {
            out.append(c);
        }
    }
    return out;
}

bool IsValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            // Whole words of ASCII are passed until one has a high bit set; the byte loop then
            // finds where in it.
            while (i + 8 <= n) {
                quint64 word = 0;
                std::memcpy(&word, p + i, sizeof word);
                if ((word & 0x8080808080808080ULL) != 0)
                    break;
                i += 8;
            }
            while (i < n && p[i] < 0x80)
                ++i;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and code points beyond
        // U+10FFFF.
        const unsigned char lead = p[i];
        qsizetype length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // A continuation byte without a lead, C0 or C1, which begin only overlong forms, or F5
            // and above.
            return false;
        }
        // The length test must come first: it keeps the reads of the following bytes inside the
        // view, and makes a character cut off at the end invalid.
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (qsizetype k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool LogBodyIsNormal(QByteArrayView piece, LogEncoding encoding, bool atBodyStart) {
    switch (encoding) {
    case LogEncoding::Ansi:
        return BreaksAreCrLf8(piece);
    case LogEncoding::Utf8:
        return !(atBodyStart && StartsWith(piece, QByteArrayView(kUtf8Mark, 3))) &&
               BreaksAreCrLf8(piece) && IsValidUtf8(piece);
    case LogEncoding::Utf16LE:
    case LogEncoding::Utf16BE:
        // An odd byte would come back as the two bytes of U+FFFD. Unpaired surrogates need no
        // test, since decoding and encoding copy UTF-16 units as they are.
        return piece.size() % 2 == 0 && BreaksAreCrLf16(piece, encoding);
    }
    return false;
}

DecodedLog DecodeLog(QByteArray bytes) {
    DecodedLog decoded;
    decoded.encoding = LogEncodingOfMark(bytes);
    // The mark was just found in these bytes, so slicing off its length stays in range, even when
    // nothing follows it.
    QString text = DecodeLogBody(QByteArrayView(bytes).sliced(LogMark(decoded.encoding).size()),
                                 decoded.encoding, true);
    // QByteArray shares its data, so this frees memory only when the caller has kept no copy.
    bytes = QByteArray();
    decoded.text = NormalizeLogBreaks(std::move(text));
    return decoded;
}

// Must agree with LogEncodingOfMark: the size of this mark is also where the body is taken to
// begin.
QByteArray LogMark(LogEncoding encoding) {
    switch (encoding) {
    case LogEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case LogEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case LogEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    case LogEncoding::Ansi:
        break;
    }
    return QByteArray();
}

void AppendEncoded(QByteArray& out, QStringView piece, LogEncoding encoding) {
    switch (encoding) {
    case LogEncoding::Ansi:
        out.append(ToAnsi(piece));
        break;
    case LogEncoding::Utf8:
        out.append(piece.toUtf8());
        break;
    case LogEncoding::Utf16LE:
    case LogEncoding::Utf16BE: {
        const qsizetype start = out.size();
        out.resize(start + 2 * piece.size());
        // Taken after the resize, which may move the buffer; what out held before, such as a mark,
        // stays in front.
        char* dst = out.data() + start;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const char16_t unit = piece[i].unicode();
            if (encoding == LogEncoding::Utf16LE)
                qToLittleEndian(unit, dst + 2 * i);
            else
                qToBigEndian(unit, dst + 2 * i);
        }
        break;
    }
    }
}

} // namespace zumir
