/*
 * Builds loops and retries on top of single system calls that each platform supplies. A range is
 * read piece by piece, a new file goes under the first free name, and missing folders are made
 * from the top down. Failures come back as errno values.
 */
#include "platform/FileAccess.h"

#include "platform/DescriptorCalls.h"

#include <QFileInfo>

#include <cerrno>

namespace zumir {

int ReadAt(int fd, qint64 at, char* buffer, qint64 size, qint64& got) {
    got = 0;
    while (got < size) {
        // If 100 of 300 bytes have arrived, the next call asks for 200 at offset at + 100.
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
        // Only a taken name is worth another try; other errors end the search at once.
        if (errno != EEXIST)
            return Failure{errno, path};
    }
    return Failure{EEXIST, path};
}

int MakeFolders(const QString& path) {
    FileStatus status;
    const int found = StatusOfPath(path, status);
    if (found == 0)
        return status.directory ? 0 : ENOTDIR;
    if (found != ENOENT)
        return found;
    const QString parent = QFileInfo(path).path();
    // The root is its own parent, which would otherwise recurse forever.
    if (parent != path)
        if (const int error = MakeFolders(parent); error != 0)
            return error;
    const int made = MakeFolder(path);
    if (made != EEXIST)
        return made;
    // Something came in the way: a folder made meanwhile will do, a link to nothing will not.
    const int again = StatusOfPath(path, status);
    return again != 0 ? again : status.directory ? 0 : ENOTDIR;
}

} // namespace zumir
