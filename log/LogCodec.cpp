#include "log/LogCodec.h"

#include "platform/AnsiCodePage.h"

#include <QtEndian>
#include <initializer_list>
#include <utility>

namespace zumir {
namespace {

QString DecodeUtf16(const char* data, qsizetype size, bool bigEndian) {
    const qsizetype units = size / 2;
    QString text(units + (size % 2), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = bigEndian ? qFromBigEndian<char16_t>(data + 2 * i)
                           : qFromLittleEndian<char16_t>(data + 2 * i);
    if (size % 2)
        out[units] = 0xFFFD; // a lone last byte is no character
    return text;
}

// Chooses the encoding by the mark and decodes what follows it.
QString Decode(const QByteArray& bytes, LogEncoding& encoding) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        if (size < static_cast<qsizetype>(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : mark)
            if (static_cast<unsigned char>(data[i++]) != b)
                return false;
        return true;
    };
    if (startsWith({0xEF, 0xBB, 0xBF})) {
        encoding = LogEncoding::Utf8;
        return QString::fromUtf8(data + 3, size - 3);
    }
    if (startsWith({0xFF, 0xFE})) {
        encoding = LogEncoding::Utf16LE;
        return DecodeUtf16(data + 2, size - 2, false);
    }
    if (startsWith({0xFE, 0xFF})) {
        encoding = LogEncoding::Utf16BE;
        return DecodeUtf16(data + 2, size - 2, true);
    }
    encoding = LogEncoding::Ansi;
    return FromAnsi(data, size);
}

// CR LF, a lone CR and a lone LF all become CR LF. A text that has only CR LF is returned as it
// is, without a copy.
QString NormalizeBreaks(QString text) {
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

} // namespace

DecodedLog DecodeLog(QByteArray bytes) {
    DecodedLog decoded;
    QString text = Decode(bytes, decoded.encoding);
    bytes = QByteArray();
    decoded.text = NormalizeBreaks(std::move(text));
    return decoded;
}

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
