#include "platform/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <io.h>

namespace zumir {

int WriteAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // The C library's write takes an unsigned int count.
        const auto want = static_cast<unsigned>(std::min<qsizetype>(left, qsizetype{1} << 30));
        const int n = ::_write(fd, p, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

} // namespace zumir
