#pragma once
// Texts the event log's test programs and the window's share: the lines a run writes and a text in
// each encoding a log file may have.
#include "log/LogCodec.h"
#include "platform/AnsiCodePage.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

namespace zumir::test {

inline const QString kEntry = QStringLiteral(" Вход в программу");
// ">>ВЫХОД"
inline const QString kExitWord = QStringLiteral(">>ВЫХОД");

// How many lines of the text (its breaks LF) end with the exit word.
inline int ExitLines(const QString& text) {
    int n = 0;
    for (const QString& line : text.split(u'\n'))
        if (line.endsWith(kExitWord))
            ++n;
    return n;
}

// The text in the encoding, without the mark a log file starts with.
inline QByteArray EncodeWithoutMark(const QString& text, LogEncoding encoding) {
    switch (encoding) {
    case LogEncoding::Ansi:
        return ToAnsi(text);
    case LogEncoding::Utf8:
        return QStringEncoder(QStringEncoder::Utf8).encode(text);
    case LogEncoding::Utf16LE:
        return QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case LogEncoding::Utf16BE:
        return QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    }
    return {};
}

} // namespace zumir::test
