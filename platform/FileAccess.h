#pragma once
// Files through descriptors, the same on every system: paths are Unicode text (UTF-16 on Windows,
// so Cyrillic folders work), every error is an errno value (SystemErrorText tells it in Russian).
// Open flags are the ones every C library has (O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_EXCL,
// O_APPEND, O_TRUNC) and kOpenNoWait; descriptors are not inherited by child processes, and on
// Windows bytes are never translated.
#include "platform/ExclusiveFile.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// kOpenNoWait: open a device or pipe without waiting for its other end (O_NONBLOCK on Linux;
// nothing waits on Windows).
#include "NativeFile.h"

namespace zumir {

// open(2) of path. Fails with errno set.
UniqueFd OpenFile(const QString& path, int flags, unsigned mode = 0666);

// A file made by CreateNewFile: open for writing, and its name.
struct NewFile {
    UniqueFd fd;
    QString path;
};

// More names than any folder of this program fills in one second; past them the folder is taken
// to be unusable.
constexpr int kMostNewFileNames = 1000;

// Makes a new file under the first of nameOf(1), nameOf(2), ... nameOf(kMostNewFileNames) that
// is free, so that no file is ever replaced: O_EXCL, a name that exists (even as a link to
// nothing) is never written through. Fails with EEXIST when every name is taken, else with the
// errno value of the open that failed; the failure's path is the name tried last.
Outcome<NewFile> CreateNewFile(const std::function<QString(int copy)>& nameOf);

// Which file a path or descriptor leads to.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    bool directory = false;
    // A plain file on a disk: no folder, device or pipe.
    bool regular = false;
    qint64 size = 0;
    FileIdentity identity;
};

// What path (links followed) or the open file is; 0, or the errno value (ENOENT: nothing there).
int StatusOfPath(const QString& path, FileStatus& status);
int StatusOfFile(int fd, FileStatus& status);

// Whether the path itself (a symbolic link or other reparse point not followed) is a regular file
// of this user: the only kind of file a program may write anew whole under the same name.
bool IsOwnRegularFile(const QString& path);

// Up to size bytes from offset at into buffer, going on after short reads and interruptions until
// size bytes are there or the file ends; got is how many arrived. 0, or the errno value of the
// read that failed (got keeps what arrived before it).
int ReadAt(int fd, qint64 at, char* buffer, qint64 size, qint64& got);

// The file's data on the disk (fdatasync; FlushFileBuffers). 0 or the errno value.
int SyncFile(int fd);
// A new name in the folder on the disk too, where the system needs it (fsync of the folder).
void SyncFolder(const QString& folder);
// Cuts the file to size bytes. 0 or the errno value.
int TruncateFile(int fd, qint64 size);
// close(2) with its result: 0 or the errno value. The descriptor is gone either way.
int CloseFile(UniqueFd& fd);

// The exclusive lock on the whole file that writers of a shared file take in turn (flock on
// Linux, LockFileEx on Windows), without waiting: 0, EWOULDBLOCK while another open file holds
// it, or another errno value. It goes with UnlockFile or the close.
int TryLockFile(int fd);
void UnlockFile(int fd);

// Makes the folder; 0, or the errno value (EEXIST: something is there already).
int MakeFolder(const QString& path);
// Makes the folder and those above it that are missing: 0, or the errno value of the step that
// failed (ENOTDIR where something that is no folder is in the way, a link to nothing included).
int MakeFolders(const QString& path);
// Removes the file; 0 or the errno value.
int RemoveFile(const QString& path);

// Whether the descriptor is a terminal or console a person reads.
bool IsTerminal(int fd);

} // namespace zumir
