/*
 * Sets up conditions that need the kernel's help: lowered privileges, a file size limit,
 * terminals, a device tree and child processes. The scoped objects save what they change and put
 * it back when destroyed, so nested ones must end in reverse order. Capabilities belong to the
 * calling thread, while the size limit and the handling of SIGXFSZ hold for the whole process,
 * other threads included. Forked children leave through _exit, which skips the exit handlers
 * copied from the test program, and are waited for so that no zombie remains.
 */
#include "tests/support/TestSupport.h"

// The Linux side of the test support: capabilities, pseudo-terminals, a made-up sysfs, a child
// process as another user.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zumir::test {

namespace {

// Both capability numbers, 1 and 2, are below 32, so the mask (binary 110) applies to data[0] and
// data[1] needs no change.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
    // Version 3 splits each 64-bit set into two 32-bit halves, hence the array of two; pid 0 means
    // the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ScopedFilePermissions::ScopedFilePermissions() {
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data))
        return;
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    // Nothing to drop, as for an ordinary user: the thread obeys already, and changed_ stays false
    // so that the destructor leaves the capabilities alone.
    if ((data[0].effective & kOverrides) == 0) {
        active_ = true;
        return;
    }
    data[0].effective &= ~kOverrides;
    // Only the effective set loses the bits. They stay in the permitted set, which is what lets
    // the destructor raise them again.
    changed_ = active_ = SetCapabilities(data);
}

bool ScopedFilePermissions::Supported() {
    return true;
}

ScopedFilePermissions::~ScopedFilePermissions() {
    if (!changed_)
        return;
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data))
        return;
    data[0].effective = saved_[0];
    data[1].effective = saved_[1];
    SetCapabilities(data);
}

bool IsUnixFileSystem() {
    return true;
}

bool MakeNamedPipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    saved_ = limit.rlim_cur;
    // Comes before the limit: the signal's default action would end the test program at the first
    // write that is too long.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so a process without privileges may
    // raise the soft one back to saved_.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    QVERIFY(set_);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    if (set_) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(saved_);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

bool ScopedFileSizeLimit::Supported() {
    return true;
}

Pty::Pty() {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
        path = QString::fromLocal8Bit(name);
}

Pty::~Pty() {
    CloseMaster();
    if (slave >= 0)
        ::close(slave);
}

void Pty::CloseMaster() {
    if (master >= 0)
        ::close(master);
    // Keeps a second call, such as the destructor's after a test hung up the line itself, from
    // closing a descriptor number that is in use again.
    master = -1;
}

QByteArray Pty::ReadMaster(int n) {
    QByteArray bytes;
    while (bytes.size() < n) {
        pollfd p{master, POLLIN, 0};
        // The wait starts anew for each piece. On a time-out the caller gets what has come so far,
        // which may be fewer than n bytes. While this object's slave end is open, the program
        // closing its own end does not hang up the master, so a read for too many bytes ends here.
        if (::poll(&p, 1, 5000) <= 0)
            break;
        char buffer[8192];
        const ssize_t r =
            ::read(master, buffer, std::min<size_t>(sizeof buffer, size_t(n - bytes.size())));
        if (r <= 0)
            break;
        bytes.append(buffer, r);
    }
    return bytes;
}

void Pty::WriteMaster(const QByteArray& bytes) {
    QCOMPARE(::write(master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
}

namespace {

const QString kHubDir = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1");

// The folder must exist already. The line break is added because sysfs attributes end with one.
void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8() + '\n');
}

} // namespace

FakeSysfs::FakeSysfs() {
    // The root hub is a USB device too, with strings of its own: never the adapter's.
    QDir(Root()).mkpath(kHubDir);
    WriteText(dir_.filePath(kHubDir + QStringLiteral("/idVendor")), QStringLiteral("1d6b"));
    WriteText(dir_.filePath(kHubDir + QStringLiteral("/product")),
              QStringLiteral("xHCI Host Controller"));
}

void FakeSysfs::AddUsbTerminal(const QString& ttyName, const QString& usbDevice,
                               const QString& product, const QString& manufacturer,
                               const QString& serial) {
    const QString device = kHubDir + u'/' + usbDevice;
    const QString interface = device + u'/' + usbDevice + QStringLiteral(":1.0");
    // For ttyUSB0 on "1-2" the node is usb1/1-2/1-2:1.0/ttyUSB0, for ttyACM0 it is
    // usb1/1-2/1-2:1.0. Making the node's path makes the device and interface folders too, which
    // the files below need.
    const QString node = ttyName.startsWith(u"ttyUSB") ? interface + u'/' + ttyName : interface;
    QDir(Root()).mkpath(node);
    WriteText(dir_.filePath(device + QStringLiteral("/idVendor")), QStringLiteral("0403"));
    WriteText(dir_.filePath(interface + QStringLiteral("/bInterfaceNumber")), QStringLiteral("00"));
    const std::pair<const char*, QString> strings[] = {
        {"product", product}, {"manufacturer", manufacturer}, {"serial", serial}};
    for (const auto& [name, text] : strings)
        if (!text.isEmpty())
            WriteText(dir_.filePath(device + u'/' + QLatin1String(name)), text);
    Link(ttyName, node);
}

void FakeSysfs::AddPlatformTerminal(const QString& ttyName) {
    const QString node = QStringLiteral("devices/platform/serial8250/tty/") + ttyName;
    QDir(Root()).mkpath(node);
    // None of the folders above this one holds an idVendor file; the hub's lies on another branch.
    Link(ttyName, QStringLiteral("devices/platform/serial8250"));
}

void FakeSysfs::Link(const QString& ttyName, const QString& deviceDir) {
    // The link sits in class/tty/ttyName, three folders below the root, which the three steps up
    // in its target match.
    const QString classDir = QStringLiteral("class/tty/") + ttyName;
    QDir(Root()).mkpath(classDir);
    // Relative, as in the real tree: the root may move.
    QVERIFY(QFile::link(QStringLiteral("../../../") + deviceDir,
                        dir_.filePath(classDir + QStringLiteral("/device"))));
}

long DeadPid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::optional<QByteArray> RunAsNobody(const std::function<QByteArray()>& action) {
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        // Groups first: once the user is nobody, it may change them no more.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        // Runs on the child's copy of memory: what action changes in variables is lost to the
        // test, and only the returned bytes go back through the pipe.
        const QByteArray result = action();
        qsizetype done = 0;
        // A pipe may take part of the bytes at a time, so the rest is offered again.
        while (done < result.size()) {
            const ssize_t n =
                ::write(channel[1], result.constData() + done, size_t(result.size() - done));
            if (n <= 0)
                ::_exit(4);
            done += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent has closed its write end, so the child's exit brings the end of file that stops
    // the loop. Reading comes before waitpid because a child with more bytes than the pipe holds
    // would block until someone reads them.
    QByteArray result;
    QDeadlineTimer deadline(60000);
    bool ended = false;
    while (!deadline.hasExpired()) {
        pollfd p{channel[0], POLLIN, 0};
        // A time-out and an interrupted poll both lead back to the deadline check.
        if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            break;
        }
        result.append(buffer, n);
    }
    ::close(channel[0]);
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Bytes count only with a clean exit: a child that stopped halfway through writing leaves with
    // 4, and its partial result is dropped.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

} // namespace zumir::test
