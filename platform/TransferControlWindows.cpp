/*
 * Carries a cancel request as an atomic flag plus a Windows event: Cancel sets both, Reset clears
 * both, and WaitCancelled sleeps on the event but answers from the flag.
 */
#include "platform/SerialDevice.h"

#include <algorithm>

#include <windows.h>

namespace zumir {

// A manual-reset event: set by Cancel, it stays set for every later wait until Reset.
TransferControl::TransferControl() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TransferControl::~TransferControl() {
    if (event_)
        ::CloseHandle(event_);
}

void TransferControl::Cancel() {
    cancelled_.store(true);
    if (event_)
        ::SetEvent(event_);
}

bool TransferControl::Cancelled() const {
    return cancelled_.load();
}

void TransferControl::Reset() {
    if (event_)
        ::ResetEvent(event_);
    cancelled_.store(false);
    progress_.store(0);
}

bool TransferControl::WaitCancelled(int milliseconds) const {
    if (Cancelled())
        return true;
    // A negative time counts as zero: cast straight to DWORD, -1 would become INFINITE.
    const DWORD wait = static_cast<DWORD>(std::max(milliseconds, 0));
    if (event_)
        ::WaitForSingleObject(event_, wait);
    else
        ::Sleep(std::min<DWORD>(wait, kCancelPollMs));
    return Cancelled();
}

} // namespace zumir
