// Times "Подключить" against zumir-console-sim sending at 115200 8N1 and measures the CPU time
// the program uses meanwhile. Figures only; nothing passes or fails here.
#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "log/EventLog.h"
#include "model/RunState.h"
#include "platform/SerialLinux.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using zumir::bench::Clock;
using zumir::bench::kWireSeconds;
using zumir::bench::Median;

// The machine's devices, with the wall and CPU time spent inside reads added up.
struct ReadTimes {
    double wall = 0;
    double cpu = 0;
};

// Wraps a device opened by machine_ and passes each call through unchanged; Read alone is timed.
// The wrapped device is owned here, but the totals are a reference into the TimedSystem, which
// must therefore outlive the devices it opened.
class TimedDevice : public zumir::SerialDevice {
public:
    TimedDevice(std::unique_ptr<zumir::SerialDevice> inner, ReadTimes& times)
        : inner_(std::move(inner)), times_(times) {}
    bool GetLineSettings(zumir::LineSettings& s) override { return inner_->GetLineSettings(s); }
    bool SetLineSettings(const zumir::LineSettings& s) override {
        return inner_->SetLineSettings(s);
    }
    bool GetTimeouts(zumir::CommTimeouts& t) override { return inner_->GetTimeouts(t); }
    bool SetTimeouts(const zumir::CommTimeouts& t) override { return inner_->SetTimeouts(t); }
    std::size_t Read(std::uint8_t* buffer, std::size_t n,
                     zumir::TransferControl& control) override {
        const double wall = Clock(CLOCK_MONOTONIC);
        // CPU time of the whole process, all threads included, so work done elsewhere in the
        // program during the wait shows in the figure too.
        const double cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
        const std::size_t got = inner_->Read(buffer, n, control);
        // Added up, not replaced, since one connect may make several reads; main clears the totals
        // before each click.
        times_.wall += Clock(CLOCK_MONOTONIC) - wall;
        times_.cpu += Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        return got;
    }
    bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
               zumir::TransferControl& control) override {
        return inner_->Write(data, n, timeLeftMs, control);
    }
    void DiscardInput() override { inner_->DiscardInput(); }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<zumir::SerialDevice> inner_;
    ReadTimes& times_;
};

class TimedSystem : public zumir::SerialSystem {
public:
    std::unique_ptr<zumir::SerialDevice> Open(const QString& path,
                                              zumir::OpenError* error) override {
        auto device = machine_.Open(path, error);
        // A failed open stays null, with error as machine_ left it, so the form meets the same
        // failure as without the wrapper.
        return device ? std::make_unique<TimedDevice>(std::move(device), times) : nullptr;
    }
    ReadTimes times;

private:
    zumir::LinuxSerialSystem machine_;
};

} // namespace

int main(int argc, char* argv[]) {
    const zumir::bench::RunLength length(argc, argv);
    const int runs = length.Of(10, 2);
    // Has to precede the QApplication below, which picks its platform plugin as it is constructed.
    // A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zumir::bench::BenchPlace place;
    const QTemporaryDir& work = place.work;
    const QString& ports = place.ports;
    QApplication app(argc, argv);

    QProcess sim;
    sim.start(QStringLiteral(ZUMIR_CONSOLE_SIM),
              {QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--ports-dir"), ports,
               QStringLiteral("--save"), work.filePath(QStringLiteral("received.zmr"))});
    // The first output is taken as the sign that the simulator is up; five seconds without any
    // ends the run before the window is made.
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }

    // Made before the form, and so destroyed after it, as both are handed to it.
    TimedSystem system;
    zumir::RunState state;
    TForm1 form(state, system);
    form.show();
    form.ComboBox1->setCurrentIndex(0);

    std::vector<double> ratios, waitCpu, connectCpu;
    for (int run = 0; run < runs; ++run) {
        // Cleared in place: devices refer to this same object, so their references stay good.
        system.times = {};
        const double wall = Clock(CLOCK_MONOTONIC);
        const double cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
        // click() runs the connected slots before it returns; the clocks read after it and the log
        // check rely on the whole read having ended by then.
        form.Button5->click();
        const double wallSpent = Clock(CLOCK_MONOTONIC) - wall;
        const double cpuSpent = Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        if (!form.Log().View().Text().trimmed().endsWith(QStringLiteral(" Прочитано"))) {
            std::fprintf(stderr, "run %d: the read failed\n", run + 1);
            return 1;
        }
        ratios.push_back(wallSpent / kWireSeconds);
        // CPU over wall inside Read only: 0.1 s of CPU in 4 s of waiting gives 0.025, printed as
        // 2.50 %. The next ratio covers the whole click, the form's own work included.
        waitCpu.push_back(system.times.cpu / system.times.wall);
        connectCpu.push_back(cpuSpent / wallSpent);
        std::printf("run %2d: connect %.4f s (%.3f x wire time), read wait %.4f s, CPU %.2f %% of "
                    "the wait, %.2f %% of the connect\n",
                    run + 1, wallSpent, ratios.back(), system.times.wall, 100 * waitCpu.back(),
                    100 * connectCpu.back());
        // Outside the timed span, so its cost enters none of the figures.
        form.Button6->click();
    }
    std::printf(
        "median: connect to \" Прочитано\" %.3f x the wire time of %.4f s (goal <= 1.05); "
        "CPU while waiting %.2f %% of wall (goal < 5 %%); CPU over the whole connect %.2f %%\n",
        Median(ratios), kWireSeconds, 100 * Median(waitCpu), 100 * Median(connectCpu));
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
