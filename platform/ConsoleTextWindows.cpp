#include "platform/ConsoleText.h"

#include "platform/DescriptorCalls.h"
#include "platform/ErrnoWindows.h"
#include "platform/WriteAll.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace zumir {
namespace {

// The console behind the descriptor, or nullptr when it leads to a pipe, a file or nothing.
HANDLE ConsoleOf(int fd, DWORD& mode) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || !::GetConsoleMode(h, &mode))
        return nullptr;
    return h;
}

} // namespace

void TakeStandardStreams() {
    // A handle is never a small number taken again, and there is no SIGPIPE.
}

int WriteConsoleText(int fd, const QString& text) {
    DWORD mode = 0;
    if (const HANDLE h = ConsoleOf(fd, mode)) {
        // "\r" and "\x1b[K" redraw the progress line as on a Linux terminal.
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
            ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        const auto* p = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const auto want = static_cast<DWORD>(std::min<qsizetype>(left, 8192));
            if (!::WriteConsoleW(h, p, want, &written, nullptr))
                return ErrnoFromWindowsError(::GetLastError());
            if (written == 0)
                return EIO;
            p += written;
            left -= written;
        }
        return 0;
    }
    // Line breaks as given: the C library's text mode would make "\n" "\r\n".
    ::_setmode(fd, _O_BINARY);
    return WriteAll(fd, text.toUtf8());
}

int WriteConsoleText(std::FILE* stream, const QString& text) {
    std::fflush(stream);
    return WriteConsoleText(::_fileno(stream), text);
}

int WriteConsoleBytes(std::FILE* stream, const QByteArray& bytes) {
    std::fflush(stream);
    const int fd = ::_fileno(stream);
    ::_setmode(fd, _O_BINARY);
    return WriteAll(fd, bytes);
}

int TerminalColumns(int fd) {
    DWORD mode = 0;
    const HANDLE h = ConsoleOf(fd, mode);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!h || !::GetConsoleScreenBufferInfo(h, &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

DescriptorCallResult ReadOnce(int fd, char* buffer, qint64 size) {
    // The bytes as they are: the C library's text mode would take "\r" and stop at Ctrl+Z.
    ::_setmode(fd, _O_BINARY);
    const auto want = static_cast<unsigned>(std::min<qint64>(size, qint64{1} << 30));
    const int n = ::_read(fd, buffer, want);
    if (n < 0)
        return {0, errno};
    return {n, 0};
}

} // namespace zumir
