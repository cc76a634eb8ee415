#pragma once
// The serial device under the console link: a small interface of blocking operations, so that
// the link runs over a real terminal device or, in tests, over a fake one.
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// NativeLineRecord: the port's own line settings record (termios on Linux, DCB on Windows); the
// build puts this platform's folder on the include path. NativeWake: what a cancel wakes.
#include "NativeLine.h"
#include "NativeWake.h"

namespace zumir {

// The line settings record. The four fields are what the link sets; Native keeps the port's own
// record whole, so everything the link does not set goes back as the port reported it.
struct LineSettings {
    std::uint32_t BaudRate = 0;
    std::uint8_t ByteSize = 8;
    // The DCB's values on every system: 0 none, 1 odd, 2 even, 3 mark, 4 space.
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0; // 0 one stop bit, 2 two
    NativeLineRecord Native{};
};

// The read time-outs of a port, in milliseconds. A read of n bytes ends at the latest after
// ReadTotalTimeoutMultiplier * n + ReadTotalTimeoutConstant (no limit while both are zero), or
// when ReadIntervalTimeout passes between two bytes (when nonzero); ReadDeadlinesOf is the rule.
// Writes are limited by the time their caller gives them, so the record has no write time-outs.
struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
};

// An interval time-out of this value with both totals zero makes a read return at once with
// what has already arrived.
constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFFu;

// The port number n of "\\.\COMn" (or plain "COMn"), 0 when the text names no port.
int PortNumberOf(const QString& path);

// The total time-out of a read of n bytes in milliseconds; none when the read waits for ever.
std::optional<std::uint64_t> ReadTotalTimeout(const CommTimeouts& timeouts, std::size_t n);

// When a read ends by the port's time-outs: the one rule every serial device (the machine's and
// the tests' fake) follows.
struct ReadDeadlines {
    // The read takes what has already arrived and returns at once (an interval of kMaxTimeout,
    // both totals zero); afterStartMs is then 0.
    bool immediate = false;
    // Milliseconds after the read began; none: no limit.
    std::optional<std::uint64_t> afterStartMs;
    // Milliseconds after the last byte that arrived; none: no limit, as before the first byte.
    std::optional<std::uint64_t> afterLastByteMs;
};

// The deadlines of a read of `asked` bytes of which `got` have arrived, by the time-out record.
ReadDeadlines ReadDeadlinesOf(const CommTimeouts& timeouts, std::size_t asked, std::size_t got);

// Why a write did not get all its bytes out of the line.
enum class WriteFailure {
    // The write succeeded, or the device does not say.
    None,
    // Bytes had not left by the end of the time the write was given: flow control held them
    // back, or the other end takes nothing.
    TimedOut,
    // The system reported an error of the device; WriteFault::systemError says which.
    DeviceError,
    // The line hung up: the device has gone (an adapter pulled out, the other end closed).
    HungUp,
    // No port was open to write to.
    PortClosed,
    // The write was cancelled.
    Cancelled,
};

struct WriteFault {
    WriteFailure cause = WriteFailure::None;
    // For DeviceError: the system's error number (errno on Linux, GetLastError() on Windows).
    int systemError = 0;
    bool operator==(const WriteFault&) const = default;
};

// Lets another thread follow and stop the transfers of a port while they wait. A read or write
// reports here how many bytes it has moved so far; Cancel ends the one under way at once, and
// every later one ends at once too until Reset. Every member may be used from any thread.
class TransferControl {
public:
    TransferControl();
    ~TransferControl();
    TransferControl(const TransferControl&) = delete;
    TransferControl& operator=(const TransferControl&) = delete;

    void Cancel();
    bool Cancelled() const;
    // Not cancelled, no bytes: for the next exchange, while no transfer is under way.
    void Reset();
    // A descriptor that becomes readable once cancelled: waits poll it beside the port, so that
    // Cancel wakes them at once. -1 when the system gave none; waits then look at Cancelled()
    // at least every kCancelPollMs. On Windows always -1: there WakeEvent() is the event that
    // Cancel sets, for waits on several handles.
    int WakeHandle() const { return wake_.Descriptor(); }
    void* WakeEvent() const { return wake_.Event(); }
    static constexpr int kCancelPollMs = 20;
    // Waits up to milliseconds for Cancel; true when cancelled. For waits that have nothing
    // else to watch.
    bool WaitCancelled(int milliseconds) const;

    // Bytes received by the read, or bytes that have left the line for the write, under way.
    std::size_t Progress() const { return progress_.load(std::memory_order_relaxed); }
    void SetProgress(std::size_t bytes) { progress_.store(bytes, std::memory_order_relaxed); }

private:
    // The system's own: an eventfd (Linux) or an event (Windows), owned here (NativeWake.h).
    NativeWake wake_;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::size_t> progress_{0};
};

// One open port. Destroying it closes it.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // False when the device is no serial port (or no longer open).
    virtual bool GetLineSettings(LineSettings& settings) = 0;
    virtual bool SetLineSettings(const LineSettings& settings) = 0;
    virtual bool GetTimeouts(CommTimeouts& timeouts) = 0;
    virtual bool SetTimeouts(const CommTimeouts& timeouts) = 0;
    // Waits until n bytes have arrived or the time-outs end the read; returns how many arrived.
    // A device error, a hang-up or a cancel through control ends it early with what arrived so
    // far.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t n, TransferControl& control) = 0;
    // Writes all n bytes and waits until they have left the line, for at most timeLeftMs
    // (milliseconds of the time-out record), which it lowers by the time it took. False when any
    // byte has not left by then, the port failed or control cancelled the write; the bytes still
    // waiting are then dropped when the port closes, so that the close does not wait for them.
    virtual bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
                       TransferControl& control) = 0;
    // Why the last Write that returned false failed; WriteFailure::None where the device does
    // not tell.
    virtual WriteFault LastWriteFault() const { return {}; }
    // Drops the bytes that have arrived and not been read yet.
    virtual void DiscardInput() = 0;
    // Waits milliseconds with the line left alone (a console storing what it got); false when
    // control cancelled the wait first. Every machine device waits on the cancel itself.
    virtual bool Pause(std::uint32_t milliseconds, TransferControl& control);
    virtual void Close() = 0;
};

// Why a port did not open.
enum class OpenFailure {
    // Nothing is behind the port name: no entry, a link to nothing, no such device.
    NoDevice,
    // Another program holds the port.
    Held,
    // The user may not open the device.
    NoPermission,
    // What is there is no serial port (a file, a folder, a device without line settings).
    NotASerialPort,
    // Any other refusal of the system; OpenError::systemError says which.
    SystemError,
};

// A program that has a port open.
struct PortHolder {
    qint64 pid = 0;
    QString name;
    bool operator==(const PortHolder&) const = default;
};

struct OpenError {
    OpenFailure cause = OpenFailure::NoDevice;
    // For Held: the programs that have the device open, as far as the system shows them to this
    // user; often none.
    std::vector<PortHolder> holders;
    // For SystemError: the system's error number (errno on Linux, GetLastError() on Windows).
    int systemError = 0;
};

// The reason for OpenError::systemError in Russian, lower case, without a final full stop.
QString PortErrorText(int systemError);

// What the system says the device behind a port is. Every field may be empty.
struct PortDescription {
    // The device file, or for a link of the ports folder the link's target.
    QString device;
    // The USB device's own strings, when the port is on one.
    QString product;
    QString manufacturer;
    QString serial;
    bool operator==(const PortDescription&) const = default;
};

// Opens ports by their Windows device path, "\\.\COM1" .. "\\.\COM30". The program hands the
// machine's own (LinuxSerialSystem) to the window; tests hand in a fake one or shortened time-outs.
class SerialSystem {
public:
    virtual ~SerialSystem() = default;
    // The port opened for reading and writing, held by no other program; null when it does not
    // exist or cannot be had, and then error (when given) says why. Whether it is a serial port
    // at all is GetLineSettings' question.
    virtual std::unique_ptr<SerialDevice> Open(const QString& path, OpenError* error) = 0;
    std::unique_ptr<SerialDevice> Open(const QString& path) { return Open(path, nullptr); }
    // The device behind the port as the system describes it; none when the port has no device.
    // Opens nothing.
    virtual std::optional<PortDescription> Describe(const QString& /*path*/) {
        return std::nullopt;
    }
};

} // namespace zumir
