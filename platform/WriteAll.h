#pragma once
// One loop for writing a whole buffer to a descriptor.
#include <QByteArrayView>

namespace zumir {

// Writes every byte to fd, going on after short writes and interruptions. Returns 0, or the errno
// of the write that failed (EIO for one that took nothing).
int WriteAll(int fd, QByteArrayView bytes);

} // namespace zumir
