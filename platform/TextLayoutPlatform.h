#pragma once
// The toolkit's platform a program without a window lays text out on (a PDF made from the
// command line), which needs no display.

namespace zumir {

// The name for QT_QPA_PLATFORM: "offscreen" on Linux, whose fonts come from fontconfig;
// "windows" on Windows, where the offscreen platform finds no fonts and the system's own
// platform needs no display either.
const char* TextLayoutPlatform();

} // namespace zumir
