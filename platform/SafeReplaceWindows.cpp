#include "platform/SafeReplace.h"

#include "platform/ErrnoWindows.h"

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

// A failed step, carried out of the producer to the routine that cleans up.
struct WriteFailure {
    int errorNumber;
};

// The longest file name, in UTF-8 bytes, that every Windows file system takes.
constexpr std::size_t kMaxNameBytes = 255;

// The byte that writers of a shared file lock (FileAccessWindows.cpp: TryLockFile).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

int LastError() {
    return ErrnoFromWindowsError(::GetLastError());
}

void Produce(HANDLE file, const ContentProducer& produce) {
    produce([file](QByteArrayView piece) {
        const char* p = piece.data();
        qsizetype left = piece.size();
        while (left > 0) {
            const DWORD want = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
            DWORD wrote = 0;
            if (!::WriteFile(file, p, want, &wrote, nullptr))
                throw WriteFailure{LastError()};
            if (wrote == 0)
                throw WriteFailure{EIO};
            p += wrote;
            left -= wrote;
        }
    });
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

int SafeReplace(const QString& path, const ContentProducer& produce,
                const SafeReplaceOptions& options) {
    const std::wstring target = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;
    UniqueHandle held;
    if (exists) {
        // Refused, as an overwrite would be, when another program holds the target without
        // sharing (or its writers' lock) or it may not be written. The lock stays on the old file
        // until the new one has taken its place.
        held.Reset(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!held.IsOpen())
            return LastError();
        if (::GetFileType(held.Get()) != FILE_TYPE_DISK) {
            // A device or a pipe is written into as it stands, when that is asked for.
            if (!options.writeIntoNonRegular)
                return EINVAL;
            try {
                Produce(held.Get(), produce);
            } catch (const WriteFailure& failure) {
                return failure.errorNumber;
            }
            return 0;
        }
        // With a finishing part, the lock is taken only once the bulk is written.
        if (!options.finish && !LockWriters(held.Get(), std::chrono::milliseconds(0)))
            return EWOULDBLOCK;
    }

    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const std::string base = info.fileName().toStdString();
    const long pid = static_cast<long>(::GetCurrentProcessId());
    std::wstring tempName;
    UniqueHandle temp;
    for (int attempt = 0; attempt <= 100; ++attempt) {
        // A name takes at most 255 UTF-16 units; as many bytes of UTF-8 are never more units.
        tempName = Wide(folder + u'/' +
                        QString::fromStdString(TemporaryName(base, pid, attempt, kMaxNameBytes)));
        temp.Reset(::CreateFileW(tempName.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (temp.IsOpen() || ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!temp.IsOpen())
        return LastError();
    try {
        Produce(temp.Get(), produce);
        // On disk before it takes the old file's place, so that a crash leaves one or the other.
        if (!::FlushFileBuffers(temp.Get()))
            throw WriteFailure{LastError()};
        if (options.finish) {
            if (held.IsOpen() && !LockWriters(held.Get(), options.lockPatience))
                throw WriteFailure{EWOULDBLOCK};
            Produce(temp.Get(), options.finish);
            if (!::FlushFileBuffers(temp.Get()))
                throw WriteFailure{LastError()};
        }
        // Over a target that this or another program has open too (the log's own reader, an
        // appending run): only a rename with POSIX semantics can replace it.
        if (RenameOver(temp.Get(), info.fileName().toStdWString())) {
            (void)::FlushFileBuffers(temp.Get());
            temp.Reset();
            return 0;
        }
        if (!temp.Reset())
            throw WriteFailure{LastError()};
        const DWORD how = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
        if (::MoveFileExW(tempName.c_str(), target.c_str(), how))
            return 0;
        // A system that will not rename over a file open here: without the lock, then.
        held.Reset();
        if (::MoveFileExW(tempName.c_str(), target.c_str(), how))
            return 0;
        throw WriteFailure{LastError()};
    } catch (const WriteFailure& failure) {
        temp.Reset();
        ::DeleteFileW(tempName.c_str());
        return failure.errorNumber;
    } catch (...) {
        temp.Reset();
        ::DeleteFileW(tempName.c_str());
        throw;
    }
}

} // namespace zumir
