/*
 * Supplies the Windows choice as a string literal, valid for the whole run.
 */
#include "platform/TextLayoutPlatform.h"

namespace zumir {

const char* TextLayoutPlatform() {
    return "windows";
}

} // namespace zumir
