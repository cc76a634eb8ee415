#include "platform/WriteAll.h"

#include "platform/DescriptorCalls.h"

#include <cerrno>

namespace zumir {

int WriteAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DescriptorCallResult written = WriteOnce(fd, p, left);
        if (written.error == EINTR)
            continue;
        if (written.error != 0)
            return written.error;
        // A write that takes nothing would never end the loop.
        if (written.bytes == 0)
            return EIO;
        p += written.bytes;
        left -= written.bytes;
    }
    return 0;
}

} // namespace zumir
