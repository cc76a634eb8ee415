#pragma once
// What the serial devices of platform/ share on every system: the time a write may take, and the
// wait for written bytes to leave the line (the driver's output queue is watched about when it
// should be empty, as neither system's own drain can be bounded or woken).
#include "platform/SerialDevice.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zumir {

// A count of milliseconds of a time-out record as a span of the steady clock, a millisecond
// lasting unit (shorter in tests); a day at most, which is beyond any transfer of the link and
// keeps the sums clear of overflow.
std::chrono::steady_clock::duration SpanOf(std::uint64_t milliseconds,
                                           std::chrono::microseconds unit);

// A write that may take timeLeftMs: writeUntil runs with the deadline that leaves from now, and
// the time it used is taken off timeLeftMs. What writeUntil returned.
bool WriteWithinTimeLeft(
    std::uint64_t& timeLeftMs, std::chrono::microseconds unit,
    const std::function<bool(std::chrono::steady_clock::time_point)>& writeUntil);

// Waits until the n bytes written have left the line: queued() (the bytes written and not yet
// sent) is looked at about when it should be empty at bytesPerSecond (0: unknown), at least every
// 10 ms and at most every millisecond; control shows the bytes that have left meanwhile. Each
// wait between looks is waitUntil(a time point), false when it ended the drain (cancelled, the
// port failed). True once the queue is empty; false at until or when a wait failed.
bool WaitForDrain(std::size_t n, double bytesPerSecond, std::chrono::steady_clock::time_point until,
                  TransferControl& control, const std::function<std::size_t()>& queued,
                  const std::function<bool(std::chrono::steady_clock::time_point)>& waitUntil);

} // namespace zumir
