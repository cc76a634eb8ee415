#pragma once
// File names as the system's calls take them. Linux names are bytes, usually UTF-8 but not always
// (a name copied from an old disk, a Windows-1251 archive); every such name must reach the same
// file that was named, and be written back under the same bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace zumir {

// Each byte of a name that is no part of valid UTF-8 stands in the text as a character of its
// own, U+DC00 + the byte (U+DC80…U+DCFF, a lone surrogate that no valid UTF-8 decodes to), as
// Python's "surrogateescape" keeps it; every other character is itself.
constexpr char16_t kEscapedByteBase = 0xDC00;
// Whether the character stands for such a byte, and which.
bool IsEscapedByte(QChar c);
unsigned char EscapedByte(QChar c);

// The bytes of a name: UTF-8, with each escaped byte back as itself.
QByteArray NativePathBytes(const QString& path);
// The text of a name's bytes: UTF-8 decoded, each byte that is not part of a valid sequence
// escaped. NativePathBytes(PathFromNativeBytes(b)) == b for any bytes b.
QString PathFromNativeBytes(QByteArrayView bytes);

// The program's arguments after its name, file names unchanged: on Linux argv's bytes through
// PathFromNativeBytes (QCoreApplication::arguments() turns invalid bytes into U+FFFD, which
// names no file), on Windows the UTF-16 command line. The application object must exist.
QStringList ProgramArguments(int argc, char* argv[]);

} // namespace zumir
