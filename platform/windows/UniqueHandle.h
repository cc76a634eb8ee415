#pragma once
// The one owner of a Windows handle (a file, a port, an event, a process, a token): closed with
// the object. Kept free of <windows.h>, whose HANDLE is a void*. Windows side of platform/ only.

namespace zumir {

class UniqueHandle {
public:
    UniqueHandle() = default;
    // Takes h; null and INVALID_HANDLE_VALUE (what CreateFileW returns on failure) are none.
    explicit UniqueHandle(void* h) : h_(h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle();

    void* Get() const { return h_; }
    bool IsOpen() const;
    void* Release();
    // Closes the handle held (CloseHandle) and takes h. False when the close failed (the handle
    // is gone either way).
    bool Reset(void* h = nullptr);

private:
    void* h_ = nullptr;
};

} // namespace zumir
