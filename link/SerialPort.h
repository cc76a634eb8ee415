#pragma once
// The console's serial port: the 30 device paths, the owner of the one open port, opening and
// closing, the command byte, the start-up probe and the line set-up of "Подключить".
#include "platform/SerialDevice.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zumir {

constexpr int kPortCount = 30;
constexpr std::uint32_t kLineBaudRate = 115200;
constexpr std::uint32_t kReadMsPerByte = 10;

// How long n bytes occupy the line: 10 bit times each at kLineBaudRate, in milliseconds.
constexpr std::uint64_t WireTimeMs(std::size_t n) {
    return (std::uint64_t{n} * 10 * 1000 + kLineBaudRate - 1) / kLineBaudRate;
}

// A write of n bytes that has not drained by twice its wire time plus a second never will: the
// line holds it back (flow control, a console that takes nothing).
constexpr std::uint64_t WriteTimeLimitMs(std::size_t n) {
    return (std::uint64_t{n} * 2 * 10 * 1000 + kLineBaudRate - 1) / kLineBaudRate + 1000;
}

// "\\.\COM1" at index 0 .. "\\.\COM30" at index 29.
extern const std::array<QString, kPortCount> PortPaths;

// How a connect ended.
enum class ConnectResult {
    Opened,
    // The port list position names none of the 30 ports.
    NoPortChosen,
    // The system refused the port, or what is behind it is no serial port (its line settings
    // cannot be read): error says which.
    CannotOpen,
};

struct ConnectOutcome {
    ConnectResult result = ConnectResult::NoPortChosen;
    // The port's device path, "\\.\COMn"; empty when no port was chosen.
    QString devicePath;
    // Why the port did not open, for CannotOpen.
    OpenError error;

    bool Opened() const { return result == ConnectResult::Opened; }
};

// What the start-up probe found: the numbers n of the "COMn", in order.
struct PortScan {
    // The ports that opened.
    std::vector<int> opened;
    // The ports whose device the user may not open.
    std::vector<int> denied;
};

// The owner of the open port. Ports are opened through the serial system it was given; at most
// one is held at a time, and destroying the owner closes it.
class ConsolePort {
public:
    explicit ConsolePort(SerialSystem& system);
    ~ConsolePort();
    ConsolePort(const ConsolePort&) = delete;
    ConsolePort& operator=(const ConsolePort&) = delete;

    // Closes the held port, if any.
    void ClosePort();
    bool PortIsOpen() const;
    // The n of the held "COMn"; 0 when no port is held or it was opened by another path.
    int HeldPortNumber() const { return heldNumber_; }

    // Writes one command byte to the held port. False when no port is open or the byte has not
    // left the line within WriteTimeLimitMs(1), or within timeLeftMs, which it lowers by the
    // time it took.
    bool SendByte(std::uint8_t value);
    bool SendByte(std::uint8_t value, std::uint64_t& timeLeftMs);
    // Reads into buffer as the port's time-outs allow; how many bytes arrived (none without a
    // port).
    std::size_t ReadBytes(std::uint8_t* buffer, std::size_t n);
    // Reads what arrives within waitMs, whatever the port's time-outs, up to n bytes; the
    // transfer's count stays as the read before it left it.
    std::size_t ReadWithin(std::uint8_t* buffer, std::size_t n, std::uint32_t waitMs);
    // Reads up to n bytes within totalMs, ending early once gapMs (when nonzero) pass after a
    // byte without another; how many arrived. The transfer's count shows them after the
    // `before` bytes that an earlier read of the same answer took.
    std::size_t ReadAnswer(std::uint8_t* buffer, std::size_t n, std::uint32_t totalMs,
                           std::uint32_t gapMs, std::size_t before);
    // Leaves the line alone for milliseconds; false when no port is open or the wait was
    // cancelled.
    bool Pause(std::uint32_t milliseconds);
    // Writes all n bytes; false when no port is open or any of them has not left the line within
    // timeLeftMs, which it lowers by the time it took.
    bool WriteBytes(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs);
    // Why the last SendByte or WriteBytes failed: no port open, a cancel, or what the device
    // said (WriteFailure::None after one that succeeded, or where the device does not tell).
    WriteFault LastWriteFault() const { return writeFault_; }
    // Drops what the port has received and not been read.
    void DiscardInput();
    // The longest a read of n bytes can take by the port's time-outs; none when it may wait for
    // ever (or no port is open).
    std::optional<std::uint64_t> ReadTimeLimitMs(std::size_t n);

    // An exchange runs on a thread of its own; these four may be used from any thread meanwhile.
    // Cancel ends the read or write under way at once, and every later one, until
    // BeginExchange; TransferredBytes is how far the one under way has come (bytes received, or
    // bytes that have left the line). BeginExchange starts afresh, while no transfer runs.
    void Cancel() { transfer_.Cancel(); }
    bool Cancelled() const { return transfer_.Cancelled(); }
    std::size_t TransferredBytes() const {
        const std::size_t held = heldProgress_.load(std::memory_order_relaxed);
        return held != kNoHeldProgress
                   ? held
                   : progressBase_.load(std::memory_order_relaxed) + transfer_.Progress();
    }
    void BeginExchange() { transfer_.Reset(); }

    // Opens each of the 30 ports in turn; sends nothing, changes no setting and holds no port
    // afterwards.
    PortScan ScanPorts();

    // What the system says the device behind "COMn" is; none when the port has no device.
    // Opens nothing.
    std::optional<PortDescription> DescribePort(int number);

    // The first half of "Подключить" for the port list position itemIndex: open (holding no port
    // on failure), then 115200 8N1 and the read time-out of 10 ms a byte. Failures of the set-up
    // are not reported: the read that follows shows whether the line works.
    ConnectOutcome ConnectPort(int itemIndex);

private:
    // Opened, or why not.
    std::optional<OpenError> Open(const QString& path);

    SerialSystem& system_;
    // The open port, or none.
    std::unique_ptr<SerialDevice> PortHandle;
    // The line settings record the last successful open filled.
    LineSettings PortLineSettings;
    int heldNumber_ = 0;
    WriteFault writeFault_;
    TransferControl transfer_;
    // While ReadWithin watches for a further byte, the count its read starts from 0 is not shown:
    // TransferredBytes keeps the count of the read before it.
    static constexpr std::size_t kNoHeldProgress = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> heldProgress_{kNoHeldProgress};
    // Bytes of the same answer that ReadAnswer's read follows on from.
    std::atomic<std::size_t> progressBase_{0};
};

} // namespace zumir
