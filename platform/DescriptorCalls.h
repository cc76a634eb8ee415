#pragma once
// The single system calls under the shared loops of platform/ (WriteAll, ReadAt, UniqueFd): each
// system's file has the call alone, the loop around it is written once. For platform/ only.
#include <QtGlobal>

namespace zumir {

// What one call moved: its bytes (0 at the end of a file, for a read), or the errno value of
// its failure (EINTR: interrupted before it moved anything, to be made again).
struct DescriptorCallResult {
    qint64 bytes = 0;
    int error = 0;
};

// One write(2) of up to size bytes from data (the system may take fewer).
DescriptorCallResult WriteOnce(int fd, const char* data, qint64 size);
// One read of up to size bytes from offset at into buffer, leaving the file position alone
// (pread(2)).
DescriptorCallResult ReadOnceAt(int fd, qint64 at, char* buffer, qint64 size);
// One read(2) of up to size bytes at the descriptor's position (a pipe, a terminal), bytes as
// they are (no line break translated on Windows).
DescriptorCallResult ReadOnce(int fd, char* buffer, qint64 size);
// close(2); 0 or the errno value. The descriptor is gone either way.
int CloseDescriptor(int fd);

} // namespace zumir
