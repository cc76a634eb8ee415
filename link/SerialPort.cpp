#include "link/SerialPort.h"

#include <algorithm>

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

ConsolePort::ConsolePort(SerialSystem& system) : system_(system) {}

ConsolePort::~ConsolePort() {
    ClosePort();
}

ConnectResult ConsolePort::Open(const QString& path) {
    ClosePort();
    PortHandle = system_.Open(path);
    if (!PortHandle)
        return ConnectResult::CannotOpen;
    if (!PortHandle->GetLineSettings(PortLineSettings)) {
        ClosePort();
        return ConnectResult::NotASerialPort;
    }
    const auto named = std::find(PortPaths.begin(), PortPaths.end(), path);
    heldNumber_ = named == PortPaths.end() ? 0 : static_cast<int>(named - PortPaths.begin()) + 1;
    return ConnectResult::Opened;
}

bool ConsolePort::OpenPort(const QString& path) {
    return Open(path) == ConnectResult::Opened;
}

void ConsolePort::ClosePort() {
    if (PortHandle)
        PortHandle->Close();
    PortHandle.reset();
    heldNumber_ = 0;
}

bool ConsolePort::PortIsOpen() const {
    return PortHandle != nullptr;
}

bool ConsolePort::SendByte(std::uint8_t value) {
    const std::uint8_t buffer[1] = {value};
    return WriteBytes(buffer, 1);
}

std::size_t ConsolePort::ReadBytes(std::uint8_t* buffer, std::size_t n) {
    return PortHandle ? PortHandle->Read(buffer, n) : 0;
}

bool ConsolePort::WriteBytes(const std::uint8_t* data, std::size_t n) {
    return PortHandle && PortHandle->Write(data, n);
}

std::vector<int> ConsolePort::ScanPorts() {
    std::vector<int> opened;
    for (int n = 1; n <= kPortCount; ++n) {
        if (!OpenPort(PortPaths[n - 1]))
            continue;
        opened.push_back(n);
        ClosePort();
    }
    return opened;
}

ConnectOutcome ConsolePort::ConnectPort(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= kPortCount) {
        // No port is held after a failed connect, whatever was held before.
        ClosePort();
        return {ConnectResult::NoPortChosen, QString()};
    }
    const QString& path = PortPaths[itemIndex];
    const ConnectResult opened = Open(path);
    if (opened != ConnectResult::Opened)
        return {opened, path};

    // Only the four line fields change; the rest goes back as the port reported it.
    PortLineSettings.BaudRate = kLineBaudRate;
    PortLineSettings.ByteSize = 8;
    PortLineSettings.Parity = 0;
    PortLineSettings.StopBits = 0;
    PortHandle->SetLineSettings(PortLineSettings);

    CommTimeouts timeouts;
    PortHandle->GetTimeouts(timeouts);
    timeouts.ReadTotalTimeoutMultiplier = kReadMsPerByte;
    PortHandle->SetTimeouts(timeouts);
    return {ConnectResult::Opened, path};
}

} // namespace zumir
