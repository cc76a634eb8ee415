#pragma once
// What wakes a transfer's waits when it is cancelled, on Linux: an eventfd that the waits poll
// beside the port.
#include "platform/ExclusiveFile.h"

namespace zumir {

struct NativeWake {
    UniqueFd descriptor;
    int Descriptor() const { return descriptor.Get(); }
    void* Event() const { return nullptr; }
};

} // namespace zumir
