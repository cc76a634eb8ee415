#pragma once
// Window tests: a fresh run state, a real TForm1 in its own working directory, and the error box
// driven from the test.
#include "app/Unit1.h"
#include "model/RunState.h"
#include "platform/MachineSerial.h"
#include "tests/support/TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zumir::test {

// Runs action; an error box that opens meanwhile is read and closed with its OK button.
// Returns the box's message, or a null QString when no box opened.
QString CaptureErrorBox(const std::function<void()>& action);

// Waits until window is the active window, as a window just shown becomes in the window
// system's own time; false when it did not within timeoutMs.
bool WaitUntilActive(QWidget* window, int timeoutMs = 5000);

// Runs action; the first modal dialog that opens meanwhile is handed to respond (which must
// close it, for example by accepting a file dialog) once it is the active window, so that the
// keyboard reaches it.
void RespondToModal(const std::function<void()>& action,
                    const std::function<void(QWidget*)>& respond);

// A temporary XDG_CONFIG_HOME holding a ports folder without ports for the lifetime of the
// object, so that port names resolve only to what a test links there, never to the machine's own
// serial ports, and the remembered port is this folder's (on Windows through LOCALAPPDATA).
// Restores the previous values after. The port probe runs in the window's start-up:
// make the folder (and link the ports) before the window is created.
class ScopedPortsFolder {
public:
    ScopedPortsFolder();
    ~ScopedPortsFolder();
    ScopedPortsFolder(const ScopedPortsFolder&) = delete;
    ScopedPortsFolder& operator=(const ScopedPortsFolder&) = delete;
    // The ports folder: COMn entries go here.
    QString Path() const;
    // The folder in force, or null when none is.
    static ScopedPortsFolder* Active();

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
    QByteArray previousLocalAppData_;
    bool hadLocalAppData_ = false;
    ScopedPortsFolder* outer_ = nullptr;
};

// The window's configuration as the table, the count field, the boxes and Edit1 show it, and the
// row types: what a failed operation must leave as it was.
struct ShownConfiguration {
    QString count;
    QList<QStringList> rows; // columns 1..4 of rows 1..512
    std::vector<int> types;  // RowTypes of rows 1..512
    bool present = false;
    bool second = false;
    bool secondVisible = false;
    QString buttons;
    bool operator==(const ShownConfiguration&) const = default;
};
ShownConfiguration Snapshot(TForm1& form);

// The title the desktop shows for the window: what the toolkit's platform windows (xcb, Wayland)
// make of windowTitle() before they hand it on, with their separator.
QString ShownTitle(const QWidget& window);

// The lines of the log of the window of the newest live FormFixture.
QStringList LogLines();

struct FormFixture {
    ScopedWorkDir workDir;
    // A ports folder of its own unless the test has already put one in place.
    std::optional<ScopedPortsFolder> portsFolder;
    // The machine's serial devices, for a window given no other serial system.
    std::unique_ptr<SerialSystem> machine = MachineSerialSystem();
    // The test's run state, as at program start; it outlives the window.
    RunState state;
    std::unique_ptr<TForm1> form;
    // Error box message of the start-up sequence, null when none showed.
    QString startupError;

    // Creates the window over the fresh state and the machine's serial devices (start-up runs)
    // and shows it.
    explicit FormFixture(bool show = true);
    // The same over serial, which must outlive the fixture.
    explicit FormFixture(SerialSystem& serial, bool show = true);
    ~FormFixture();

private:
    void Create(SerialSystem& serial, bool show);
};

} // namespace zumir::test
