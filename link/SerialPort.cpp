#include "link/SerialPort.h"

namespace zumir {

void ScanPorts() {}

} // namespace zumir
