#include "platform/DescriptorCalls.h"

#include <algorithm>
#include <cerrno>
#include <io.h>

namespace zumir {

DescriptorCallResult WriteOnce(int fd, const char* data, qint64 size) {
    // The C library's write takes an unsigned int count.
    const auto want = static_cast<unsigned>(std::min<qint64>(size, qint64{1} << 30));
    const int n = ::_write(fd, data, want);
    if (n < 0)
        return {0, errno};
    return {n, 0};
}

} // namespace zumir
