#pragma once
// The COM ports of a Windows machine: "\\.\COMn" is the port itself.
#include "platform/MachineSerial.h"
#include "platform/SerialDevice.h"

#include <QString>
#include <chrono>

namespace zumir {

// Ports opened without sharing and with overlapped transfers, which a cancel event or their
// deadline ends.
class WindowsSerialSystem : public SerialSystem {
public:
    // timeUnit is how long one millisecond of the time-out record (and of a write's time limit)
    // lasts; tests shorten it to run real time-outs quickly.
    explicit WindowsSerialSystem(std::chrono::microseconds timeUnit = std::chrono::milliseconds(1))
        : timeUnit_(timeUnit) {}

    using SerialSystem::Open;
    std::unique_ptr<SerialDevice> Open(const QString& path, OpenError* error) override;
    // The port's friendly name and maker from the SetupAPI; a port that the system has under
    // that name but not in its ports class (a virtual one) is described by its device name.
    std::optional<PortDescription> Describe(const QString& path) override;

private:
    std::chrono::microseconds timeUnit_;
};

// Why CreateFileW refused a COM port, from its GetLastError() code.
OpenFailure CauseOfPortError(unsigned long code);

} // namespace zumir
