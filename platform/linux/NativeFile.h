/*
 * Gives the Linux open flag for not waiting: O_NONBLOCK.
 */
#pragma once
#include <fcntl.h>

namespace zumir {

constexpr int kOpenNoWait = O_NONBLOCK;

} // namespace zumir
