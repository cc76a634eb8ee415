#include "link/SerialPort.h"

#include "log/EventLog.h"

namespace zumir {

namespace {

std::array<QString, kPortCount> MakePortPaths() {
    std::array<QString, kPortCount> paths;
    for (int i = 0; i < kPortCount; ++i)
        paths[i] = QStringLiteral("\\\\.\\COM%1").arg(i + 1);
    return paths;
}

} // namespace

const std::array<QString, kPortCount> PortPaths = MakePortPaths();
std::unique_ptr<SerialDevice> PortHandle;
LineSettings PortLineSettings;

bool OpenPort(const QString& path) {
    ClosePort();
    PortHandle = SerialDevices().Open(path);
    if (PortHandle && PortHandle->GetLineSettings(PortLineSettings))
        return true;
    ClosePort();
    return false;
}

void ClosePort() {
    if (PortHandle)
        PortHandle->Close();
    PortHandle.reset();
}

bool PortIsOpen() {
    return PortHandle != nullptr;
}

bool SendByte(std::uint8_t value) {
    if (!PortHandle)
        return false;
    const std::uint8_t buffer[1] = {value};
    return PortHandle->Write(buffer, 1);
}

void ScanPorts() {
    for (int n = 1; n <= kPortCount; ++n) {
        if (!OpenPort(PortPaths[n - 1]))
            continue;
        LogEvent(QStringLiteral(" COM%1").arg(n));
        ClosePort();
    }
}

bool ConnectPort(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= kPortCount || !OpenPort(PortPaths[itemIndex])) {
        LogEvent(QStringLiteral(" Ошибка открытия порта"));
        ClosePort();
        return false;
    }
    LogLine(PortPaths[itemIndex]);

    // Only the four line fields change; the rest goes back as the port reported it. Failures
    // here are not fatal: the read that follows shows whether the line works.
    PortLineSettings.BaudRate = kLineBaudRate;
    PortLineSettings.ByteSize = 8;
    PortLineSettings.Parity = 0;
    PortLineSettings.StopBits = 0;
    PortHandle->SetLineSettings(PortLineSettings);

    CommTimeouts timeouts;
    PortHandle->GetTimeouts(timeouts);
    timeouts.ReadTotalTimeoutMultiplier = kReadMsPerByte;
    PortHandle->SetTimeouts(timeouts);
    return true;
}

} // namespace zumir
