#pragma once
#include <fcntl.h>

namespace zumir {

constexpr int kOpenNoWait = 0;

} // namespace zumir
