/*
 * Supplies the Linux choice as a string literal, so nobody frees it.
 */
#include "platform/TextLayoutPlatform.h"

namespace zumir {

const char* TextLayoutPlatform() {
    return "offscreen";
}

} // namespace zumir
