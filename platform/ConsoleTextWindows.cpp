#include "platform/ConsoleText.h"

#include "platform/WriteAll.h"

#include <QByteArray>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace zumir {

void WriteConsoleText(int fd, const QString& text) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode)) {
        // "\r" and "\x1b[K" redraw the progress line as on a Linux terminal.
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
            ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        const auto* p = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const auto want = static_cast<DWORD>(std::min<qsizetype>(left, 8192));
            if (!::WriteConsoleW(h, p, want, &written, nullptr) || written == 0)
                return;
            p += written;
            left -= written;
        }
        return;
    }
    // Line breaks as given: the C library's text mode would make "\n" "\r\n".
    ::_setmode(fd, _O_BINARY);
    (void)WriteAll(fd, text.toUtf8());
}

void WriteConsoleText(std::FILE* stream, const QString& text) {
    std::fflush(stream);
    WriteConsoleText(::_fileno(stream), text);
}

} // namespace zumir
