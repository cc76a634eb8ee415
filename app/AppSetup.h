#pragma once

namespace zumir {

// Regional formats, the toolkit's Russian texts, the window font and the application's name.
// Needs the application object.
void SetUpApplication();

} // namespace zumir
