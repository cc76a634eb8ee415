#include "model/ImageConversions.h"

namespace zumir {

void DecodeImage(const ImageBytes&, RowTypeStore&, TableWindow&) {}
void EncodeImage(ImageBytes&, const RowTypeStore&, TableWindow&) {}

} // namespace zumir
