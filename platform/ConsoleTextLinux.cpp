#include "platform/ConsoleText.h"

#include "platform/DescriptorCalls.h"
#include "platform/NativePath.h"
#include "platform/WriteAll.h"

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zumir {

void TakeStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one. Opened for reading only: a write fails (EBADF), a
        // read finds the end at once.
        const int taken = ::open("/dev/null", O_RDONLY);
        if (taken >= 0 && taken != fd)
            ::close(taken);
    }
    ::signal(SIGPIPE, SIG_IGN);
}

int WriteConsoleBytes(std::FILE* stream, const QByteArray& bytes) {
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    if (std::fflush(stream) == 0 && written && !std::ferror(stream))
        return 0;
    // A stream whose earlier write failed keeps its mark: the failure is told once, where it was.
    std::clearerr(stream);
    return errno != 0 ? errno : EIO;
}

int WriteConsoleText(std::FILE* stream, const QString& text) {
    return WriteConsoleBytes(stream, NativePathBytes(text));
}

int WriteConsoleText(int fd, const QString& text) {
    return WriteAll(fd, NativePathBytes(text));
}

int TerminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

DescriptorCallResult ReadOnce(int fd, char* buffer, qint64 size) {
    const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(size));
    if (n < 0)
        return {0, errno};
    return {n, 0};
}

} // namespace zumir
