// The Linux serial devices of the contract suite: terminals, the pseudo-terminals of two console
// simulators (one answers, one stays silent), opened directly by LinuxSerialSystem.
#include "tests/platform/SerialContract.h"

#include "platform/SerialLinux.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

namespace zumir::test {
namespace {

// A simulator's shortened time: a millisecond of the time-out record lasts a microsecond.
constexpr std::chrono::microseconds kShortUnit{1};

// Owns one simulator process for as long as the object lives. A failed start throws nothing: it
// leaves the terminal name empty, and Ready() reports that.
class Simulator {
public:
    // Started on the given port number in the ports folder; its terminal is known once Ready.
    Simulator(const QString& folder, int port, const QStringList& extra) {
        process_.start(QStringLiteral(ZUMIR_CONSOLE_SIM),
                       QStringList{QStringLiteral("--port"), QString::number(port),
                                   QStringLiteral("--ports-dir"), folder + QStringLiteral("/ports"),
                                   QStringLiteral("--save"), SavedPath(folder, port)} +
                           extra);
        // Blocks until the process has written something, for at most five seconds. Either failure
        // returns early with terminal_ still empty.
        if (!process_.waitForStarted() || !process_.waitForReadyRead(5000))
            return;
        // "ready COMn <terminal> <link>"
        const QStringList words = QString::fromUtf8(process_.readLine()).split(u' ');
        // value() gives an empty string for a missing word, so a short or different line leaves
        // the simulator not ready instead of failing on an index. For "ready COM1 T L" the
        // terminal is T.
        if (words.value(0) == QStringLiteral("ready"))
            terminal_ = words.value(2);
    }
    ~Simulator() {
        // The process is asked to end and then waited for, so it is normally gone before the
        // QProcess and the folder it writes to are destroyed.
        process_.terminate();
        process_.waitForFinished();
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool Ready() const { return !terminal_.isEmpty(); }
    const QString& Terminal() const { return terminal_; }
    // Static, so that ReceivedBlock can form the same path that the constructor passed to the
    // process. The port number keeps the files of the two simulators apart.
    static QString SavedPath(const QString& folder, int port) {
        return folder + QStringLiteral("/received%1.zmr").arg(port);
    }

private:
    QProcess process_;
    QString terminal_;
};

class LinuxSerialUnderTest : public SerialUnderTest {
public:
    // Both simulators share one temporary folder and differ by port number, 1 and 2. Only the
    // second is told not to answer.
    LinuxSerialUnderTest()
        : answering_(folder_.path(), 1, {}),
          silent_(folder_.path(), 2, {QStringLiteral("--no-answer")}) {
        clock_.start();
    }
    bool Ready() const { return answering_.Ready() && silent_.Ready(); }

    std::unique_ptr<SerialDevice> OpenAnswering() override {
        // The system object is a temporary and is gone when this returns, so the device must work
        // without it.
        return LinuxSerialSystem().OpenDevice(answering_.Terminal());
    }
    std::unique_ptr<SerialDevice> OpenSilent(bool realTime) override {
        // The unit is the real length of one millisecond of the time-out record: 1000 microseconds
        // in real time, otherwise 1, so a time-out of 5000 ms is over in about 5 ms.
        return LinuxSerialSystem(realTime ? std::chrono::microseconds(std::chrono::milliseconds(1))
                                          : kShortUnit)
            .OpenDevice(silent_.Terminal());
    }
    QByteArray Answer() const override {
        const ImageBytes image = sim::SampleImage();
        // This constructor copies the bytes, which it must, as the image is a local that ends with
        // the function.
        return QByteArray(reinterpret_cast<const char*>(image.data()), kImageSize);
    }
    // The simulator saves the block in its own time, so the file is polled every 20 ms for up to
    // five seconds. A file that is absent or still shorter than a whole image is tried again, and
    // only a complete one is returned.
    QByteArray ReceivedBlock() override {
        QFile saved(Simulator::SavedPath(folder_.path(), 1));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            if (saved.open(QIODevice::ReadOnly)) {
                QByteArray bytes = saved.readAll();
                saved.close();
                if (bytes.size() == kImageSize)
                    return bytes;
            }
            QThread::msleep(20);
        }
        return {};
    }
    std::int64_t SilentClockMs() override {
        // Microseconds divided by the short unit: 3,000,000 ns is 3000 of the record's
        // milliseconds. This fits a device opened with realTime false.
        return clock_.nsecsElapsed() / 1000 / kShortUnit.count();
    }

private:
    // The order of the members matters. The folder is built first, because the simulators take its
    // path, and destroyed last, after both processes have been stopped.
    QTemporaryDir folder_;
    Simulator answering_;
    Simulator silent_;
    QElapsedTimer clock_;
};

} // namespace

std::unique_ptr<SerialUnderTest> MachineSerialUnderTest(QString& why) {
    auto machine = std::make_unique<LinuxSerialUnderTest>();
    // One simulator that fails is enough to give up. The reason is written only here, and dropping
    // the object stops the other one if it did start.
    if (!machine->Ready()) {
        why = QStringLiteral("the console simulator did not start: ") +
              QStringLiteral(ZUMIR_CONSOLE_SIM);
        return nullptr;
    }
    return machine;
}

} // namespace zumir::test
