#pragma once
// Opening a file "without sharing": the closest Linux has is an exclusive flock that another
// program's open of the same file with a lock of its own runs into.
#include <QString>

namespace zumir {

// An open file descriptor, closed with the object.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();
    void Reset();

private:
    int fd_ = -1;
};

// open(2) of path with flags (O_CLOEXEC is added) followed by flock(LOCK_EX | LOCK_NB). Fails,
// with errno set, when the file cannot be opened or another open file holds a lock on it
// (errno EWOULDBLOCK then).
UniqueFd OpenWithoutSharing(const QString& path, int flags, unsigned mode = 0666);
// The same for a path in the file system's own bytes.
UniqueFd OpenWithoutSharing(const char* path, int flags, unsigned mode = 0666);

} // namespace zumir
