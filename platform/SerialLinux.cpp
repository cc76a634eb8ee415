#include "platform/SerialLinux.h"

#include "platform/ExclusiveFile.h"
#include "platform/MachineSerial.h"
#include "platform/SerialDrain.h"
#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zumir {

namespace {

using Clock = std::chrono::steady_clock;

struct Speed {
    std::uint32_t baud;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::uint32_t BaudOf(speed_t code) {
    for (const Speed& s : kSpeeds)
        if (s.code == code)
            return s.baud;
    return 0;
}

bool CodeOf(std::uint32_t baud, speed_t& code) {
    for (const Speed& s : kSpeeds)
        if (s.baud == baud) {
            code = s.code;
            return true;
        }
    return false;
}

class LinuxSerialDevice final : public SerialDevice {
public:
    LinuxSerialDevice(UniqueFd fd, bool exclusive, std::chrono::microseconds unit)
        : fd_(std::move(fd)), exclusive_(exclusive), unit_(unit) {}
    ~LinuxSerialDevice() override { Close(); }

    bool GetLineSettings(LineSettings& settings) override {
        termios t{};
        if (!fd_.IsOpen() || ::tcgetattr(fd_.Get(), &t) != 0)
            return false;
        settings.Native = t;
        settings.BaudRate = BaudOf(::cfgetospeed(&t));
        switch (t.c_cflag & CSIZE) {
        case CS5:
            settings.ByteSize = 5;
            break;
        case CS6:
            settings.ByteSize = 6;
            break;
        case CS7:
            settings.ByteSize = 7;
            break;
        default:
            settings.ByteSize = 8;
            break;
        }
        if (!(t.c_cflag & PARENB))
            settings.Parity = 0;
        else if (t.c_cflag & CMSPAR)
            settings.Parity = (t.c_cflag & PARODD) ? 3 : 4;
        else
            settings.Parity = (t.c_cflag & PARODD) ? 1 : 2;
        settings.StopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
        return true;
    }

    bool SetLineSettings(const LineSettings& settings) override {
        if (!fd_.IsOpen())
            return false;
        termios t = settings.Native;
        // Binary transfer: no line editing, echo, signals, character translation or XON/XOFF
        // (those bytes occur in the data). CRTSCTS, CLOCAL and HUPCL stay as they are.
        t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL | INPCK);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &=
            ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | XCASE);
        // One byte satisfies a read, so a read after poll never waits for more.
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;

        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
        t.c_cflag |= CREAD;
        switch (settings.ByteSize) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        default:
            t.c_cflag |= CS8;
            break;
        }
        switch (settings.Parity) {
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            t.c_cflag |= PARENB;
            break;
        case 3:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 4:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
        }
        if (settings.StopBits != 0)
            t.c_cflag |= CSTOPB;
        bool ok = true;
        speed_t code;
        if (CodeOf(settings.BaudRate, code))
            ok = ::cfsetispeed(&t, code) == 0 && ::cfsetospeed(&t, code) == 0;
        else
            ok = false;
        return ::tcsetattr(fd_.Get(), TCSANOW, &t) == 0 && ok;
    }

    bool GetTimeouts(CommTimeouts& timeouts) override {
        if (!fd_.IsOpen())
            return false;
        timeouts = timeouts_;
        return true;
    }

    bool SetTimeouts(const CommTimeouts& timeouts) override {
        if (!fd_.IsOpen())
            return false;
        timeouts_ = timeouts;
        return true;
    }

    std::size_t Read(std::uint8_t* buffer, std::size_t n, TransferControl& control) override {
        control.SetProgress(0);
        if (!fd_.IsOpen() || n == 0 || control.Cancelled())
            return 0;
        const auto start = Clock::now();
        Clock::time_point lastByte{};
        // What the line carries, for the pauses that let a long answer gather; asked once.
        std::optional<double> lineRate;

        std::size_t got = 0;
        while (got < n) {
            const ReadDeadlines deadlines = ReadDeadlinesOf(timeouts_, n, got);
            const std::optional<Clock::time_point> total = After(start, deadlines.afterStartMs);
            // The nearest of the total deadline and the interval deadline; none: wait for ever.
            std::optional<Clock::time_point> until = total;
            if (const auto gap = After(lastByte, deadlines.afterLastByteMs))
                until = until ? std::min(*until, *gap) : gap;
            // An immediate read still takes what has arrived.
            const bool immediate = deadlines.immediate;
            if (until && *until <= Clock::now() && !immediate)
                break;
            short revents = 0;
            const Woken woken = WaitOn(POLLIN, until, control, revents);
            if (woken == Woken::TimedOut && !immediate)
                continue; // the loop head decides whether the deadline has passed
            if (woken != Woken::Ready)
                break;
            if (revents & POLLIN) {
                const ssize_t r = ::read(fd_.Get(), buffer + got, n - got);
                if (r > 0) {
                    got += static_cast<std::size_t>(r);
                    control.SetProgress(got);
                    lastByte = Clock::now();
                    // Where a pause between bytes ends the read, the read makes none of its own.
                    const ReadDeadlines next = ReadDeadlinesOf(timeouts_, n, got);
                    if (!next.immediate && !next.afterLastByteMs) {
                        if (!lineRate)
                            lineRate = BytesPerSecond();
                        if (!GatherPause(n - got, *lineRate, total, control))
                            break;
                    }
                    continue;
                }
                if (r < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                break; // end of file or a device error
            }
            break; // POLLERR, POLLHUP or POLLNVAL without data
        }
        return got;
    }

    bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
               TransferControl& control) override {
        control.SetProgress(0);
        writeFault_ = {};
        if (!fd_.IsOpen()) {
            writeFault_.cause = WriteFailure::PortClosed;
            return false;
        }
        const bool sent = WriteWithinTimeLeft(timeLeftMs, unit_, [&](Clock::time_point until) {
            return WriteUntil(data, n, until, control, writeFault_);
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
        if (fd_.IsOpen())
            ::tcflush(fd_.Get(), TCIFLUSH);
    }

    void Close() override {
        if (!fd_.IsOpen())
            return;
        // The exclusive mode belongs to the terminal, not to this descriptor: give it back, or
        // the next open of a terminal that someone else also holds would fail.
        if (exclusive_)
            ::ioctl(fd_.Get(), TIOCNXCL);
        // A close waits for unsent output (up to half a minute): after a write that failed,
        // those bytes would never leave, so drop them.
        if (undrained_)
            ::tcflush(fd_.Get(), TCOFLUSH);
        fd_.Reset();
        undrained_ = false;
    }

private:
    enum class Woken { Ready, TimedOut, Cancelled, Failed };

    Clock::duration Units(std::uint64_t count) const { return SpanOf(count, unit_); }

    // from + milliseconds of the time-out record; none for none.
    std::optional<Clock::time_point> After(Clock::time_point from,
                                           const std::optional<std::uint64_t>& milliseconds) const {
        if (!milliseconds)
            return std::nullopt;
        return from + Units(*milliseconds);
    }

    // Waits until the port has one of events (or an error or hang-up: revents tell), until
    // passes (none: no limit), or control is cancelled.
    Woken WaitOn(short events, const std::optional<Clock::time_point>& until,
                 const TransferControl& control, short& revents) const {
        const int wake = control.WakeHandle();
        for (;;) {
            if (control.Cancelled())
                return Woken::Cancelled;
            std::optional<Clock::time_point> limit = until;
            if (wake < 0) {
                const auto look =
                    Clock::now() + std::chrono::milliseconds(TransferControl::kCancelPollMs);
                limit = limit ? std::min(*limit, look) : look;
            }
            timespec wait{};
            timespec* waitPtr = nullptr;
            if (limit) {
                const auto ns = std::max<std::int64_t>(
                    0, std::chrono::nanoseconds(*limit - Clock::now()).count());
                wait.tv_sec = static_cast<time_t>(ns / 1000000000);
                wait.tv_nsec = static_cast<long>(ns % 1000000000);
                waitPtr = &wait;
            }
            pollfd p[2] = {{fd_.Get(), events, 0}, {wake, POLLIN, 0}};
            const int ready = ::ppoll(p, wake >= 0 ? 2 : 1, waitPtr, nullptr);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return Woken::Failed;
            }
            if (wake >= 0 && p[1].revents != 0)
                return Woken::Cancelled;
            if (ready > 0) {
                revents = p[0].revents;
                return Woken::Ready;
            }
            if (until && Clock::now() >= *until)
                return Woken::TimedOut;
        }
    }

    // What the line carries at most: 10 bit times a byte at its speed; 0 when unknown.
    double BytesPerSecond() const {
        termios t{};
        if (::tcgetattr(fd_.Get(), &t) != 0)
            return 0.0;
        return BaudOf(::cfgetispeed(&t)) / 10.0;
    }

    // A long answer trickles in a few bytes at a time. While more is missing than the line can
    // bring in the next few milliseconds, waking for every few bytes gains nothing: let them
    // gather first. The pause never outlasts the deadline, and as it ends before the missing
    // bytes can all have arrived, it does not delay the end of the read. False when the read
    // was cancelled meanwhile.
    bool GatherPause(std::size_t missing, double lineRate,
                     const std::optional<Clock::time_point>& deadline,
                     const TransferControl& control) const {
        constexpr auto kPause = std::chrono::milliseconds(4);
        if (missing == 0 || lineRate <= 0.0 ||
            static_cast<double>(missing) <=
                lineRate * 2 * std::chrono::duration<double>(kPause).count())
            return true;
        auto until = Clock::now() + kPause;
        if (deadline && *deadline < until)
            until = *deadline;
        // Watching no event of the port: a hang-up meanwhile ends the pause early, and the
        // next wait for data sees it.
        short revents = 0;
        return WaitOn(0, until, control, revents) != Woken::Cancelled;
    }

    // Bytes written but not yet sent: the driver's queue, and one for a transmitter that the
    // driver says is still shifting out the last byte.
    std::size_t Queued() const {
        int queued = 0;
        if (::ioctl(fd_.Get(), TIOCOUTQ, &queued) == 0 && queued > 0)
            return static_cast<std::size_t>(queued);
        unsigned int status = 0;
        if (::ioctl(fd_.Get(), TIOCSERGETLSR, &status) == 0 && (status & TIOCSER_TEMT) == 0)
            return 1;
        return 0;
    }

    void ReportLeft(std::size_t written, TransferControl& control) const {
        const std::size_t queued = Queued();
        control.SetProgress(written > queued ? written - queued : 0);
    }

    // The line may hold the bytes back (flow control) for as long as it likes: every wait, for
    // room in the driver and then for the last byte to leave, ends at until. The driver's own
    // drain (tcdrain) cannot be bounded or woken, so its queue is watched instead.
    // Why a wait on the port ended a write: the port's events, or the wait's own failure.
    static WriteFault FaultOfWait(Woken woken, short revents, int waitError) {
        if (woken == Woken::Failed)
            return {WriteFailure::DeviceError, waitError};
        if ((revents & POLLHUP) != 0)
            return {WriteFailure::HungUp, 0};
        if ((revents & (POLLERR | POLLNVAL)) != 0)
            return {WriteFailure::DeviceError, (revents & POLLNVAL) != 0 ? EBADF : EIO};
        return {};
    }

    bool WriteUntil(const std::uint8_t* data, std::size_t n, Clock::time_point until,
                    TransferControl& control, WriteFault& fault) const {
        std::size_t done = 0;
        while (done < n) {
            if (control.Cancelled())
                return false;
            const ssize_t r = ::write(fd_.Get(), data + done, n - done);
            if (r > 0) {
                done += static_cast<std::size_t>(r);
                ReportLeft(done, control);
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && errno == EAGAIN) {
                if (Clock::now() >= until)
                    return false;
                short revents = 0;
                const Woken woken = WaitOn(POLLOUT, until, control, revents);
                const int waitError = errno;
                if (woken != Woken::Ready || (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                    fault = FaultOfWait(woken, revents, waitError);
                    return false;
                }
                continue;
            }
            // A write that took nothing without an error cannot go on either.
            fault = {WriteFailure::DeviceError, r < 0 ? errno : EIO};
            if (r < 0 && errno == EIO && HungUp())
                fault = {WriteFailure::HungUp, 0};
            return false;
        }
        return WaitForDrain(
            n, BytesPerSecond(), until, control, [this] { return Queued(); },
            [&](Clock::time_point look) {
                // Watching no event of the port: an error or a hang-up ends the wait early.
                short revents = 0;
                const Woken woken = WaitOn(0, look, control, revents);
                const int waitError = errno;
                const bool goOn =
                    woken != Woken::Cancelled && woken != Woken::Failed &&
                    (woken != Woken::Ready || (revents & (POLLERR | POLLHUP | POLLNVAL)) == 0);
                if (!goOn)
                    fault = FaultOfWait(woken, revents, waitError);
                return goOn;
            });
    }

    // Whether the line has hung up (the other end of a terminal closed, the device gone).
    bool HungUp() const {
        pollfd p{fd_.Get(), 0, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
    }

    UniqueFd fd_;
    bool exclusive_;
    std::chrono::microseconds unit_;
    // All zero at open, as the platform reports a fresh port.
    CommTimeouts timeouts_{};
    // A write failed with bytes still queued for the line.
    bool undrained_ = false;
    // Why the last write failed.
    WriteFault writeFault_;
};

int NumberAfter(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix))
        return -1;
    const QString digits = name.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 6)
        return -1;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return -1;
    return digits.toInt();
}

// A ttyS node backed by no UART reports type 0 (unknown); such a port can never open.
bool UartPresent(const QString& sysDir, const QString& name) {
    QFile type(sysDir + u'/' + name + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return true;
    bool ok = false;
    const int value = type.readAll().trimmed().toInt(&ok);
    return !ok || value != 0;
}

// Why open(2) refused a port device.
OpenFailure CauseOfOpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return OpenFailure::NoDevice;
    case EACCES:
    case EPERM:
        return OpenFailure::NoPermission;
    case EBUSY: // another program's exclusive mode, as an ordinary user meets it
        return OpenFailure::Held;
    case EISDIR:
        return OpenFailure::NotASerialPort;
    default:
        return OpenFailure::SystemError;
    }
}

// A short sysfs attribute as text, without its line break; empty when there is none.
QString SysfsText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

// The name of a process as ps shows it, unless the program name it was started under is longer:
// the system cuts the short name at 15 bytes ("zumir-console-s").
QString ProgramName(const QString& processDir) {
    QFile comm(processDir + QStringLiteral("/comm"));
    QString name;
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromLocal8Bit(comm.read(64)).trimmed();
    QFile cmdline(processDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray arguments = cmdline.read(4096);
        const qsizetype end = arguments.indexOf('\0');
        const QString program =
            QFileInfo(QFile::decodeName(end < 0 ? arguments : arguments.left(end))).fileName();
        if (program.size() > name.size() && program.startsWith(name))
            name = program;
    }
    return name;
}

} // namespace

QString ConfigFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zumir");
}

QString PortsFolder() {
    return ConfigFolder() + QStringLiteral("/ports");
}

QStringList MachineSerialDevices(const QString& devDir, const QString& sysDir) {
    const QStringList names =
        QDir(devDir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    QStringList result;
    for (const QString& prefix :
         {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")}) {
        std::vector<std::pair<int, QString>> group;
        for (const QString& name : names) {
            const int number = NumberAfter(name, prefix);
            if (number < 0)
                continue;
            if (prefix == QStringLiteral("ttyS") && !UartPresent(sysDir, name))
                continue;
            group.emplace_back(number, name);
        }
        std::sort(group.begin(), group.end());
        for (const auto& entry : group)
            result.append(devDir + u'/' + entry.second);
    }
    return result;
}

QString DevicePathFor(const QString& path) {
    const int number = PortNumberOf(path);
    if (number < 1)
        return {};
    const QString folder = PortsFolder();
    // A folder that holds nothing names no port: taken as the folder, it would hide the
    // machine's own ports behind nothing. A link whose device is unplugged still counts.
    const QDir::Filters anyEntry =
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    if (QFileInfo(folder).isDir() && !QDir(folder).isEmpty(anyEntry))
        return folder + QStringLiteral("/COM%1").arg(number);
    const QStringList devices = MachineSerialDevices();
    return number <= devices.size() ? devices[number - 1] : QString();
}

std::vector<PortHolder> ProgramsHolding(const QString& devicePath, const QString& procRoot) {
    std::vector<PortHolder> holders;
    struct stat target {};
    if (::stat(QFile::encodeName(devicePath).constData(), &target) != 0)
        return holders;
    const bool node = S_ISCHR(target.st_mode);
    const auto same = [&](const struct stat& other) {
        return node ? S_ISCHR(other.st_mode) && other.st_rdev == target.st_rdev
                    : other.st_dev == target.st_dev && other.st_ino == target.st_ino;
    };
    const QByteArray proc = QFile::encodeName(procRoot);
    DIR* processes = ::opendir(proc.constData());
    if (!processes)
        return holders;
    const qint64 self = ::getpid();
    while (const dirent* entry = ::readdir(processes)) {
        bool isProcess = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&isProcess);
        if (!isProcess || pid <= 0 || pid == self)
            continue;
        const QByteArray processDir = proc + '/' + entry->d_name;
        // Another user's descriptors stay closed to us: the system does not say.
        DIR* descriptors = ::opendir((processDir + "/fd").constData());
        if (!descriptors)
            continue;
        bool holds = false;
        while (const dirent* fd = ::readdir(descriptors)) {
            struct stat opened {};
            if (fd->d_name[0] != '.' &&
                ::fstatat(::dirfd(descriptors), fd->d_name, &opened, 0) == 0 && same(opened)) {
                holds = true;
                break;
            }
        }
        ::closedir(descriptors);
        if (holds)
            holders.push_back({pid, ProgramName(QFile::decodeName(processDir))});
    }
    ::closedir(processes);
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

void DescribeTerminal(const QString& deviceName, PortDescription& description,
                      const QString& sysRoot) {
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    if (deviceName.isEmpty() || root.isEmpty())
        return;
    // The tty's device link leads into the device tree: to the USB interface (ttyACM) or to a
    // node below it (ttyUSB). The USB device is the nearest folder up with a vendor id.
    QString dir =
        QFileInfo(sysRoot + QStringLiteral("/class/tty/") + deviceName + QStringLiteral("/device"))
            .canonicalFilePath();
    while (!dir.isEmpty() && dir.startsWith(root + u'/')) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor"))) {
            description.product = SysfsText(dir + QStringLiteral("/product"));
            description.manufacturer = SysfsText(dir + QStringLiteral("/manufacturer"));
            description.serial = SysfsText(dir + QStringLiteral("/serial"));
            return;
        }
        dir = QFileInfo(dir).path();
    }
}

QString PortErrorText(int systemError) {
    return SystemErrorText(systemError);
}

std::unique_ptr<SerialSystem> MachineSerialSystem() {
    return std::make_unique<LinuxSerialSystem>();
}

std::unique_ptr<SerialDevice> LinuxSerialSystem::Open(const QString& path, OpenError* error) {
    const QString device = DevicePathFor(path);
    if (device.isEmpty()) {
        if (error)
            *error = OpenError{OpenFailure::NoDevice, {}, 0};
        return nullptr;
    }
    return OpenDevice(device, error);
}

std::optional<PortDescription> LinuxSerialSystem::Describe(const QString& path) {
    const QString device = DevicePathFor(path);
    const QFileInfo info(device);
    if (device.isEmpty() || !info.exists())
        return std::nullopt;
    PortDescription description;
    description.device = info.isSymLink() ? info.symLinkTarget() : device;
    DescribeTerminal(QFileInfo(info.canonicalFilePath()).fileName(), description, sysRoot_);
    return description;
}

std::unique_ptr<SerialDevice> LinuxSerialSystem::OpenDevice(const QString& devicePath,
                                                            OpenError* error) {
    const auto fail = [&](OpenFailure cause, int systemError = 0) {
        if (error) {
            *error = OpenError{cause, {}, systemError};
            if (cause == OpenFailure::Held)
                error->holders = ProgramsHolding(devicePath);
        }
        return nullptr;
    };
    const QByteArray name = QFile::encodeName(devicePath);
    // Non-blocking, so that a modem line without carrier cannot hang the open.
    UniqueFd fd(::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen()) {
        const int openError = errno;
        return fail(CauseOfOpenError(openError), openError);
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        fd.Reset(); // before the holders are looked for
        return lockError == EWOULDBLOCK ? fail(OpenFailure::Held)
                                        : fail(OpenFailure::SystemError, lockError);
    }
    // Another program's exclusive mode keeps out all but an administrator: keep them out too,
    // and leave that mode alone.
    int heldElsewhere = 0;
    if (::isatty(fd.Get()) && ::ioctl(fd.Get(), TIOCGEXCL, &heldElsewhere) == 0 && heldElsewhere) {
        fd.Reset();
        return fail(OpenFailure::Held);
    }
    const bool exclusive = ::isatty(fd.Get()) && ::ioctl(fd.Get(), TIOCEXCL) == 0;
    // The descriptor stays non-blocking: every transfer waits in poll, where a deadline or a
    // cancel can end it, never inside read or write.
    return std::make_unique<LinuxSerialDevice>(std::move(fd), exclusive, timeUnit_);
}

} // namespace zumir
