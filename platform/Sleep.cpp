/*
 * Blocks through the standard library's sleep_for, so a pause may run longer than asked.
 */
#include "platform/Sleep.h"

#include <chrono>
#include <thread>

namespace zumir {

void Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace zumir
