#pragma once
// The console's serial port: the 30 device paths, the one port handle, the start-up probe.

namespace zumir {

// Probes \\.\COM1 .. \\.\COM30 in turn and logs each port that opens.
void ScanPorts();

} // namespace zumir
