// The Windows serial devices of the contract suite: Wine's COM ports, behind which
// tests/windows/with-console-sims has Linux console simulators answer (COM11) and stay silent
// (COM12).
#include "tests/platform/SerialContract.h"

#include "platform/SerialWindows.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <chrono>

namespace zumir::test {
namespace {

// One millisecond of the time-out record lasts a microsecond, so long time-outs pass quickly.
constexpr std::chrono::microseconds kShortUnit{1};
// Windows opens COM ports above 9 only through the device prefix, two backslashes, a dot and a
// backslash; each backslash is doubled in the source.
constexpr auto kAnswering = "\\\\.\\COM11";
constexpr auto kSilent = "\\\\.\\COM12";

// Starts no simulator itself: the ports and the processes behind them must exist before the test
// runs. Its only state is the clock.
class WindowsSerialUnderTest : public SerialUnderTest {
public:
    WindowsSerialUnderTest() { clock_.start(); }

    std::unique_ptr<SerialDevice> OpenAnswering() override {
        return WindowsSerialSystem().Open(QString::fromLatin1(kAnswering));
    }
    std::unique_ptr<SerialDevice> OpenSilent(bool realTime) override {
        // Real time makes the unit 1000 microseconds; otherwise kShortUnit makes it 1.
        return WindowsSerialSystem(
                   realTime ? std::chrono::microseconds(std::chrono::milliseconds(1)) : kShortUnit)
            .Open(QString::fromLatin1(kSilent));
    }
    QByteArray Answer() const override {
        const ImageBytes image = sim::SampleImage();
        return QByteArray(reinterpret_cast<const char*>(image.data()), kImageSize);
    }
    QByteArray ReceivedBlock() override {
        // The simulators' folder as this program sees it: Wine shows the Unix root as Z:.
        QFile saved(QStringLiteral("Z:") + qEnvironmentVariable("ZUMIR_SIM_DIR") +
                    QStringLiteral("/COM11/received.zmr"));
        QElapsedTimer waited;
        waited.start();
        // The file is read again every 20 ms until it holds a whole image, so one only partly
        // written is not taken for the block. After ten seconds the result is empty.
        while (waited.elapsed() < 10000) {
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
        // Nanoseconds to microseconds, then to short units: 2,000,000 ns counts as 2000 ms of the
        // record.
        return clock_.nsecsElapsed() / 1000 / kShortUnit.count();
    }

private:
    QElapsedTimer clock_;
};

} // namespace

std::unique_ptr<SerialUnderTest> MachineSerialUnderTest(QString& why) {
    // The variable shows that the simulators were set up, and ReceivedBlock builds its path from
    // it. Without it the caller gets null and the reason.
    if (qEnvironmentVariable("ZUMIR_SIM_DIR").isEmpty()) {
        why = QStringLiteral("run through tests/windows/with-console-sims");
        return nullptr;
    }
    return std::make_unique<WindowsSerialUnderTest>();
}

} // namespace zumir::test
