/*
 * Makes one write call and returns its count or errno; short writes and EINTR are left to
 * WriteAll.
 */
#include "platform/DescriptorCalls.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace zumir {

DescriptorCallResult WriteOnce(int fd, const char* data, qint64 size) {
    const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
    if (n < 0)
        return {0, errno};
    return {n, 0};
}

} // namespace zumir
