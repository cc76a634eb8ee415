#pragma once
// The bytes of a log file and the text they hold: the encodings, told apart by their marks, and
// the line breaks of the text.
#include <QByteArray>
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

// The mark a file in the encoding begins with (none for the code page).
QByteArray LogMark(LogEncoding encoding);

// Appends the piece in the encoding, without a mark. A text may be encoded a piece at a time as
// long as no piece ends between the two units of a character.
void AppendEncoded(QByteArray& out, QStringView piece, LogEncoding encoding);

} // namespace zumir
