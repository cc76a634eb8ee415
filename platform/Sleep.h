#pragma once

namespace zumir {

// Pauses the calling thread; the window neither repaints nor responds meanwhile.
void Sleep(unsigned milliseconds);

} // namespace zumir
