#pragma once
// The line settings record of a Windows port: a DCB, kept as its bytes so that the interface does
// not bring <windows.h> into every file that includes it (SerialWindows.cpp checks the size).
#include <array>

namespace zumir {

struct NativeLineRecord {
    alignas(4) std::array<unsigned char, 28> bytes{};
};

} // namespace zumir
