#pragma once
// Shared by the test programs.
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <optional>

namespace zumir::test {

// A fresh temporary directory made the working directory for the lifetime of the object, so
// "log.txt" and settings files never leak between tests. Restores the previous one after.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// For the lifetime of the object the calling thread obeys file permissions even as root: the
// capabilities that override them leave its effective set (and come back after). Without it a
// read-only folder would not refuse a test run as root, as CI runs.
class ScopedFilePermissions {
public:
    ScopedFilePermissions();
    ~ScopedFilePermissions();
    ScopedFilePermissions(const ScopedFilePermissions&) = delete;
    ScopedFilePermissions& operator=(const ScopedFilePermissions&) = delete;
    // Whether the thread now obeys them.
    bool Active() const { return active_; }
    // Whether this system can make the thread obey them at all: not on Windows, where tests run
    // under Wine as a user whom the Unix permissions do not stop.
    static bool Supported();

private:
    unsigned saved_[2] = {0, 0};
    bool changed_ = false;
    bool active_ = false;
};

// Whether the files are Linux's, with what its tests make freely: symbolic links (QFile::link),
// named pipes (MakeNamedPipe), modes and owners, any character but '/' in a name. Windows has
// none of them as Linux has them (QFile::link makes a shell shortcut there, a name takes no '*'
// or '?'): a case that needs one is skipped there.
bool IsUnixFileSystem();

// Whether SafeReplace can put a new file in the place of one that is open (as the log's own
// reader keeps it): on Linux always, on Windows with a rename of POSIX semantics (Windows 10 on
// NTFS), not on FAT nor under Wine 8, where the earlier file stays as it is. Found out once, in
// a temporary folder.
bool CanReplaceOpenFiles();

// Makes a named pipe (a FIFO) at path; false where it cannot, or on a system without them.
bool MakeNamedPipe(const QString& path);

// For the lifetime of the object a write that would make a file longer than the limit fails
// (EFBIG), as on a full disk, for root too (RLIMIT_FSIZE, with SIGXFSZ ignored). Not on Windows:
// check Supported().
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(qint64 bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    static bool Supported();

private:
    std::uint64_t saved_ = 0;
    bool set_ = false;
};

// Both ends of a fresh pseudo-terminal; the slave end's path is what the program opens. Made by
// root, the slave end is root's, and other users may not open it.
struct Pty {
    int master = -1;
    int slave = -1;
    QString path;
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    void CloseMaster();
    // Up to n bytes from the master end, waiting at most 5 s for each piece.
    QByteArray ReadMaster(int n);
    void WriteMaster(const QByteArray& bytes);
};

// A made-up sysfs tree in a temporary folder, laid out as the kernel shows terminals: a tty's
// "device" link leads into the device tree, for USB adapters below the USB device whose product,
// manufacturer and serial strings the system gives.
class FakeSysfs {
public:
    FakeSysfs();
    QString Root() const { return dir_.path(); }
    // The terminal ttyName on the USB device usbDevice (as "1-2") of the root hub; an empty string
    // leaves its file out. A ttyUSB node sits one folder below the USB interface, a ttyACM node is
    // the interface itself.
    void AddUsbTerminal(const QString& ttyName, const QString& usbDevice, const QString& product,
                        const QString& manufacturer, const QString& serial);
    // A terminal of the machine's own serial chip: no USB device above it.
    void AddPlatformTerminal(const QString& ttyName);

private:
    void Link(const QString& ttyName, const QString& deviceDir);
    QTemporaryDir dir_;
};

// The unprivileged user tests act as: nobody, in no group of its own but nogroup.
constexpr unsigned kNobody = 65534;

// Runs action in a child process as kNobody (needs root) and returns what it produced; null when
// the child could not become that user, failed or did not finish within a minute (then it is
// killed). Files and folders the child must reach have to be open to others.
std::optional<QByteArray> RunAsNobody(const std::function<QByteArray()>& action);

// The lines of a log text, without the empty text after the last break.
QStringList SplitLogLines(const QString& text);

// A line that LogEvent wrote: a time text directly in front of the message.
bool IsTimedLine(const QString& line, const QString& message);

// An image whose every byte differs from its neighbours' (seed + 13 × offset), so that a shifted,
// cut or partly old copy is told from the original.
ImageBytes Pattern(std::uint8_t seed);

// The image's 7000 bytes as a byte array.
QByteArray AsBytes(const ImageBytes& image);

// Writes the file anew with the bytes; a file that cannot be written fails the test.
void WriteFile(const QString& path, const QByteArray& bytes);

// The file's bytes, or "<unreadable>" when it cannot be read (so a comparison shows why).
QByteArray ReadFile(const QString& path);

// Every entry of the working directory, hidden ones too, by name.
QStringList WorkDirEntries();

// A table that encodes without error: each row's address is its number (modulo 256), its line 1,
// its name a blank.
void FillValidTable(ConfigDocument& window);

// The number of a process that has ended (Linux: a child forked and waited for).
long DeadPid();

} // namespace zumir::test
