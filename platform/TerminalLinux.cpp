/*
 * Maps a standard stream to its POSIX descriptor and asks isatty about that descriptor.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace zumir {

int DescriptorOf(StandardStream stream) {
    return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

bool IsTerminal(StandardStream stream) {
    return ::isatty(DescriptorOf(stream)) == 1;
}

} // namespace zumir
