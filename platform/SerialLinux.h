#pragma once
// The serial devices of a Linux machine behind the Windows port names.
#include "platform/MachineSerial.h"
#include "platform/SerialDevice.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <utility>
#include <vector>

namespace zumir {

// The ports folder, "ports" in ConfigFolder().
QString PortsFolder();

// The machine's serial devices in COM order: ttyS*, then ttyUSB*, then ttyACM* under devDir,
// each group in numeric order. A ttyS node whose UART the kernel found missing (its type under
// sysDir is 0) is left out, as it can never open.
QStringList MachineSerialDevices(const QString& devDir = QStringLiteral("/dev"),
                                 const QString& sysDir = QStringLiteral("/sys/class/tty"));

// The programs other than this one that have devicePath open, in the order of their process
// ids. Only what the system shows this user: another user's processes are left out. A device node
// counts under any name, a plain file by its identity.
std::vector<PortHolder> ProgramsHolding(const QString& devicePath,
                                        const QString& procRoot = QStringLiteral("/proc"));

// What sysfs under sysRoot says the terminal device named deviceName (as in /dev: "ttyUSB0") is:
// the product, manufacturer and serial strings of the USB device it hangs off, when it does.
// Fills only those three fields of description.
void DescribeTerminal(const QString& deviceName, PortDescription& description,
                      const QString& sysRoot = QStringLiteral("/sys"));

// Terminal devices: exclusive open (flock and TIOCEXCL), raw lines, transfers that wait in poll,
// where their deadline or a cancel ends them.
class LinuxSerialSystem : public SerialSystem {
public:
    // timeUnit is how long one millisecond of the time-out record (and of a write's time limit)
    // lasts; tests shorten it to run real time-outs quickly. sysRoot is where sysfs is mounted;
    // tests hand in a made-up tree.
    explicit LinuxSerialSystem(std::chrono::microseconds timeUnit = std::chrono::milliseconds(1),
                               QString sysRoot = QStringLiteral("/sys"))
        : timeUnit_(timeUnit), sysRoot_(std::move(sysRoot)) {}

    using SerialSystem::Open;
    std::unique_ptr<SerialDevice> Open(const QString& path, OpenError* error) override;
    std::optional<PortDescription> Describe(const QString& path) override;

    // Opens a device file directly, without the port name mapping.
    std::unique_ptr<SerialDevice> OpenDevice(const QString& devicePath, OpenError* error = nullptr);

private:
    std::chrono::microseconds timeUnit_;
    QString sysRoot_;
};

} // namespace zumir
