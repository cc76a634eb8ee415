#pragma once
// The wait for written bytes to leave the line, the same on every system: the driver's output
// queue is watched about when it should be empty, as neither system's own drain can be bounded
// or woken. For the serial devices of platform/.
#include "platform/SerialDevice.h"

#include <chrono>
#include <cstddef>
#include <functional>

namespace zumir {

// Waits until the n bytes written have left the line: queued() (the bytes written and not yet
// sent) is looked at about when it should be empty at bytesPerSecond (0: unknown), at least every
// 10 ms and at most every millisecond; control shows the bytes that have left meanwhile. Each
// wait between looks is waitUntil(a time point), false when it ended the drain (cancelled, the
// port failed). True once the queue is empty; false at until or when a wait failed.
bool WaitForDrain(std::size_t n, double bytesPerSecond, std::chrono::steady_clock::time_point until,
                  TransferControl& control, const std::function<std::size_t()>& queued,
                  const std::function<bool(std::chrono::steady_clock::time_point)>& waitUntil);

} // namespace zumir
