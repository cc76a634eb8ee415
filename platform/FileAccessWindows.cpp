#include "platform/FileAccess.h"

#include "platform/DescriptorCalls.h"
#include "platform/ErrnoWindows.h"

#include "UniqueHandle.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <vector>

#include <windows.h>

#include <aclapi.h>

namespace zumir {
namespace {

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int LastError() {
    return ErrnoFromWindowsError(::GetLastError());
}

std::wstring Wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

int StatusOfHandle(HANDLE h, FileStatus& status) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        status = FileStatus{};
        return 0; // a console, a pipe or a device
    }
    if (!::GetFileInformationByHandle(h, &info))
        return LastError();
    status.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.regular = !status.directory;
    status.size =
        static_cast<qint64>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    status.identity = {info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return 0;
}

// The byte that the lock takes: far beyond any data, so that the lock keeps other writers of the
// log waiting while readers (Windows locks bytes against every access) read on.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

} // namespace

int OpenWithShare(const QString& path, int flags, unsigned long share) {
    DWORD access = 0;
    switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
        access = GENERIC_WRITE;
        break;
    case O_RDWR:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ;
        break;
    }
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) && (flags & O_EXCL))
        disposition = CREATE_NEW;
    else if ((flags & O_CREAT) && (flags & O_TRUNC))
        disposition = CREATE_ALWAYS;
    else if (flags & O_CREAT)
        disposition = OPEN_ALWAYS;
    else if (flags & O_TRUNC)
        disposition = TRUNCATE_EXISTING;
    UniqueHandle h(::CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.IsOpen()) {
        errno = LastError();
        // Windows refuses a folder as "access denied"; say what it is, as Linux does.
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
        return -1;
    }
    // The C library's descriptor over the handle: binary, and appending where asked.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.Get()),
                                     (flags & (O_APPEND | O_RDONLY | O_WRONLY | O_RDWR)) |
                                         _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        h.Reset();
        errno = EMFILE;
        return fd;
    }
    // The descriptor owns the handle now (UniqueFd closes it).
    (void)h.Release();
    return fd;
}

UniqueFd OpenFile(const QString& path, int flags, unsigned /*mode*/) {
    // Shared for reading, writing and deleting, as a Linux open is: a file open here can still
    // be replaced by a rename.
    return UniqueFd(
        OpenWithShare(path, flags, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
}

int StatusOfPath(const QString& path, FileStatus& status) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    const UniqueHandle h(
        ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.IsOpen()) {
        // Held without any sharing: what the attributes say.
        status = FileStatus{};
        status.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        status.regular = !status.directory;
        return 0;
    }
    return StatusOfHandle(h.Get(), status);
}

bool IsOwnRegularFile(const QString& path) {
    // A link or junction is a reparse point.
    const std::wstring name = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    // The user's own: owned by the user, or by the owner this user's files get (the
    // Administrators group for an elevated administrator).
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool own = false;
    HANDLE opened = nullptr;
    if (owner && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        const UniqueHandle token(opened);
        for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            ::GetTokenInformation(token.Get(), kind, nullptr, 0, &size);
            std::vector<char> buffer(size);
            if (size == 0 || !::GetTokenInformation(token.Get(), kind, buffer.data(), size, &size))
                continue;
            // TOKEN_USER and TOKEN_OWNER both begin with the SID's address.
            PSID sid = kind == TokenUser
                           ? reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid
                           : reinterpret_cast<const TOKEN_OWNER*>(buffer.data())->Owner;
            if (::EqualSid(owner, sid)) {
                own = true;
                break;
            }
        }
    }
    ::LocalFree(descriptor);
    return own;
}

int StatusOfFile(int fd, FileStatus& status) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE)
        return EBADF;
    return StatusOfHandle(h, status);
}

DescriptorCallResult ReadOnceAt(int fd, qint64 at, char* buffer, qint64 size) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE)
        return {0, EBADF};
    // A read at an offset moves a synchronous handle's position on Windows: it is put back
    // after, so that the file's position stays where it was, as pread leaves it.
    LARGE_INTEGER position{};
    const bool positioned = ::SetFilePointerEx(h, LARGE_INTEGER{}, &position, FILE_CURRENT) != 0;
    OVERLAPPED atOffset{};
    const auto offset = static_cast<std::uint64_t>(at);
    atOffset.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    atOffset.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = static_cast<DWORD>(std::min<qint64>(size, qint64{1} << 30));
    DWORD n = 0;
    const bool read = ::ReadFile(h, buffer, want, &n, &atOffset) != 0;
    const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
    if (positioned)
        ::SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
    if (!read)
        return {0, error == ERROR_HANDLE_EOF ? 0 : ErrnoFromWindowsError(error)};
    return {static_cast<qint64>(n), 0};
}

int CloseDescriptor(int fd) {
    return ::_close(fd) == 0 ? 0 : errno;
}

int SyncFile(int fd) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE)
        return EBADF;
    return ::FlushFileBuffers(h) ? 0 : LastError();
}

void SyncFolder(const QString& /*folder*/) {
    // NTFS keeps a new name with the file's own flush.
}

int TruncateFile(int fd, qint64 size) {
    return ::_chsize_s(fd, size);
}

int CloseFile(UniqueFd& fd) {
    if (!fd.IsOpen())
        return 0;
    return CloseDescriptor(fd.Release());
}

int TryLockFile(int fd) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE)
        return EBADF;
    OVERLAPPED region{};
    region.OffsetHigh = kLockOffsetHigh;
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region))
        return 0;
    const DWORD code = ::GetLastError();
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                    : ErrnoFromWindowsError(code);
}

void UnlockFile(int fd) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED region{};
    region.OffsetHigh = kLockOffsetHigh;
    ::UnlockFileEx(h, 0, 1, 0, &region);
}

int MakeFolder(const QString& path) {
    if (::CreateDirectoryW(Wide(path).c_str(), nullptr))
        return 0;
    return LastError();
}

int RemoveFile(const QString& path) {
    return ::DeleteFileW(Wide(path).c_str()) ? 0 : LastError();
}

bool IsTerminal(int fd) {
    DWORD mode = 0;
    return ::GetConsoleMode(HandleOf(fd), &mode) != 0;
}

} // namespace zumir
