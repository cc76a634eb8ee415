#include "model/ConfigImage.h"

namespace zumir {

ImageBytes ConfigImage{};

} // namespace zumir
