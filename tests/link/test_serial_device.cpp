// The serial device layer over real pseudo-terminals and files: port names, exclusive open, the
// raw line, reads that wait for the count or the deadline, writes of the whole buffer.
#include "platform/SerialLinux.h"
#include "tests/support/FormFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zumir;
using zumir::test::Pty;
using zumir::test::ScopedPortsFolder;

namespace {

// A byte array's length as the device's calls count it.
std::size_t Size(const QByteArray& bytes) {
    // QCOMPARE wants the same type on both sides, and the device counts in unsigned size_t while
    // Qt's size() is signed.
    return static_cast<std::size_t>(bytes.size());
}

// Another program that has a file open until the object goes: a child process that opens it and
// takes its lock, or puts the terminal in exclusive mode.
class HoldingProgram {
public:
    // Returns only once the child has answered, so a test can check Holds() straight away without
    // sleeping. The ready pipe brings the child's one-byte answer up; the release pipe carries no
    // data, and closing its write end is the signal to finish.
    HoldingProgram(const QString& path, bool exclusiveMode) {
        int ready[2];
        int release[2];
        // The members keep their defaults here, so Holds() is false and the destructor has nothing
        // to do.
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        // Encoded before the fork, so that the child needs nothing from Qt: between fork and _exit
        // it makes plain system calls only.
        const QByteArray name = QFile::encodeName(path);
        pid_ = ::fork();
        // The child drops the pipe ends it does not use. Were it to keep its copy of release[1],
        // its own read below would never see the end of the pipe and it would never exit.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // O_NOCTTY keeps the terminal from becoming the child's controlling terminal, and
            // O_NONBLOCK keeps the open from waiting for a carrier.
            const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            // The two ways of holding differ in kind: TIOCEXCL sets a flag on the terminal itself,
            // the lock belongs to this open file. A failed open skips both and counts as not held.
            const bool held = fd >= 0 && (exclusiveMode ? ::ioctl(fd, TIOCEXCL) == 0
                                                        : ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            // An answer is sent on failure too, so the waiting parent learns of it at once.
            const char answer = held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            // The child stays blocked here with fd open, which is what keeps the file held. The
            // read returns 0 when the last write end of the release pipe closes, even if the
            // parent simply dies.
            char end = 0;
            (void)!::read(release[0], &end, 1); // until the parent closes its end
            // Exclusive mode would outlast this process while the test keeps its own end of the
            // terminal open, so it is cleared by hand; the lock goes with the descriptor. _exit
            // then skips the exit handlers and destructors copied from the test program.
            if (exclusiveMode)
                ::ioctl(fd, TIOCNXCL);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // Kept open for the life of the object: closing it is what lets the child go.
        release_ = release[1];
        char answer = 0;
        // After a failed fork the read is skipped. The parent has already closed its copy of
        // ready[1], so if the child dies without answering the read returns 0 instead of blocking.
        holds_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~HoldingProgram() {
        // The order matters: waiting before the pipe is closed would block for ever, as the child
        // ends only on that close. Once waitpid returns, the child and its hold on the file are
        // gone.
        if (release_ >= 0)
            ::close(release_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    HoldingProgram(const HoldingProgram&) = delete;
    HoldingProgram& operator=(const HoldingProgram&) = delete;
    bool Holds() const { return holds_; }
    qint64 Pid() const { return pid_; }

private:
    // -1 here and in release_ means there is nothing to clean up; the destructor tests each on its
    // own.
    pid_t pid_ = -1;
    int release_ = -1;
    bool holds_ = false;
};

// Creates the file or empties an existing one; the content is flushed when the QFile goes out of
// scope. A failed QVERIFY here marks the test as failed but leaves only this function, so the
// caller runs on.
void MakeFile(const QString& path, const QByteArray& content = QByteArray()) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A read of n bytes may take n * multiplier + constant time units, the unit being the one given to
// LinuxSerialSystem. With multiplier 10 and a unit of 100 µs, 300 bytes get 3000 units, or 300 ms.
// The interval limits the silence between bytes, and 0 sets no such limit.
CommTimeouts ReadTimeouts(std::uint32_t multiplier, std::uint32_t constant = 0,
                          std::uint32_t interval = 0) {
    CommTimeouts t;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    t.ReadIntervalTimeout = interval;
    return t;
}

// A transfer that nothing follows or cancels; a write given 10 s.
template <class Count> std::size_t Read(SerialDevice& device, std::uint8_t* buffer, Count n) {
    // A new control for each call, because a cancelled one stays cancelled until it is reset. The
    // template lets callers pass Qt's signed sizes as well as size_t; the count must not be
    // negative, or the cast makes it huge.
    TransferControl control;
    return device.Read(buffer, static_cast<std::size_t>(n), control);
}
template <class Count> bool Write(SerialDevice& device, const std::uint8_t* data, Count n) {
    TransferControl control;
    // A named variable, since the device writes the time that remains back into it.
    std::uint64_t timeLeftMs = 10000;
    return device.Write(data, static_cast<std::size_t>(n), timeLeftMs, control);
}

// Gives a device with a 115200 8N1 line, or null if the path does not open or has no line
// settings, so callers check the result before use.
std::unique_ptr<SerialDevice> OpenSetUp(LinuxSerialSystem& system, const QString& path) {
    auto device = system.OpenDevice(path);
    if (!device)
        return nullptr;
    // The current settings are read first and four fields replaced, so whatever else LineSettings
    // holds goes back as it was reported.
    LineSettings settings;
    if (!device->GetLineSettings(settings))
        return nullptr;
    settings.BaudRate = 115200;
    settings.ByteSize = 8;
    settings.Parity = 0;
    // A code and not a count: 0 is one stop bit and 2 is two, as
    // lineSettingsAreRawAndKeepFlowControl checks against CSTOPB.
    settings.StopBits = 0;
    device->SetLineSettings(settings);
    return device;
}

} // namespace

// Lets the enum travel as a test data column through addColumn and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(zumir::OpenFailure)

class SerialDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void portNumbers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("number");
        // Escaped for C++, this is \\.\COM1. The prefix may be left out and the case does not
        // matter, but a half prefix, a missing number or anything after the number gives 0, which
        // stands for "not a port name".
        QTest::newRow("first") << QStringLiteral("\\\\.\\COM1") << 1;
        QTest::newRow("last") << QStringLiteral("\\\\.\\COM30") << 30;
        QTest::newRow("bare") << QStringLiteral("COM7") << 7;
        QTest::newRow("lower case") << QStringLiteral("\\\\.\\com3") << 3;
        QTest::newRow("one backslash") << QStringLiteral("\\.\\COM3") << 0;
        QTest::newRow("no number") << QStringLiteral("\\\\.\\COM") << 0;
        QTest::newRow("trailing") << QStringLiteral("\\\\.\\COM3x") << 0;
        QTest::newRow("device") << QStringLiteral("/dev/ttyS0") << 0;
    }
    void portNumbers() {
        QFETCH(QString, path);
        QFETCH(int, number);
        QCOMPARE(PortNumberOf(path), number);
    }

    void portsFolderFollowsXdgConfigHome() {
        ScopedPortsFolder ports;
        QCOMPARE(PortsFolder(), ports.Path());
        QCOMPARE(DevicePathFor(QStringLiteral("\\\\.\\COM4")),
                 ports.Path() + QStringLiteral("/COM4"));
        // Numbers start at 1, so COM0 gets an empty path, not a file name inside the folder.
        QVERIFY(DevicePathFor(QStringLiteral("COM0")).isEmpty());
        // The XDG rules allow absolute paths only, so a relative value is ignored and the default
        // under the home folder applies.
        qputenv("XDG_CONFIG_HOME", "relative/path");
        QCOMPARE(PortsFolder(), QDir::homePath() + QStringLiteral("/.config/zumir/ports"));
    }

    // Plain files are enough here, as the listing goes by name. They are created out of order on
    // purpose, and ttySx, tty5 and ttyS are names that must not be listed.
    void machineDevicesInComOrder() {
        QTemporaryDir dev;
        QTemporaryDir sys;
        for (const char* name : {"ttyACM1", "ttyS10", "ttyUSB0", "ttyS2", "ttyS0", "ttyS1",
                                 "ttyACM0", "ttyUSB11", "ttyUSB2", "ttySx", "tty5", "ttyS"})
            MakeFile(dev.filePath(QString::fromLatin1(name)));
        // ttyS1 has no UART behind it; ttyS2 has one; ttyS0 and ttyS10 say nothing.
        for (const auto& [name, type] : {std::pair{"ttyS1", "0\n"}, std::pair{"ttyS2", "4\n"}}) {
            QDir(sys.path()).mkpath(QString::fromLatin1(name));
            MakeFile(sys.filePath(QString::fromLatin1(name) + QStringLiteral("/type")), type);
        }
        // Built-in ports come first, then ttyUSB, then ttyACM, each group by number and not by
        // text, so ttyUSB2 stands before ttyUSB11. Only a type of 0 drops a port: ttyS1 is gone,
        // while ttyS0 and ttyS10, which have no type file, stay.
        QStringList expected;
        for (const char* name :
             {"ttyS0", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB2", "ttyUSB11", "ttyACM0", "ttyACM1"})
            expected << dev.filePath(QString::fromLatin1(name));
        QCOMPARE(MachineSerialDevices(dev.path(), sys.path()), expected);
    }

    void withoutPortsFolderTheMachineNumbers() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // The real devices of the machine, so the test holds whatever is plugged in. Place in the
        // list gives the number: the first device is COM1. Where there are fewer than n, value()
        // gives an empty string, which is also what DevicePathFor must answer.
        const QStringList devices = MachineSerialDevices();
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(DevicePathFor(QStringLiteral("\\\\.\\COM%1").arg(n)), devices.value(n - 1));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // A ports folder is in force when it holds anything at all; an empty one (what a stopped
    // simulator could leave) must not hide the machine's own ports.
    void emptyPortsFolderCountsAsNone_data() {
        QTest::addColumn<bool>("folder");
        // An empty entry puts nothing in the folder; an entry with an empty linkTarget is made as
        // a plain file.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<bool>("inForce");
        QTest::newRow("no folder") << false << QString() << QString() << false;
        QTest::newRow("empty folder") << true << QString() << QString() << false;
        QTest::newRow("a port") << true << QStringLiteral("COM7") << QStringLiteral("/dev/null")
                                << true;
        // The link's target does not exist, so a check that follows links would take this folder
        // for empty and hand COM2 to some other device of the machine.
        QTest::newRow("a link to an unplugged adapter")
            << true << QStringLiteral("COM2") << QStringLiteral("/dev/serial/by-id/unplugged")
            << true;
        QTest::newRow("a hidden file") << true << QStringLiteral(".directory") << QString() << true;
    }
    void emptyPortsFolderCountsAsNone() {
        QFETCH(bool, folder);
        QFETCH(QString, entry);
        QFETCH(QString, linkTarget);
        QFETCH(bool, inForce);
        QTemporaryDir config;
        const QString ports = config.filePath(QStringLiteral("zumir/ports"));
        if (folder)
            QVERIFY(QDir().mkpath(ports));
        // QFile::link takes the target first and the new link's name second; the target need not
        // exist.
        if (!entry.isEmpty() && !linkTarget.isEmpty())
            QVERIFY(QFile::link(linkTarget, ports + u'/' + entry));
        else if (!entry.isEmpty())
            MakeFile(ports + u'/' + entry);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QStringList devices = MachineSerialDevices();
        for (int n = 1; n <= 3; ++n) {
            // A folder in force answers for every number, even those it has no entry for. In the
            // COM7 row COM1 to COM3 still map to paths inside the folder and do not fall back to
            // the machine's devices.
            const QString expected =
                inForce ? ports + QStringLiteral("/COM%1").arg(n) : devices.value(n - 1);
            QCOMPARE(DevicePathFor(QStringLiteral("\\\\.\\COM%1").arg(n)), expected);
        }
        qunsetenv("XDG_CONFIG_HOME");
    }

    void onlyTerminalsHaveLineSettings_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("regular file") << QStringLiteral("file");
        QTest::newRow("null device") << QStringLiteral("null");
        QTest::newRow("pseudo-terminal") << QStringLiteral("pty");
    }
    void onlyTerminalsHaveLineSettings() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        Pty pty;
        QString path = kind == u"null" ? QStringLiteral("/dev/null") : pty.path;
        if (kind == u"file") {
            path = dir.filePath(QStringLiteral("plain"));
            MakeFile(path, "data");
        }
        LinuxSerialSystem system;
        auto device = system.OpenDevice(path);
        // All three kinds open; it is the line settings that tell a terminal from the rest, and
        // OpenSetUp depends on that.
        QVERIFY(device);
        LineSettings settings;
        QCOMPARE(device->GetLineSettings(settings), kind == u"pty");
    }

    void missingEntryDoesNotOpen() {
        ScopedPortsFolder ports;
        Pty pty;
        // COM2 is the control case: it shows the folder is being read, so the refusals of COM1 (no
        // entry) and COM3 (a link to nothing) are about those entries.
        QVERIFY(QFile::link(pty.path, ports.Path() + QStringLiteral("/COM2")));
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/no-such"),
                            ports.Path() + QStringLiteral("/COM3")));
        LinuxSerialSystem system;
        QVERIFY(system.Open(QStringLiteral("\\\\.\\COM2")));
        QVERIFY(!system.Open(QStringLiteral("\\\\.\\COM1")));
        QVERIFY(!system.Open(QStringLiteral("\\\\.\\COM3")));
    }

    // What a refused open says about why.
    void openTellsWhy_data() {
        QTest::addColumn<QString>("entry"); // what COM2 of the ports folder is
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<OpenFailure>("cause");
        QTest::newRow("no entry") << QString() << false << OpenFailure::NoDevice;
        QTest::newRow("link to nothing") << "/dev/pts/no-such" << false << OpenFailure::NoDevice;
        QTest::newRow("folder") << "folder" << false << OpenFailure::NotASerialPort;
        QTest::newRow("terminal of root's, as another user")
            << "pty" << true << OpenFailure::NoPermission;
        // The system itself refuses an ordinary user here, but lets an administrator through to
        // the device's own check. The two rows make sure that both ways end in the same cause.
        QTest::newRow("terminal in another program's exclusive mode, as another user")
            << "exclusive pty" << true << OpenFailure::Held;
        QTest::newRow("terminal in another program's exclusive mode")
            << "exclusive pty" << false << OpenFailure::Held;
        QTest::newRow("terminal locked by another program")
            << "locked pty" << false << OpenFailure::Held;
    }
    void openTellsWhy() {
        QFETCH(QString, entry);
        QFETCH(bool, asNobody);
        QFETCH(OpenFailure, cause);
        // Only root can switch to another user, so these rows are skipped in an ordinary run.
        if (asNobody && ::geteuid() != 0)
            QSKIP("needs root to act as another user");
        ScopedPortsFolder ports;
        QTemporaryDir dir;
        Pty pty;
        const QString link = ports.Path() + QStringLiteral("/COM2");
        // Declared after the terminal and the folders, so it is destroyed before them: the child
        // lets go while what it holds still exists.
        std::optional<HoldingProgram> other;
        // The text of the entry picks the set-up: "folder" links to a directory, anything ending
        // in "pty" to the terminal, other text is itself the link's target, and an empty one
        // leaves COM2 out. The first word, "exclusive" or "locked", picks how the other program
        // holds it.
        if (entry == u"folder")
            QVERIFY(QFile::link(dir.path(), link));
        else if (entry.endsWith(u"pty"))
            QVERIFY(QFile::link(pty.path, link));
        else if (!entry.isEmpty())
            QVERIFY(QFile::link(entry, link));
        if (entry.startsWith(u"exclusive") || entry.startsWith(u"locked")) {
            other.emplace(pty.path, entry.startsWith(u"exclusive"));
            QVERIFY(other->Holds());
            // Anyone may open it: only the other program keeps them out.
            QVERIFY(::chmod(QFile::encodeName(pty.path).constData(), 0666) == 0);
        }
        if (asNobody) {
            // Two levels up from the ports folder is the configuration folder. Other users must be
            // able to pass through it, or the refusal would come from the path and not from the
            // terminal.
            QDir top(ports.Path());
            QVERIFY(top.cdUp() && top.cdUp());
            QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
        }

        const auto open = [] {
            LinuxSerialSystem system;
            OpenError error;
            // Preset to a cause that no row expects, so an open that fails without saying why
            // cannot pass by chance.
            error.cause = OpenFailure::SystemError;
            const bool opened = system.Open(QStringLiteral("\\\\.\\COM2"), &error) != nullptr;
            return opened ? QByteArray("opened") : QByteArray::number(int(error.cause));
        };
        // RunAsNobody hands back bytes, so the result is passed as text: "opened" or the number of
        // the cause. An empty optional means there was no answer, which the next check catches.
        const std::optional<QByteArray> answer = asNobody ? zumir::test::RunAsNobody(open) : open();

        QVERIFY(answer);
        QCOMPARE(*answer, QByteArray::number(int(cause)));
    }

    // The programs that hold a port, found by the device whatever name it goes by, or by the
    // file; this process is never one of them, and another user's are not shown.
    void holdersOfAPort_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("terminal by its own name") << QStringLiteral("pty");
        QTest::newRow("terminal through the ports folder") << QStringLiteral("link");
        QTest::newRow("plain file") << QStringLiteral("file");
    }
    void holdersOfAPort() {
        QFETCH(QString, kind);
        ScopedPortsFolder ports;
        QTemporaryDir dir;
        Pty pty;
        QString held = pty.path;
        if (kind == u"file") {
            held = dir.filePath(QStringLiteral("plain"));
            MakeFile(held, "data");
        }
        // Made for every row, since the open of COM3 further down goes through it whichever name
        // the holders are asked by.
        QVERIFY(QFile::link(held, ports.Path() + QStringLiteral("/COM3")));
        const QString asked = kind == u"link" ? ports.Path() + QStringLiteral("/COM3") : held;
        // This process has it open too, and is left out.
        QFile mine(held);
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QVERIFY(ProgramsHolding(asked).empty());

        // Held by a lock and not by exclusive mode, which works for the plain file as well as for
        // the terminal.
        HoldingProgram other(held, false);
        QVERIFY(other.Holds());

        // The system cuts the name at 15 bytes ("test_serial_dev"); the program's own is longer.
        const std::vector<PortHolder> expected{{other.Pid(), QStringLiteral("test_serial_device")}};
        QCOMPARE(ProgramsHolding(asked), expected);
        // A refused open must carry the same list of holders that ProgramsHolding gives, so the
        // caller need not ask again.
        LinuxSerialSystem system;
        OpenError error;
        QVERIFY(!system.Open(QStringLiteral("COM3"), &error));
        QCOMPARE(int(error.cause), int(OpenFailure::Held));
        QCOMPARE(error.holders, expected);

        if (::geteuid() == 0) {
            // Lets the other user reach the plain file, so that a count of 0 comes from processes
            // it may not look into and not from a path it cannot follow.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
            const std::optional<QByteArray> seen = zumir::test::RunAsNobody(
                [&] { return QByteArray::number(qsizetype(ProgramsHolding(held).size())); });
            QCOMPARE(seen, std::optional<QByteArray>("0"));
        }
    }

    // What the system says each port's device is: the device, or the target of the ports
    // folder's link, and for a USB adapter the strings of its USB device from sysfs.
    void describePortsFromSysfs() {
        zumir::test::FakeSysfs sys;
        sys.AddUsbTerminal(QStringLiteral("ttyUSB0"), QStringLiteral("1-2"),
                           QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                           QStringLiteral("A10K1234"));
        // The empty last string is an adapter without a serial number; its description must have
        // that field empty too.
        sys.AddUsbTerminal(QStringLiteral("ttyACM0"), QStringLiteral("1-3"),
                           QStringLiteral("CP2102 USB to UART Bridge Controller"),
                           QStringLiteral("Silicon Labs"), QString());
        sys.AddPlatformTerminal(QStringLiteral("ttyS0"));
        QTemporaryDir dev;
        for (const char* name : {"ttyUSB0", "ttyACM0", "ttyS0"})
            MakeFile(dev.filePath(QString::fromLatin1(name)));
        const QString byId = dev.filePath(
            QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"));
        QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
        // A relative link, as in the real by-id folder: from serial/by-id, two levels up is dev
        // itself, so it leads to ttyUSB0.
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), byId));
        ScopedPortsFolder ports;
        Pty pty;
        // The position gives the port: COM1 is ttyS0, COM2 the pseudo-terminal, COM3 the by-id
        // link, COM4 ttyACM0 and COM5 a link to nothing.
        const QStringList targets = {dev.filePath(QStringLiteral("ttyS0")), pty.path, byId,
                                     dev.filePath(QStringLiteral("ttyACM0")),
                                     QStringLiteral("/dev/pts/no-such")};
        for (int n = 1; n <= targets.size(); ++n)
            QVERIFY(QFile::link(targets[n - 1], ports.Path() + QStringLiteral("/COM%1").arg(n)));
        LinuxSerialSystem system(std::chrono::milliseconds(1), sys.Root());

        // The path reported is the target written in the ports folder's link, not the end of the
        // chain: COM3 stays the by-id name, though its strings are found by way of ttyUSB0.
        // Terminals that are not USB have a path and no strings.
        const std::optional<PortDescription> expected[] = {
            PortDescription{targets[0], {}, {}, {}},
            PortDescription{pty.path, {}, {}, {}},
            PortDescription{byId, QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                            QStringLiteral("A10K1234")},
            PortDescription{targets[3],
                            QStringLiteral("CP2102 USB to UART Bridge Controller"),
                            QStringLiteral("Silicon Labs"),
                            {}},
            std::nullopt, // a link to nothing
            std::nullopt, // no entry
        };
        // Runs to COM6, one more than there are targets, to cover a number without an entry.
        for (int n = 1; n <= int(std::size(expected)); ++n) {
            const std::optional<PortDescription> got =
                system.Describe(QStringLiteral("\\\\.\\COM%1").arg(n));
            QVERIFY2(got == expected[n - 1], qPrintable(QStringLiteral("COM%1").arg(n)));
        }
    }

    void heldPortDoesNotOpen() {
        Pty pty;
        LinuxSerialSystem system;
        {
            // The lock belongs to the open file and not to the process, so a second open is
            // refused even within this one program. The end of the block closes the first device.
            auto first = system.OpenDevice(pty.path);
            QVERIFY(first);
            QVERIFY(!system.OpenDevice(pty.path)); // the lock of the first open holds
        }
        // A lock that another open file holds (the way another program would).
        const int other = ::open(QFile::encodeName(pty.path).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        QVERIFY(!system.OpenDevice(pty.path));
        ::close(other);
        // The device returned here is a temporary that closes at the end of the statement, so the
        // port is free again for the next step.
        QVERIFY(system.OpenDevice(pty.path));

        // A terminal that another program keeps in exclusive mode, without a lock: refused even
        // where the system would let the open through (an administrator), and left exclusive.
        QCOMPARE(::ioctl(pty.slave, TIOCEXCL), 0);
        QVERIFY(!system.OpenDevice(pty.path));
        int exclusive = 0;
        // A refused open must not clear the other program's flag on its way out.
        QCOMPARE(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 1);
        QCOMPARE(::ioctl(pty.slave, TIOCNXCL), 0);
        QVERIFY(system.OpenDevice(pty.path));
    }

    void exclusiveModeIsGivenBack() {
        Pty pty;
        LinuxSerialSystem system;
        // Starts at -1, so neither expected value can be there unless the ioctl wrote it.
        int exclusive = -1;
        {
            auto device = system.OpenDevice(pty.path);
            QVERIFY(device);
            QCOMPARE(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
            QCOMPARE(exclusive, 1);
        }
        // The simulator's own end stays open, so the terminal lives on: it must not stay
        // exclusive after the close, or the next open would be refused.
        QCOMPARE(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 0);
    }

    void lineSettingsAreRawAndKeepFlowControl_data() {
        QTest::addColumn<bool>("hardwareFlow");
        QTest::newRow("no flow control") << false;
        QTest::newRow("RTS/CTS") << true;
    }
    void lineSettingsAreRawAndKeepFlowControl() {
        QFETCH(bool, hardwareFlow);
        Pty pty;
        // A line as a terminal leaves it: cooked, echoing, with XON/XOFF, 9600 7E2.
        termios t{};
        QCOMPARE(::tcgetattr(pty.slave, &t), 0);
        t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        t.c_iflag |= IXON | IXOFF | ICRNL | ISTRIP;
        t.c_oflag |= OPOST | ONLCR;
        t.c_cflag = (t.c_cflag & ~(CSIZE | CRTSCTS | CLOCAL)) | CS7 | PARENB | CSTOPB;
        // CLOCAL goes with CRTSCTS, so the two rows also show that both flags are kept as found,
        // whether set or clear.
        if (hardwareFlow)
            t.c_cflag |= CRTSCTS | CLOCAL;
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        QCOMPARE(::tcsetattr(pty.slave, TCSANOW, &t), 0);

        LinuxSerialSystem system;
        auto device = system.OpenDevice(pty.path);
        QVERIFY(device);
        LineSettings reported;
        QVERIFY(device->GetLineSettings(reported));
        // (A pseudo-terminal keeps 8 data bits without parity whatever it is told.)
        QCOMPARE(reported.BaudRate, 9600u);
        QCOMPARE(int(reported.StopBits), 2);

        LineSettings wanted = reported;
        wanted.BaudRate = 115200;
        wanted.ByteSize = 8;
        wanted.Parity = 0;
        wanted.StopBits = 0;
        QVERIFY(device->SetLineSettings(wanted));
        termios now{};
        // The settings belong to the terminal and not to a descriptor, so the test's own end shows
        // what the device has set.
        QCOMPARE(::tcgetattr(pty.slave, &now), 0);
        QCOMPARE(::cfgetospeed(&now), speed_t(B115200));
        QCOMPARE(now.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(now.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        QCOMPARE(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
        QCOMPARE(now.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), tcflag_t(0));
        QCOMPARE(now.c_oflag & OPOST, tcflag_t(0));
        QCOMPARE(bool(now.c_cflag & CRTSCTS), hardwareFlow);
        QCOMPARE(bool(now.c_cflag & CLOCAL), hardwareFlow);

        // Bytes that a cooked line would change or swallow pass unchanged both ways.
        const QByteArray binary("\x11\x13\r\n\x03\x04\x7f\xff\x00\x1a", 10);
        pty.WriteMaster(binary);
        QByteArray got(binary.size(), '\0');
        QVERIFY(device->SetTimeouts(ReadTimeouts(10)));
        QCOMPARE(Read(*device, reinterpret_cast<std::uint8_t*>(got.data()), got.size()),
                 Size(binary));
        QCOMPARE(got, binary);
        QVERIFY(Write(*device, reinterpret_cast<const std::uint8_t*>(binary.constData()),
                      binary.size()));
        QCOMPARE(pty.ReadMaster(static_cast<int>(binary.size())), binary);
    }

    void timeoutsStartAtZero() {
        Pty pty;
        LinuxSerialSystem system;
        auto device = system.OpenDevice(pty.path);
        QVERIFY(device);
        // Filled with values other than zero first, so the zeros below must come from the device.
        CommTimeouts t = ReadTimeouts(7, 8, 9);
        QVERIFY(device->GetTimeouts(t));
        QCOMPARE(t.ReadTotalTimeoutMultiplier, 0u);
        QCOMPARE(t.ReadTotalTimeoutConstant, 0u);
        QCOMPARE(t.ReadIntervalTimeout, 0u);
    }

    // Reads over a real line with the time-out unit shortened to 1/10 so waits stay short.
    void readEndsAtCountOrDeadline_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("available");
        QTest::addColumn<std::uint32_t>("constant");
        QTest::addColumn<int>("minMs"); // in real time
        QTest::newRow("count arrives") << 100 << 100 << 0u << 0;
        QTest::newRow("more than asked") << 100 << 150 << 0u << 0;
        // 300 bytes at 10 units of 100 µs make 300 ms; the minimum of 270 leaves a tenth for timer
        // rounding.
        QTest::newRow("short, waits out 10 ms a byte") << 300 << 40 << 0u << 270;
        // 100 * 10 + 2000 is 3000 units, again 300 ms, so the constant is added once for the read
        // and not per byte.
        QTest::newRow("nothing, plus the constant") << 100 << 0 << 2000u << 270;
    }
    void readEndsAtCountOrDeadline() {
        QFETCH(int, requested);
        QFETCH(int, available);
        QFETCH(std::uint32_t, constant);
        QFETCH(int, minMs);
        Pty pty;
        LinuxSerialSystem system(std::chrono::microseconds(100));
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        QVERIFY(device->SetTimeouts(ReadTimeouts(10, constant)));
        QByteArray sent(available, '\0');
        // A changing pattern, so that a lost or shifted byte shows up in the comparison.
        for (int i = 0; i < available; ++i)
            sent[i] = char(i * 3);
        if (available)
            pty.WriteMaster(sent);
        QByteArray got(requested, '\0');
        QElapsedTimer timer;
        timer.start();
        const size_t count = Read(*device, reinterpret_cast<std::uint8_t*>(got.data()), requested);
        const qint64 elapsed = timer.elapsed();
        // With 150 bytes there and 100 asked for, the read takes the first 100 and no more.
        QCOMPARE(int(count), std::min(requested, available));
        QCOMPARE(got.left(int(count)), sent.left(int(count)));
        QVERIFY2(elapsed >= minMs, qPrintable(QString::number(elapsed)));
        // The 2 s on top allow for a busy machine and still catch a read that does not keep to its
        // deadline.
        QVERIFY2(elapsed < minMs + 2000, qPrintable(QString::number(elapsed)));
    }

    void readEndsEarlyOnHangUp() {
        Pty pty;
        LinuxSerialSystem system; // real time-outs: 70 s for 7000 bytes
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        QVERIFY(device->SetTimeouts(ReadTimeouts(10)));
        pty.WriteMaster(QByteArray(123, 'x'));
        ::close(pty.slave);
        // The number may be given to another file once it is closed, so it must not be left
        // looking like an open descriptor.
        pty.slave = -1;
        pty.CloseMaster();
        std::vector<std::uint8_t> buffer(7000);
        QElapsedTimer timer;
        timer.start();
        const size_t count = Read(*device, buffer.data(), buffer.size());
        // The hang-up may throw away bytes still queued, so up to 123 is all that can be asked of
        // the count. What matters is that the read ends early and the next write reports the
        // hang-up.
        QVERIFY(count <= 123);
        QVERIFY2(timer.elapsed() < 5000, "the read waited for its deadline after the hang-up");
        QVERIFY(!Write(*device, buffer.data(), 1));
        QCOMPARE(device->LastWriteFault(), (WriteFault{WriteFailure::HungUp, 0}));
    }

    void immediateReadTakesWhatIsThere() {
        Pty pty;
        LinuxSerialSystem system;
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        CommTimeouts t;
        // The largest interval with both totals at zero is the special setting for "do not wait":
        // the read gives what is there, even if that is nothing.
        t.ReadIntervalTimeout = kMaxTimeout;
        QVERIFY(device->SetTimeouts(t));
        std::uint8_t buffer[16];
        QCOMPARE(Read(*device, buffer, sizeof buffer), size_t(0));
        pty.WriteMaster("abc");
        // Each read returns at once with what has arrived by then.
        QByteArray got;
        // QTRY_COMPARE runs the lambda again and again until the values match or its time is up.
        // The bytes may come in pieces, so each run adds to got. The extra parentheses keep the
        // macro from splitting the lambda at its commas.
        QTRY_COMPARE(([&] {
                         const size_t n = Read(*device, buffer, sizeof buffer);
                         got.append(reinterpret_cast<const char*>(buffer), qsizetype(n));
                         return got;
                     }()),
                     QByteArray("abc"));
    }

    void intervalTimeoutEndsBetweenBytes() {
        Pty pty;
        LinuxSerialSystem system(std::chrono::microseconds(100));
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        QVERIFY(device->SetTimeouts(ReadTimeouts(10, 0, 500))); // 50 ms of silence ends it
        pty.WriteMaster("12345");
        std::vector<std::uint8_t> buffer(7000); // total deadline 7 s
        QElapsedTimer timer;
        timer.start();
        // The five bytes are in, then the line goes quiet: the interval must end the read, long
        // before the total of 7000 * 10 units.
        QCOMPARE(Read(*device, buffer.data(), buffer.size()), size_t(5));
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    void writeSendsEveryByte() {
        Pty pty;
        LinuxSerialSystem system;
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        QByteArray block(7000, '\0');
        // i * 13 alone repeats every 256 bytes, so a lost or doubled block of that size would go
        // unseen. Adding i / 256 shifts each block: byte 0 is 0, byte 256 is 1.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 13 + i / 256);
        QVERIFY(
            Write(*device, reinterpret_cast<const std::uint8_t*>(block.constData()), block.size()));
        // The master is read only after the write has returned, so the block has to fit into what
        // the terminal can hold. A much larger one would need a reader running at the same time.
        QCOMPARE(pty.ReadMaster(static_cast<int>(block.size())), block);
    }

    // A read waiting for an answer that does not come ends at once when another thread cancels
    // it, with what had arrived; so does every later one until the control is reset.
    void cancelEndsAWaitingRead() {
        Pty pty;
        LinuxSerialSystem system; // real time-outs: 70 s for 7000 bytes
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        QVERIFY(device->SetTimeouts(ReadTimeouts(10)));
        // Shared by both threads: the reader counts the arrived bytes in it while this thread
        // watches and cancels.
        TransferControl control;
        std::vector<std::uint8_t> buffer(7000);
        std::size_t count = 0;
        QElapsedTimer timer;
        timer.start();
        std::thread reader([&] { count = device->Read(buffer.data(), buffer.size(), control); });
        pty.WriteMaster("12345");
        // Cancelling only after the five bytes are counted makes sure that the cancel meets a read
        // already in progress.
        QTRY_COMPARE(control.Progress(), size_t(5)); // and waiting for the rest
        control.Cancel();
        reader.join();
        // The reader writes count without a lock, so it may be looked at only after the join.
        QCOMPARE(count, size_t(5));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));

        pty.WriteMaster("678");
        // A read under a cancelled control takes nothing off the line: "678" stays queued, and the
        // read after the reset gets all of it.
        QCOMPARE(device->Read(buffer.data(), 3, control), size_t(0));
        control.Reset();
        QCOMPARE(control.Progress(), size_t(0));
        QCOMPARE(device->Read(buffer.data(), 3, control), size_t(3));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer.data()), 3), QByteArray("678"));
    }

    // A line that takes no more bytes (here a terminal whose other end reads nothing) holds a
    // write back for ever: it fails when its time is up, or at once when cancelled, and the
    // close that follows drops what is left instead of waiting for it.
    void heldBackWriteEnds_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("its time runs out") << false;
        QTest::newRow("cancelled") << true;
    }
    void heldBackWriteEnds() {
        QFETCH(bool, cancel);
        Pty pty;
        LinuxSerialSystem system;
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        const std::vector<std::uint8_t> block(std::size_t{256} * 1024,
                                              0x55); // more than a terminal holds
        TransferControl control;
        // With 60 s the cancelled row cannot end by running out of time; with 300 ms the other one
        // soon does.
        std::uint64_t timeLeftMs = cancel ? 60000 : 300;
        bool sent = true;
        QElapsedTimer timer;
        timer.start();
        std::thread writer(
            [&] { sent = device->Write(block.data(), block.size(), timeLeftMs, control); });
        if (cancel) {
            // Waits until part of the block has gone out, so the cancel strikes a write that has
            // started and is being held back.
            QTRY_VERIFY(control.Progress() > 0);
            control.Cancel();
        }
        writer.join();
        const qint64 elapsed = timer.elapsed();
        QVERIFY(!sent);
        QVERIFY(control.Progress() > 0 && control.Progress() < block.size());
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        if (cancel) {
            // The write lasted under 5 s of its 60, so well over 50 s must be left: the device
            // takes off only the time it used.
            QVERIFY(timeLeftMs > 50000);
        } else {
            QVERIFY2(elapsed >= 300, qPrintable(QString::number(elapsed)));
            QCOMPARE(timeLeftMs, std::uint64_t(0));
        }
        QCOMPARE(device->LastWriteFault(),
                 (WriteFault{cancel ? WriteFailure::Cancelled : WriteFailure::TimedOut, 0}));
        device->Close();
        // Opening again succeeds only if Close has come back and given up both the lock and the
        // exclusive mode.
        QVERIFY(system.OpenDevice(pty.path));
    }

    // What had arrived before is gone; what arrives after is read.
    void discardDropsWhatHasArrived() {
        Pty pty;
        LinuxSerialSystem system;
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        QVERIFY(device->SetTimeouts(ReadTimeouts(10)));
        pty.WriteMaster("old");
        pollfd p{pty.slave, POLLIN, 0};
        // Bytes written to the master take a moment to reach the terminal. Without this wait the
        // discard could run first, and "old" would then be read in place of "new".
        QCOMPARE(::poll(&p, 1, 5000), 1); // it has reached the terminal
        device->DiscardInput();
        pty.WriteMaster("new");
        QByteArray got(3, '\0');
        QCOMPARE(Read(*device, reinterpret_cast<std::uint8_t*>(got.data()), 3), size_t(3));
        QCOMPARE(got, QByteArray("new"));
    }

    void closedDeviceRefusesEverything() {
        Pty pty;
        LinuxSerialSystem system;
        auto device = OpenSetUp(system, pty.path);
        QVERIFY(device);
        // The object outlives its port, so each call after this has to fail by its return value.
        device->Close();
        LineSettings s;
        std::uint8_t byte = 0;
        QVERIFY(!device->GetLineSettings(s));
        QVERIFY(!Write(*device, &byte, 1));
        QCOMPARE(device->LastWriteFault(), (WriteFault{WriteFailure::PortClosed, 0}));
        // No time-outs have been set on this device, and a closed port must give 0 bytes in any
        // case.
        QCOMPARE(Read(*device, &byte, 1), size_t(0));
        QVERIFY(system.OpenDevice(pty.path)); // the lock went with the close
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(SerialDeviceTest)
#include "test_serial_device.moc"
