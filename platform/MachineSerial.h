#pragma once
// The machine's own serial ports behind the Windows port names, and the program's settings
// folder: terminal devices on Linux (SerialLinux), the COM ports themselves on Windows
// (SerialWindows).
#include "platform/SerialDevice.h"

#include <QString>
#include <memory>

namespace zumir {

// The serial system the program and the tool hand to what opens ports.
std::unique_ptr<SerialSystem> MachineSerialSystem();

// The device behind a port path, for messages: on Linux the entry COMn of the ports folder when
// that folder exists and holds any entry (empty when n is out of range), otherwise the n-th of
// the machine's terminals worked out now; on Windows the port path "\\.\COMn" itself. Empty when
// the port has no device.
QString DevicePathFor(const QString& path);

// The program's own settings folder: on Linux $XDG_CONFIG_HOME/zumir, or ~/.config/zumir when the
// variable is unset or not an absolute path; on Windows %LOCALAPPDATA%\zumir. Worked out afresh at
// each call; not made here.
QString ConfigFolder();

} // namespace zumir
