#pragma once
// The bytes of a log file and the text they hold: the encodings, told apart by their marks, and
// the line breaks of the text.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zumir {

// The encodings a log file is read and written in: the code page without a mark, the others
// after theirs.
enum class LogEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The one line break of a log text.
inline const QString kLogLineBreak = QStringLiteral("\r\n");

// What a log file's bytes hold.
struct DecodedLog {
    // Every line break CR LF: a lone CR and a lone LF each become one.
    QString text;
    // The encoding the mark names; the code page when there is none.
    LogEncoding encoding = LogEncoding::Ansi;
};

// Decodes the bytes by their mark. A lone last byte of UTF-16 becomes U+FFFD. The bytes are let
// go before the breaks are made CR LF, so that a big file is not held twice over.
DecodedLog DecodeLog(QByteArray bytes);

// The encoding that a file beginning with these bytes is in (the first three are enough).
LogEncoding LogEncodingOfMark(QByteArrayView head);

// The mark a file in the encoding begins with (none for the code page).
QByteArray LogMark(LogEncoding encoding);

// Bytes per character unit: 2 for UTF-16, else 1. A piece of a file's body begins and ends on a
// unit.
qsizetype LogUnitSize(LogEncoding encoding);

// Decodes a piece of a file's body (the bytes after the mark), its breaks as they are. Pieces cut
// where the file's loading cuts them (after a line break, or inside a line before a byte that
// begins a character) decode together as the whole body does. atBodyStart: the piece begins
// right after the mark, where a second UTF-8 mark is dropped as the whole file's reading drops
// it.
QString DecodeLogBody(QByteArrayView piece, LogEncoding encoding, bool atBodyStart);

// CR LF, a lone CR and a lone LF all become CR LF. A text that has only CR LF is returned as it
// is, without a copy.
QString NormalizeLogBreaks(QString text);

// Whether a piece of a file's body is already what writing its text back would give: every break
// CR LF and, for UTF-8, every byte part of a valid character (and no second mark at the body's
// start). A piece must end after a line break, inside a line, or at the body's end.
bool LogBodyIsNormal(QByteArrayView piece, LogEncoding encoding, bool atBodyStart);

// Whether the bytes are UTF-8 that decodes and encodes back to themselves.
bool IsValidUtf8(QByteArrayView bytes);

// Appends the piece in the encoding, without a mark. A text may be encoded a piece at a time as
// long as no piece ends between the two units of a character.
void AppendEncoded(QByteArray& out, QStringView piece, LogEncoding encoding);

} // namespace zumir
