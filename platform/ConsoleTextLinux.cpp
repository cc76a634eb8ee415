/*
 * Encodes text for the locale, then writes it through the stream's buffer, flushed at once, or
 * straight to the descriptor, dropping any write error.
 */
#include "platform/ConsoleText.h"

#include "platform/WriteAll.h"

#include <QByteArray>
#include <cstdio>

namespace zumir {

void WriteConsoleText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void WriteConsoleText(int fd, const QString& text) {
    (void)WriteAll(fd, text.toLocal8Bit());
}

} // namespace zumir
