/*
 * Cancels serial transfers through a flag paired with an event: the flag is the answer, the event
 * only ends waits early.
 */
#include "platform/SerialDevice.h"

#include <algorithm>

#include <windows.h>

namespace zumir {

// A manual-reset event: set by Cancel, it stays set for every later wait until Reset.
TransferControl::TransferControl()
    : wake_{UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr))} {}

TransferControl::~TransferControl() = default;

void TransferControl::Cancel() {
    // The flag goes first, so that a waiter woken by the event already finds it set.
    cancelled_.store(true);
    if (wake_.event.IsOpen())
        ::SetEvent(wake_.event.Get());
}

bool TransferControl::Cancelled() const {
    return cancelled_.load();
}

void TransferControl::Reset() {
    if (wake_.event.IsOpen())
        ::ResetEvent(wake_.event.Get());
    cancelled_.store(false);
    progress_.store(0);
}

bool TransferControl::WaitCancelled(int milliseconds) const {
    if (Cancelled())
        return true;
    // A negative time would become a huge DWORD: -1 would be INFINITE, a wait without end.
    const DWORD wait = static_cast<DWORD>(std::max(milliseconds, 0));
    if (wake_.event.IsOpen())
        ::WaitForSingleObject(wake_.event.Get(), wait);
    else
        ::Sleep(std::min<DWORD>(wait, kCancelPollMs));
    return Cancelled();
}

} // namespace zumir
