#include "platform/SafeReplace.h"

#include "platform/ErrnoWindows.h"
#include "platform/ReplaceCalls.h"

#include "UniqueHandle.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

namespace zumir {
namespace {

// The longest file name, in UTF-8 bytes, that every Windows file system takes.
constexpr std::size_t kMaxNameBytes = 255;

// The byte that writers of a shared file lock (FileAccessWindows.cpp: TryLockFile).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

int LastError() {
    return ErrnoFromWindowsError(::GetLastError());
}

// The writers' lock of a shared file (the region the appends lock), waited for up to patience
// while others hold it for a moment.
bool LockWriters(HANDLE file, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        OVERLAPPED region{};
        region.OffsetHigh = kLockOffsetHigh;
        if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &region))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::Sleep(1);
    }
}

std::wstring Wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// FileRenameInfoEx (Windows 10 1607), which the headers declare only for a newer _WIN32_WINNT.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Gives the open file (opened with DELETE access) the name in its own folder, replacing the file
// of that name even while others have it open (with FILE_SHARE_DELETE, as this program opens
// every file): POSIX semantics, the old file lives on unnamed for those who hold it. Windows 10
// 1709 and later on NTFS; elsewhere it fails and the caller renames by name.
bool RenameOver(HANDLE file, const std::wstring& name) {
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // The flags share the first member with the older ReplaceIfExists.
    const DWORD flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    std::memcpy(buffer.data(), &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), info->FileNameLength);
    return ::SetFileInformationByHandle(file, kFileRenameInfoEx, info,
                                        static_cast<DWORD>(buffer.size())) != 0;
}

} // namespace

void RemoveStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    const std::string base = target.fileName().toStdString();
    const QDir folder = target.absoluteDir();
    // Every name that begins with a dot: a shortened temporary holds only the start of the
    // target's name (TemporaryOwner tells them apart).
    const std::wstring pattern = Wide(folder.filePath(QStringLiteral(".*")));
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const long self = static_cast<long>(::GetCurrentProcessId());
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const QString name = QString::fromWCharArray(found.cFileName);
        const long owner = TemporaryOwner(name.toStdString(), base);
        if (owner <= 0 || owner == self)
            continue;
        // A process that runs, or that this user may not look at, keeps its temporary.
        const UniqueHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(owner)));
        if (process.IsOpen()) {
            DWORD code = 0;
            const bool running = ::GetExitCodeProcess(process.Get(), &code) && code == STILL_ACTIVE;
            if (running)
                continue;
        } else if (::GetLastError() != ERROR_INVALID_PARAMETER) {
            continue;
        }
        ::DeleteFileW(Wide(folder.filePath(name)).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

namespace replace {

int FindTarget(const QString& path, ReplaceTarget& target) {
    target.path = path;
    target.wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(target.wide.c_str());
    target.exists = attributes != INVALID_FILE_ATTRIBUTES;
    target.directory = target.exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    target.regular = true;
    return 0;
}

int OpenTarget(const ReplaceTarget& target, bool lockNow, OwnedFile& held) {
    // Shared, so that the writers' lock, not the open, tells another program's hold; one that
    // holds the target without sharing refuses the open itself.
    held.Reset(::CreateFileW(target.wide.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held.IsOpen())
        return LastError();
    if (lockNow && IsRegular(target, held) &&
        !LockWriters(held.Get(), std::chrono::milliseconds(0)))
        return EWOULDBLOCK;
    return 0;
}

bool IsRegular(const ReplaceTarget& /*target*/, const OwnedFile& held) {
    return ::GetFileType(held.Get()) == FILE_TYPE_DISK;
}

int CreateTemporary(const ReplaceTarget& target, int attempt, OwnedFile& temp, ReplaceName& name,
                    bool& taken) {
    const QFileInfo info(target.path);
    const long pid = static_cast<long>(::GetCurrentProcessId());
    // A name takes at most 255 UTF-16 units; as many bytes of UTF-8 are never more units.
    name = Wide(info.absolutePath() + u'/' +
                QString::fromStdString(
                    TemporaryName(info.fileName().toStdString(), pid, attempt, kMaxNameBytes)));
    temp.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (temp.IsOpen())
        return 0;
    const DWORD code = ::GetLastError();
    taken = code == ERROR_FILE_EXISTS;
    return ErrnoFromWindowsError(code);
}

void TakeOverMode(const ReplaceTarget& /*target*/, const OwnedFile& /*temp*/) {
    // Windows keeps no mode to carry over: the new file has the permissions its folder gives.
}

DescriptorCallResult WriteSome(const OwnedFile& file, const char* data, qint64 size) {
    const DWORD want = static_cast<DWORD>(std::min<qint64>(size, 1 << 30));
    DWORD wrote = 0;
    if (!::WriteFile(file.Get(), data, want, &wrote, nullptr))
        return {0, LastError()};
    return {static_cast<qint64>(wrote), 0};
}

int SyncData(const OwnedFile& file) {
    return ::FlushFileBuffers(file.Get()) ? 0 : LastError();
}

int LockWithin(const OwnedFile& held, std::chrono::milliseconds patience) {
    return LockWriters(held.Get(), patience) ? 0 : EWOULDBLOCK;
}

int PutInPlace(OwnedFile& temp, const ReplaceName& name, const ReplaceTarget& target,
               OwnedFile& held) {
    // Over a target that this or another program has open too (the log's own reader, an
    // appending run): only a rename with POSIX semantics can replace it.
    if (RenameOver(temp.Get(), QFileInfo(target.path).fileName().toStdWString())) {
        (void)::FlushFileBuffers(temp.Get());
        temp.Reset();
        return 0;
    }
    if (!temp.Reset())
        return LastError();
    const DWORD how = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (::MoveFileExW(name.c_str(), target.wide.c_str(), how))
        return 0;
    // A system that will not rename over a file open here: without the lock, then.
    held.Reset();
    if (::MoveFileExW(name.c_str(), target.wide.c_str(), how))
        return 0;
    return LastError();
}

void Discard(OwnedFile& temp, const ReplaceName& name) {
    temp.Reset();
    ::DeleteFileW(name.c_str());
}

} // namespace replace

} // namespace zumir
