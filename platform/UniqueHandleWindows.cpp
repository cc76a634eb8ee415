/*
 * Moves ownership of a Windows handle through Release and Reset, which closes the old one.
 */
#include "UniqueHandle.h"

#include <windows.h>

namespace zumir {

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

UniqueHandle::~UniqueHandle() {
    Reset();
}

bool UniqueHandle::IsOpen() const {
    return h_ != nullptr && h_ != INVALID_HANDLE_VALUE;
}

void* UniqueHandle::Release() {
    void* const h = h_;
    h_ = nullptr;
    return h;
}

bool UniqueHandle::Reset(void* h) {
    // With nothing open, the short circuit skips CloseHandle and counts as success.
    const bool closed = !IsOpen() || ::CloseHandle(h_);
    h_ = h;
    return closed;
}

} // namespace zumir
