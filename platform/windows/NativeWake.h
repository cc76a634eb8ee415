#pragma once
// What wakes a transfer's waits when it is cancelled, on Windows: a manual-reset event that the
// waits wait on beside their own.
#include "UniqueHandle.h"

namespace zumir {

struct NativeWake {
    UniqueHandle event;
    int Descriptor() const { return -1; }
    void* Event() const { return event.Get(); }
};

} // namespace zumir
