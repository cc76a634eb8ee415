#pragma once
// The system's 8-bit ("ANSI") code page: Windows-1251 on every machine this program runs on.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace zumir {

// Text to Windows-1251 bytes. A character the code page lacks becomes '?' (0x3F), one per
// character, as the Windows conversion gives its default character.
QByteArray ToAnsi(QStringView text);

// Windows-1251 bytes to text. Every byte has a character, so nothing is lost.
QString FromAnsi(const char* bytes, qsizetype length);
inline QString FromAnsi(const QByteArray& bytes) {
    return FromAnsi(bytes.constData(), bytes.size());
}

} // namespace zumir
