#pragma once
// The console simulator run as a separate process for a test: a pseudo-terminal linked as COMn
// in the test's ports folder, every byte it receives recorded in a file.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zumir::test {

class ConsoleSim {
public:
    // Starts zumir-console-sim for COM<port> in portsDir with the extra options, keeping its
    // files in dir. Ready() tells whether it linked its port.
    ConsoleSim(const QString& portsDir, int port, const QString& dir,
               const QStringList& options = {});
    ~ConsoleSim();
    ConsoleSim(const ConsoleSim&) = delete;
    ConsoleSim& operator=(const ConsoleSim&) = delete;

    bool Ready() const { return ready_; }
    // The simulator's process id.
    qint64 Pid() const { return process_.processId(); }
    // Waits until the simulator has printed a line starting with text; true when it did.
    bool WaitFor(const QString& text, int timeoutMs = 10000);
    // How many of its lines start with text, after taking in what it printed so far.
    int Count(const QString& text);
    // Every byte received so far.
    QByteArray Received() const;
    // The last image written to the console, empty before any.
    QByteArray SavedImage() const;
    // Ends the simulator: its end of the line closes (the port hangs up) and the link goes.
    void Stop();

private:
    void Take();

    QProcess process_;
    QString recordPath_;
    QString savePath_;
    QStringList lines_;
    QByteArray partial_;
    bool ready_ = false;
};

} // namespace zumir::test
