#include "link/SerialPort.h"

#include <algorithm>
#include <utility>

namespace zumir {

namespace {

std::array<QString, kPortCount> MakePortPaths() {
    std::array<QString, kPortCount> paths;
    for (int i = 0; i < kPortCount; ++i)
        paths[static_cast<std::size_t>(i)] = QStringLiteral("\\\\.\\COM%1").arg(i + 1);
    return paths;
}

} // namespace

// Filled at run time during static initialisation, so initialisers of globals in other source
// files must not rely on it.
const std::array<QString, kPortCount> PortPaths = MakePortPaths();

ConsolePort::ConsolePort(SerialSystem& system) : system_(system) {}

ConsolePort::~ConsolePort() {
    ClosePort();
}

std::optional<OpenError> ConsolePort::Open(const QString& path) {
    // Releasing the held port first lets the same path be opened again, but it also means a failed
    // open leaves no port held.
    ClosePort();
    OpenError error;
    PortHandle = system_.Open(path, &error);
    if (!PortHandle)
        return error;
    // Reading the settings doubles as the test for a serial port, and fills the record ConnectPort
    // builds on.
    if (!PortHandle->GetLineSettings(PortLineSettings)) {
        ClosePort();
        return OpenError{OpenFailure::NotASerialPort, {}, 0};
    }
    // Only an exact match counts: "\\.\COM3" is found at index 2 and gives 3, any other spelling
    // gives 0.
    const auto named = std::find(PortPaths.begin(), PortPaths.end(), path);
    heldNumber_ = named == PortPaths.end() ? 0 : static_cast<int>(named - PortPaths.begin()) + 1;
    return std::nullopt;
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
    // For one byte this is 1 ms, rounded up, plus 1000, so 1001 ms.
    std::uint64_t timeLeftMs = WriteTimeLimitMs(1);
    return SendByte(value, timeLeftMs);
}

bool ConsolePort::SendByte(std::uint8_t value, std::uint64_t& timeLeftMs) {
    const std::uint8_t buffer[1] = {value};
    return WriteBytes(buffer, 1, timeLeftMs);
}

std::size_t ConsolePort::ReadBytes(std::uint8_t* buffer, std::size_t n) {
    return PortHandle ? PortHandle->Read(buffer, n, transfer_) : 0;
}

std::size_t ConsolePort::ReadWithin(std::uint8_t* buffer, std::size_t n, std::uint32_t waitMs) {
    CommTimeouts kept;
    if (!PortHandle || !PortHandle->GetTimeouts(kept))
        return 0;
    CommTimeouts brief;
    brief.ReadTotalTimeoutConstant = waitMs;
    PortHandle->SetTimeouts(brief);
    const std::size_t before = transfer_.Progress();
    // Set before the read starts, so that TransferredBytes keeps showing the earlier count
    // meanwhile.
    heldProgress_.store(before, std::memory_order_relaxed);
    const std::size_t got = PortHandle->Read(buffer, n, transfer_);
    // The count is put back before the hold is lifted; the other way round, this short read's own
    // count could show.
    transfer_.SetProgress(before);
    heldProgress_.store(kNoHeldProgress, std::memory_order_relaxed);
    PortHandle->SetTimeouts(kept);
    return got;
}

std::size_t ConsolePort::ReadAnswer(std::uint8_t* buffer, std::size_t n, std::uint32_t totalMs,
                                    std::uint32_t gapMs, std::size_t before) {
    CommTimeouts kept;
    if (!PortHandle || !PortHandle->GetTimeouts(kept))
        return 0;
    CommTimeouts answer;
    answer.ReadIntervalTimeout = gapMs;
    answer.ReadTotalTimeoutConstant = totalMs;
    PortHandle->SetTimeouts(answer);
    progressBase_.store(before, std::memory_order_relaxed);
    const std::size_t got = PortHandle->Read(buffer, n, transfer_);
    transfer_.SetProgress(before + got);
    progressBase_.store(0, std::memory_order_relaxed);
    PortHandle->SetTimeouts(kept);
    return got;
}

bool ConsolePort::Pause(std::uint32_t milliseconds) {
    return PortHandle && PortHandle->Pause(milliseconds, transfer_);
}

bool ConsolePort::WriteBytes(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs) {
    if (!PortHandle) {
        writeFault_ = {WriteFailure::PortClosed, 0};
        return false;
    }
    const bool sent = PortHandle->Write(data, n, timeLeftMs, transfer_);
    writeFault_ = sent ? WriteFault{} : PortHandle->LastWriteFault();
    if (!sent && transfer_.Cancelled())
        writeFault_ = {WriteFailure::Cancelled, 0};
    return sent;
}

void ConsolePort::DiscardInput() {
    if (PortHandle)
        PortHandle->DiscardInput();
}

std::optional<std::uint64_t> ConsolePort::ReadTimeLimitMs(std::size_t n) {
    CommTimeouts timeouts;
    if (!PortHandle || !PortHandle->GetTimeouts(timeouts))
        return std::nullopt;
    return ReadTotalTimeout(timeouts, n);
}

PortScan ConsolePort::ScanPorts() {
    PortScan scan;
    for (int n = 1; n <= kPortCount; ++n) {
        // Open closes whatever is held, so a scan also ends an existing connection. Failures other
        // than NoPermission go into neither list.
        const std::optional<OpenError> error = Open(PortPaths[static_cast<std::size_t>(n - 1)]);
        if (!error) {
            scan.opened.push_back(n);
            // Without this the last port that opened could stay held after the scan.
            ClosePort();
        } else if (error->cause == OpenFailure::NoPermission) {
            scan.denied.push_back(n);
        }
    }
    return scan;
}

std::optional<PortDescription> ConsolePort::DescribePort(int number) {
    if (number < 1 || number > kPortCount)
        return std::nullopt;
    return system_.Describe(PortPaths[static_cast<std::size_t>(number - 1)]);
}

ConnectOutcome ConsolePort::ConnectPort(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= kPortCount) {
        // No port is held after a failed connect, whatever was held before.
        ClosePort();
        return {ConnectResult::NoPortChosen, QString(), {}};
    }
    const QString& path = PortPaths[static_cast<std::size_t>(itemIndex)];
    if (std::optional<OpenError> error = Open(path))
        return {ConnectResult::CannotOpen, path, std::move(*error)};

    // Only the four line fields change; the rest goes back as the port reported it.
    PortLineSettings.BaudRate = kLineBaudRate;
    PortLineSettings.ByteSize = 8;
    PortLineSettings.Parity = 0;
    // 0 selects one stop bit, not none.
    PortLineSettings.StopBits = 0;
    PortHandle->SetLineSettings(PortLineSettings);

    CommTimeouts timeouts;
    // Read first so that only the per-byte multiplier changes; at 10 ms a byte, 100 bytes add 1000
    // ms to the read's total limit.
    PortHandle->GetTimeouts(timeouts);
    timeouts.ReadTotalTimeoutMultiplier = kReadMsPerByte;
    PortHandle->SetTimeouts(timeouts);
    return {ConnectResult::Opened, path, {}};
}

} // namespace zumir
