/*
 * Builds two retrying operations on single system calls: reading a full range and creating a file
 * under a free name.
 */
#include "platform/FileAccess.h"

#include "platform/DescriptorCalls.h"

#include <cerrno>

namespace zumir {

int ReadAt(int fd, qint64 at, char* buffer, qint64 size, qint64& got) {
    got = 0;
    while (got < size) {
        // Each round asks for what is missing: if 60 of 100 bytes came, the next asks for 40 at
        // offset at + 60.
        const DescriptorCallResult read = ReadOnceAt(fd, at + got, buffer + got, size - got);
        if (read.error == EINTR)
            continue;
        if (read.error != 0)
            return read.error;
        if (read.bytes == 0)
            break; // the end of the file
        got += read.bytes;
    }
    return 0;
}

Outcome<NewFile> CreateNewFile(const std::function<QString(int copy)>& nameOf) {
    QString path;
    for (int copy = 1; copy <= kMostNewFileNames; ++copy) {
        path = nameOf(copy);
        UniqueFd fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd.IsOpen())
            return NewFile{std::move(fd), path};
        // Only a taken name is worth another try; other errors, such as a missing folder, end the
        // search.
        if (errno != EEXIST)
            return Failure{errno, path};
    }
    return Failure{EEXIST, path};
}

} // namespace zumir
