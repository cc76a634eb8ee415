#pragma once
// Texts that come from outside (file names, paths, device names, a table's fields) as the log and
// a terminal show them: a character that would break the line, start one of its own, steer the
// terminal or turn the line's reading order is written out as an escape, so that no such text can
// forge a log line or a message. One rule for the window, its log and the command-line tool.
#include <QString>
#include <QStringView>

namespace zumir {

// Whether the character is shown escaped: a control code (0x00..0x1F, 0x7F, 0x80..0x9F), the line
// and paragraph separators U+2028 and U+2029, and the controls of reading direction that embed,
// override or isolate (U+202A..U+202E, U+2066..U+2069).
bool IsEscapedCharacter(char16_t unit);

// The text with every such character written as \xHH (below 0x100) or \uHHHH, lower-case hex
// digits, and each byte of a file name that is no UTF-8 (NativePath's U+DC80…U+DCFF) as \xHH;
// everything else, a backslash included, stays as it is. A text without them comes back unchanged,
// so the rule may be applied twice.
QString Printable(QStringView text);

} // namespace zumir
