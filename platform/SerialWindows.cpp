#include "platform/SerialWindows.h"

#include "platform/SerialDrain.h"

#include "UniqueHandle.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include <windows.h>
// After windows.h: the ports class GUID defined here, not taken from a library.
#include <devguid.h>
#include <initguid.h>
#include <setupapi.h>

namespace zumir {

namespace {

using Clock = std::chrono::steady_clock;

static_assert(sizeof(DCB) == sizeof(NativeLineRecord::bytes), "NativeLineRecord holds one DCB");

// Transfers go in pieces of this size, so that progress shows while a long one is under way
// (at 115200 baud a piece takes about 44 ms).
constexpr std::size_t kPiece = 512;

QString PortDevicePath(int number) {
    return QStringLiteral("\\\\.\\COM%1").arg(number);
}

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

class WindowsSerialDevice final : public SerialDevice {
public:
    WindowsSerialDevice(UniqueHandle port, std::chrono::microseconds unit)
        : port_(std::move(port)), unit_(unit),
          event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        // All zero at open, as on every platform: the record the port had from an earlier
        // program does not carry over.
        ApplyTimeouts(COMMTIMEOUTS{});
    }
    ~WindowsSerialDevice() override { Close(); }
    WindowsSerialDevice(const WindowsSerialDevice&) = delete;
    WindowsSerialDevice& operator=(const WindowsSerialDevice&) = delete;

    bool GetLineSettings(LineSettings& settings) override {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!port_.IsOpen() || !::GetCommState(port_.Get(), &dcb))
            return false;
        std::memcpy(settings.Native.bytes.data(), &dcb, sizeof dcb);
        settings.BaudRate = dcb.BaudRate;
        settings.ByteSize = dcb.ByteSize;
        settings.Parity = dcb.Parity;
        settings.StopBits = dcb.StopBits;
        return true;
    }

    bool SetLineSettings(const LineSettings& settings) override {
        if (!port_.IsOpen())
            return false;
        DCB dcb{};
        std::memcpy(&dcb, settings.Native.bytes.data(), sizeof dcb);
        if (dcb.DCBlength != sizeof dcb) {
            // A record that never came from this port: start from what the port has.
            dcb = DCB{};
            dcb.DCBlength = sizeof dcb;
            if (!::GetCommState(port_.Get(), &dcb))
                return false;
        }
        // Binary transfer with no byte replaced, dropped or taken as flow control (XON and XOFF
        // occur in the data). Hardware flow control (CTS, DSR, RTS, DTR) stays as the port had it.
        dcb.fBinary = TRUE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.BaudRate = settings.BaudRate;
        dcb.ByteSize = settings.ByteSize;
        dcb.Parity = settings.Parity;
        dcb.fParity = settings.Parity != NOPARITY ? TRUE : FALSE;
        dcb.StopBits = settings.StopBits;
        return ::SetCommState(port_.Get(), &dcb) != 0;
    }

    bool GetTimeouts(CommTimeouts& timeouts) override {
        if (!port_.IsOpen())
            return false;
        timeouts = timeouts_;
        return true;
    }

    bool SetTimeouts(const CommTimeouts& timeouts) override {
        if (!port_.IsOpen())
            return false;
        timeouts_ = timeouts;
        return true;
    }

    std::size_t Read(std::uint8_t* buffer, std::size_t n, TransferControl& control) override {
        control.SetProgress(0);
        if (!port_.IsOpen() || n == 0 || control.Cancelled())
            return 0;
        const auto start = Clock::now();
        const ReadDeadlines deadlines = ReadDeadlinesOf(timeouts_, n, 0);
        if (deadlines.immediate) {
            // What has arrived, at once.
            COMMTIMEOUTS now{};
            now.ReadIntervalTimeout = MAXDWORD;
            if (!ApplyTimeouts(now))
                return 0;
            const std::size_t got = Transfer(false, buffer, n, std::nullopt, control);
            control.SetProgress(got);
            return got;
        }
        std::optional<Clock::time_point> deadline;
        if (deadlines.afterStartMs)
            deadline = start + Units(*deadlines.afterStartMs);
        // The port's own interval time-out, which counts from each piece's first byte on.
        const std::optional<std::uint64_t> interval =
            ReadDeadlinesOf(timeouts_, n, 1).afterLastByteMs;
        std::size_t got = 0;
        while (got < n && !control.Cancelled()) {
            // Each piece ends when it is there, at the read's deadline, or (with an interval
            // time-out) when the line falls silent for that long.
            COMMTIMEOUTS piece{};
            if (interval)
                piece.ReadIntervalTimeout = Milliseconds(Units(*interval));
            if (deadline) {
                const auto now = Clock::now();
                if (now >= *deadline)
                    break;
                piece.ReadTotalTimeoutConstant = Milliseconds(*deadline - now);
            }
            if (!ApplyTimeouts(piece))
                break;
            const std::size_t want = std::min(kPiece, n - got);
            const std::size_t done = Transfer(false, buffer + got, want, deadline, control);
            got += done;
            control.SetProgress(got);
            if (done < want)
                break; // a time-out, a cancel or a device error
        }
        return got;
    }

    bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
               TransferControl& control) override {
        control.SetProgress(0);
        writeFault_ = {};
        if (!port_.IsOpen()) {
            writeFault_.cause = WriteFailure::PortClosed;
            return false;
        }
        const bool sent = WriteWithinTimeLeft(timeLeftMs, unit_, [&](Clock::time_point until) {
            return WriteUntil(data, n, until, control);
        });
        if (!sent) {
            undrained_ = true;
            if (control.Cancelled())
                writeFault_ = {WriteFailure::Cancelled, 0};
            else if (writeFault_.cause == WriteFailure::None)
                writeFault_.cause = WriteFailure::TimedOut;
        }
        return sent;
    }

    WriteFault LastWriteFault() const override { return writeFault_; }

    void DiscardInput() override {
        if (port_.IsOpen())
            ::PurgeComm(port_.Get(), PURGE_RXCLEAR | PURGE_RXABORT);
    }

    void Close() override {
        if (!port_.IsOpen())
            return;
        // A close waits for unsent output: after a write that failed, those bytes would never
        // leave, so drop them.
        if (undrained_)
            ::PurgeComm(port_.Get(), PURGE_TXABORT | PURGE_TXCLEAR);
        port_.Reset();
        undrained_ = false;
    }

private:
    Clock::duration Units(std::uint64_t count) const { return SpanOf(count, unit_); }

    // A wait in whole milliseconds for the system, rounded up, at least one.
    static DWORD Milliseconds(Clock::duration d) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
        return static_cast<DWORD>(std::clamp<std::int64_t>(ms, 1, MAXDWORD - 1));
    }

    bool ApplyTimeouts(COMMTIMEOUTS timeouts) {
        // Writes are bounded by their caller's deadline, never by the port.
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = 0;
        return ::SetCommTimeouts(port_.Get(), &timeouts) != 0;
    }

    // One overlapped ReadFile or WriteFile of n bytes; returns how many it moved. It ends when
    // the port completes it, when until passes (then it is cancelled) or when control is.
    std::size_t Transfer(bool write, std::uint8_t* data, std::size_t n,
                         const std::optional<Clock::time_point>& until,
                         const TransferControl& control) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.Get();
        ::ResetEvent(event_.Get());
        DWORD moved = 0;
        const auto count = static_cast<DWORD>(n);
        const BOOL at_once = write ? ::WriteFile(port_.Get(), data, count, &moved, &overlapped)
                                   : ::ReadFile(port_.Get(), data, count, &moved, &overlapped);
        transferError_ = 0;
        if (!at_once && ::GetLastError() != ERROR_IO_PENDING) {
            transferError_ = ::GetLastError();
            return 0;
        }
        if (!at_once) {
            HANDLE events[2] = {event_.Get(), static_cast<HANDLE>(control.WakeEvent())};
            const DWORD handles = events[1] ? 2 : 1;
            for (;;) {
                DWORD wait = INFINITE;
                if (until) {
                    const auto now = Clock::now();
                    wait = now >= *until ? 0 : Milliseconds(*until - now);
                }
                if (handles == 1)
                    wait = std::min<DWORD>(wait, TransferControl::kCancelPollMs);
                const DWORD woken = ::WaitForMultipleObjects(handles, events, FALSE, wait);
                if (woken == WAIT_OBJECT_0)
                    break;
                const bool timedOut = woken == WAIT_TIMEOUT && until && Clock::now() >= *until;
                if (woken == WAIT_OBJECT_0 + 1 || control.Cancelled() || timedOut ||
                    woken == WAIT_FAILED) {
                    ::CancelIoEx(port_.Get(), &overlapped);
                    break;
                }
            }
        }
        // Wine ends a read that timed out with ERROR_TIMEOUT, where Windows reports success:
        // either way the count says what arrived.
        moved = 0;
        if (!::GetOverlappedResult(port_.Get(), &overlapped, &moved, TRUE))
            transferError_ = ::GetLastError();
        return std::min<std::size_t>(moved, n);
    }

    double BytesPerSecond() const {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(port_.Get(), &dcb))
            return 0.0;
        return dcb.BaudRate / 10.0;
    }

    // Bytes handed to the driver and not yet sent.
    std::size_t Queued() const {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port_.Get(), &errors, &status))
            return 0;
        return status.cbOutQue;
    }

    // The line may hold the bytes back (flow control) for as long as it likes: every wait ends
    // at until. That they have left is seen in the driver's output queue, watched about when it
    // should be empty: a pending WaitCommEvent is not reliable on every system.
    bool WriteUntil(const std::uint8_t* data, std::size_t n, Clock::time_point until,
                    TransferControl& control) {
        ApplyTimeouts(COMMTIMEOUTS{});
        std::size_t done = 0;
        while (done < n) {
            if (control.Cancelled() || Clock::now() >= until)
                return false;
            const std::size_t want = std::min(kPiece, n - done);
            // WriteFile takes no const buffer in its overlapped form's signature only.
            const std::size_t moved =
                Transfer(true, const_cast<std::uint8_t*>(data + done), want, until, control);
            done += moved;
            const std::size_t queued = Queued();
            control.SetProgress(done > queued ? done - queued : 0);
            if (moved < want) {
                // Short of a cancel or the time running out, the device's own error ended it.
                if (!control.Cancelled() && Clock::now() < until)
                    writeFault_ = {
                        WriteFailure::DeviceError,
                        static_cast<int>(transferError_ != 0 ? transferError_ : ERROR_GEN_FAILURE)};
                return false;
            }
        }
        return WaitForDrain(
            n, BytesPerSecond(), until, control, [this] { return Queued(); },
            [&](Clock::time_point look) {
                return !control.WaitCancelled(static_cast<int>(Milliseconds(look - Clock::now())));
            });
    }

    UniqueHandle port_;
    std::chrono::microseconds unit_;
    UniqueHandle event_;
    CommTimeouts timeouts_{};
    bool undrained_ = false;
    // The system's error of the last transfer that failed, 0 for none.
    DWORD transferError_ = 0;
    // Why the last write failed.
    WriteFault writeFault_;
};

// A registry or SetupAPI text property as text.
QString DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t buffer[512];
    DWORD type = 0;
    DWORD size = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                             reinterpret_cast<BYTE*>(buffer), sizeof buffer - 2,
                                             &size) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    buffer[std::min<DWORD>(size / sizeof(wchar_t), 511)] = 0;
    return QString::fromWCharArray(buffer).trimmed();
}

QString PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t buffer[64];
    DWORD size = sizeof buffer - 2;
    DWORD type = 0;
    QString name;
    if (::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                           &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        buffer[std::min<DWORD>(size / sizeof(wchar_t), 63)] = 0;
        name = QString::fromWCharArray(buffer);
    }
    ::RegCloseKey(key);
    return name;
}

} // namespace

OpenFailure CauseOfPortError(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_INVALID_NAME:
        return OpenFailure::NoDevice;
    // Windows says "access denied" for a port another program has open, and does not say who.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return OpenFailure::Held;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return OpenFailure::NotASerialPort;
    default:
        return OpenFailure::SystemError;
    }
}

QString PortErrorText(int systemError) {
    // The system's own text in Russian where it has one; never another language's.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(systemError), MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason;
    if (n > 0 && text)
        reason = QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed();
    if (text)
        ::LocalFree(text);
    while (reason.endsWith(u'.'))
        reason.chop(1);
    if (reason.isEmpty())
        return QStringLiteral("системная ошибка %1").arg(systemError);
    reason[0] = reason[0].toLower();
    return reason;
}

std::unique_ptr<SerialSystem> MachineSerialSystem() {
    return std::make_unique<WindowsSerialSystem>();
}

QString DevicePathFor(const QString& path) {
    const int number = PortNumberOf(path);
    return number >= 1 ? PortDevicePath(number) : QString();
}

std::unique_ptr<SerialDevice> WindowsSerialSystem::Open(const QString& path, OpenError* error) {
    const auto fail = [&](OpenFailure cause, int code) -> std::unique_ptr<SerialDevice> {
        if (error)
            *error = OpenError{cause, {}, code};
        return nullptr;
    };
    const int number = PortNumberOf(path);
    if (number < 1)
        return fail(OpenFailure::NoDevice, 0);
    const std::wstring name = Wide(PortDevicePath(number));
    UniqueHandle port(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!port.IsOpen()) {
        const DWORD code = ::GetLastError();
        const OpenFailure cause = CauseOfPortError(code);
        return fail(cause, cause == OpenFailure::SystemError ? static_cast<int>(code) : 0);
    }
    return std::make_unique<WindowsSerialDevice>(std::move(port), timeUnit_);
}

std::optional<PortDescription> WindowsSerialSystem::Describe(const QString& path) {
    const int number = PortNumberOf(path);
    if (number < 1)
        return std::nullopt;
    const QString portName = QStringLiteral("COM%1").arg(number);
    HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        std::optional<PortDescription> found;
        for (DWORD i = 0; !found && ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
            if (PortNameOf(set, device).compare(portName, Qt::CaseInsensitive) != 0)
                continue;
            PortDescription description;
            QString name = DeviceProperty(set, device, SPDRP_FRIENDLYNAME);
            if (name.isEmpty())
                name = DeviceProperty(set, device, SPDRP_DEVICEDESC);
            // The friendly name ends with the port's own name, which the list shows anyway.
            const QString suffix = QStringLiteral(" (%1)").arg(portName);
            if (name.endsWith(suffix, Qt::CaseInsensitive))
                name.chop(suffix.size());
            description.product = name;
            description.manufacturer = DeviceProperty(set, device, SPDRP_MFG);
            // "(Standard port types)" and the like say nothing of the device.
            if (description.manufacturer.startsWith(u'('))
                description.manufacturer.clear();
            found = description;
        }
        ::SetupDiDestroyDeviceInfoList(set);
        if (found)
            return found;
    }
    // A port outside the ports class (a virtual one, or one Wine maps to a Unix device): the
    // system's device name behind it, when it has the name at all.
    wchar_t target[512];
    const std::wstring dosName = Wide(portName);
    if (::QueryDosDeviceW(dosName.c_str(), target, 512) == 0)
        return std::nullopt;
    PortDescription description;
    description.device = QString::fromWCharArray(target);
    return description;
}

} // namespace zumir
