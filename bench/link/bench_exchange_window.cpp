// The window while it exchanges with zumir-console-sim over a pseudo-terminal at wire speed:
//  - the longest stall of the user-interface thread during a read and a write, seen by a timer
//    that notes how late it fires;
//  - the read's time against the wire time of its 7000 bytes, and the CPU the program uses
//    meanwhile;
//  - the time from a press of "Отмена" to the port closed and the lines logged, for a read that
//    gets no answer and for a write that flow control holds back.
// A pseudo-terminal takes a write at once, so the benchmark's device hands the block to it at
// the line's pace; the read is paced by the simulator. Figures only; nothing passes or fails on
// time, but a step that does not end as it should ends the benchmark with status 1.
#include "app/AppSetup.h"
#include "app/DifferencesDialog.h"
#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "link/ExchangeLogLines.h"
#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "model/RunState.h"
#include "platform/SerialLinux.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using zumir::bench::Clock;
using zumir::bench::kWireSeconds;
using zumir::bench::Median;

constexpr double kBytesPerSecond = 115200 / 10.0;
constexpr int kProbeIntervalMs = 5;

// Hands a block to the terminal no faster than the line would carry it, with the bytes handed
// over so far as the write's progress; the command byte goes at once.
class PacedDevice : public zumir::SerialDevice {
public:
    explicit PacedDevice(std::unique_ptr<zumir::SerialDevice> inner) : inner_(std::move(inner)) {}
    bool GetLineSettings(zumir::LineSettings& s) override { return inner_->GetLineSettings(s); }
    bool SetLineSettings(const zumir::LineSettings& s) override {
        return inner_->SetLineSettings(s);
    }
    bool GetTimeouts(zumir::CommTimeouts& t) override { return inner_->GetTimeouts(t); }
    bool SetTimeouts(const zumir::CommTimeouts& t) override { return inner_->SetTimeouts(t); }
    std::size_t Read(std::uint8_t* buffer, std::size_t n,
                     zumir::TransferControl& control) override {
        return inner_->Read(buffer, n, control);
    }
    bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t& timeLeftMs,
               zumir::TransferControl& control) override {
        if (n <= 1)
            return inner_->Write(data, n, timeLeftMs, control);
        const double start = Clock(CLOCK_MONOTONIC);
        std::size_t sent = 0;
        while (sent < n) {
            const double elapsed = Clock(CLOCK_MONOTONIC) - start;
            if (elapsed * 1000 > static_cast<double>(timeLeftMs))
                return false;
            const auto due = std::min(n, static_cast<std::size_t>(elapsed * kBytesPerSecond));
            if (due > sent) {
                if (!inner_->Write(data + sent, due - sent, timeLeftMs, control))
                    return false;
                sent = due;
                control.SetProgress(sent);
                continue;
            }
            // About a millisecond of the line, or the cancel.
            pollfd p{control.WakeHandle(), POLLIN, 0};
            ::poll(&p, p.fd >= 0 ? 1 : 0, 1);
            if (control.Cancelled())
                return false;
        }
        return true;
    }
    void DiscardInput() override { inner_->DiscardInput(); }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<zumir::SerialDevice> inner_;
};

class PacedSystem : public zumir::SerialSystem {
public:
    std::unique_ptr<zumir::SerialDevice> Open(const QString& path,
                                              zumir::OpenError* error) override {
        auto device = machine_.Open(path, error);
        return device ? std::make_unique<PacedDevice>(std::move(device)) : nullptr;
    }

private:
    zumir::LinuxSerialSystem machine_;
};

// A timer that fires every few milliseconds and notes how much later than due it came, while the
// window exchanges with the console.
class StallProbe {
public:
    explicit StallProbe(TForm1& form) : form_(form) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        longestMs_ = 0;
        longestAllMs_ = 0;
        last_.start();
        timer_.start(kProbeIntervalMs);
    }
    // The longest stall seen since Start while an exchange ran, in milliseconds.
    double Stop() {
        // The time since the last tick: what the command did after the exchange, until now.
        longestAllMs_ = std::max(longestAllMs_, static_cast<double>(last_.nsecsElapsed()) / 1e6 -
                                                    kProbeIntervalMs);
        timer_.stop();
        return longestMs_;
    }
    // The same over the whole command: the image decoded into the table, the log lines, the
    // backup, the table reset.
    double LongestOverall() const { return longestAllMs_; }

private:
    void Tick() {
        const double gapMs = static_cast<double>(last_.nsecsElapsed()) / 1e6;
        last_.restart();
        longestAllMs_ = std::max(longestAllMs_, gapMs - kProbeIntervalMs);
        if (form_.ExchangeRunning())
            longestMs_ = std::max(longestMs_, gapMs - kProbeIntervalMs);
    }

    TForm1& form_;
    QTimer timer_;
    QElapsedTimer last_;
    double longestMs_ = 0;
    double longestAllMs_ = 0;
};

// Presses "Отмена" once the cancel window has opened; when it was pressed.
class CancelPresser {
public:
    CancelPresser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->windowTitle() != QStringLiteral("Обмен с пультом"))
                return;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Отмена")) {
                    timer_.stop();
                    pressedAt = Clock(CLOCK_MONOTONIC);
                    button->click();
                    return;
                }
        });
        timer_.start(2);
    }
    double pressedAt = 0;

private:
    QTimer timer_;
};

// Confirms the write's differences window as soon as it is shown, and keeps when, so that the
// write is timed from the operator's "Записать".
class WriteConfirmer {
public:
    WriteConfirmer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog =
                qobject_cast<zumir::DifferencesDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer_.stop();
            confirmedAt = Clock(CLOCK_MONOTONIC);
            dialog->AcceptButton()->click();
        });
        timer_.start(1);
    }
    double confirmedAt = 0;

private:
    QTimer timer_;
};

struct Sim {
    QProcess process;
    QString terminal;

    bool Start(const QString& ports, int port, const QString& work, const QStringList& extra) {
        process.start(QStringLiteral(ZUMIR_CONSOLE_SIM),
                      QStringList{QStringLiteral("--port"), QString::number(port),
                                  QStringLiteral("--ports-dir"), ports, QStringLiteral("--save"),
                                  work + QStringLiteral("/received%1.zmr").arg(port)} +
                          extra);
        if (!process.waitForStarted() || !process.waitForReadyRead(5000))
            return false;
        // "ready COMn <terminal> <link>"
        const QStringList words = QString::fromUtf8(process.readLine()).split(u' ');
        terminal = words.value(2);
        return words.value(0) == QStringLiteral("ready");
    }
    ~Sim() {
        process.terminate();
        process.waitForFinished();
    }
};

double Max(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

bool LastLineEndsWith(TForm1& form, const QString& text) {
    return form.Log().View().Text().trimmed().endsWith(text);
}

// A step that failed because the operator cancelled it: its timed line (" Ошибка чтения",
// " Ошибка записи"), then the cancel's own line last.
bool EndedAsCancelled(TForm1& form, const QString& failedLine) {
    const QStringList lines =
        form.Log().View().Text().trimmed().split(QRegularExpression(QStringLiteral("\\r?\\n")));
    return lines.size() >= 2 && lines.last() == zumir::CancelledText() &&
           lines[lines.size() - 2].endsWith(failedLine);
}

} // namespace

int main(int argc, char* argv[]) {
    const zumir::bench::RunLength length(argc, argv);
    const int runs = length.Of(5, 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zumir::bench::BenchPlace place;
    const QTemporaryDir& work = place.work;
    const QString& ports = place.ports;
    QApplication app(argc, argv);
    zumir::SetUpApplication();

    Sim console;
    Sim silent;
    if (!console.Start(ports, 1, work.path(), {}) ||
        !silent.Start(ports, 2, work.path(), {QStringLiteral("--no-answer")})) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    // The benchmark's own hold on the console's terminal: through it flow control stops the
    // terminal's output, as a line whose handshake never lets go.
    const int flow = ::open(QFile::encodeName(console.terminal).constData(),
                            O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (flow < 0) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(console.terminal));
        return 1;
    }

    PacedSystem system;
    zumir::RunState state;
    TForm1 form(state, system);
    form.show();
    QApplication::processEvents();
    StallProbe probe(form);

    auto connect = [&](int index) {
        form.ComboBox1->setCurrentIndex(index);
        form.Button5->click();
    };

    // The user-interface thread while a read and a write wait on the line.
    std::vector<double> readStall, writeStall, writeRatio, readCommandStall, writeCommandStall;
    for (int run = 0; run < runs; ++run) {
        probe.Start();
        connect(0);
        readStall.push_back(probe.Stop());
        readCommandStall.push_back(probe.LongestOverall());
        if (!LastLineEndsWith(form, QStringLiteral(" Прочитано"))) {
            std::fprintf(stderr, "the read failed\n");
            return 1;
        }
        probe.Start();
        double spent = 0;
        {
            WriteConfirmer confirmer;
            form.Button1->click();
            spent = Clock(CLOCK_MONOTONIC) - confirmer.confirmedAt;
        }
        writeStall.push_back(probe.Stop());
        writeCommandStall.push_back(probe.LongestOverall());
        if (!LastLineEndsWith(form, QStringLiteral(" Записано"))) {
            std::fprintf(stderr, "the write failed\n");
            return 1;
        }
        writeRatio.push_back(spent / (7001 / kBytesPerSecond));
        std::printf("run %d: longest stall during the read %.2f ms (the whole command %.2f ms), "
                    "during the write %.2f ms (the whole command %.2f ms)\n",
                    run + 1, readStall.back(), readCommandStall.back(), writeStall.back(),
                    writeCommandStall.back());
    }

    // Without the probe: the time to " Прочитано" and the CPU the command costs (its backup of
    // the read, synced to disk, included).
    std::vector<double> readRatio, readCpu;
    double readAt = 0;
    const auto readLogged = QObject::connect(form.Memo1, &QPlainTextEdit::textChanged, [&] {
        if (readAt == 0 && LastLineEndsWith(form, QStringLiteral(" Прочитано")))
            readAt = Clock(CLOCK_MONOTONIC);
    });
    for (int run = 0; run < runs; ++run) {
        readAt = 0;
        const double wall = Clock(CLOCK_MONOTONIC);
        const double cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
        connect(0);
        const double wallSpent = Clock(CLOCK_MONOTONIC) - wall;
        const double cpuSpent = Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        if (readAt == 0) {
            std::fprintf(stderr, "the read failed\n");
            return 1;
        }
        readRatio.push_back((readAt - wall) / kWireSeconds);
        readCpu.push_back(100 * cpuSpent / wallSpent);
        std::printf(
            "run %d: to \" Прочитано\" %.4f s (%.3f x wire time), the whole command %.4f s, "
            "CPU %.2f %% of it\n",
            run + 1, readAt - wall, readRatio.back(), wallSpent, readCpu.back());
        form.Button6->click();
    }
    QObject::disconnect(readLogged);

    // "Отмена" on a read that gets no answer, and on a write held back by flow control.
    std::vector<double> readCancel, writeCancel;
    for (int run = 0; run < runs; ++run) {
        {
            CancelPresser presser;
            connect(1);
            readCancel.push_back(1000 * (Clock(CLOCK_MONOTONIC) - presser.pressedAt));
        }
        if (!EndedAsCancelled(form, QStringLiteral(" Ошибка чтения")) || form.Port().PortIsOpen()) {
            std::fprintf(stderr, "the cancelled read did not end as a cancelled one without an "
                                 "answer\n");
            return 1;
        }
        connect(0);
        if (!LastLineEndsWith(form, QStringLiteral(" Прочитано"))) {
            std::fprintf(stderr, "the read failed\n");
            return 1;
        }
        ::tcflow(flow, TCOOFF);
        {
            CancelPresser presser;
            WriteConfirmer confirmer;
            form.Button1->click();
            writeCancel.push_back(1000 * (Clock(CLOCK_MONOTONIC) - presser.pressedAt));
        }
        ::tcflow(flow, TCOON);
        if (!EndedAsCancelled(form, QStringLiteral(" Ошибка записи")) || form.Port().PortIsOpen()) {
            std::fprintf(stderr, "the cancelled write did not end as a cancelled one\n");
            return 1;
        }
        std::printf("run %d: \"Отмена\" to the port closed and the lines logged: read %.2f ms, "
                    "write %.2f ms\n",
                    run + 1, readCancel.back(), writeCancel.back());
    }
    ::close(flow);

    std::printf("\nlongest stall of the user-interface thread (goal < 20 ms): read median %.2f ms "
                "max %.2f ms; write median %.2f ms max %.2f ms\n",
                Median(readStall), Max(readStall), Median(writeStall), Max(writeStall));
    std::printf("longest stall over the whole command, exchange and what follows it: "
                "\"Подключить\" max %.2f ms, \"Записать\" max %.2f ms\n",
                Max(readCommandStall), Max(writeCommandStall));
    std::printf("read: connect to \" Прочитано\" %.3f x the wire time of %.4f s (goal <= 1.05), "
                "CPU %.2f %% of the command (goal < 5 %%); write %.3f x its wire time\n",
                Median(readRatio), kWireSeconds, Median(readCpu), Median(writeRatio));
    std::printf("\"Отмена\" to port closed and lines logged (goal < 100 ms): read median %.2f ms "
                "max %.2f ms; write median %.2f ms max %.2f ms\n",
                Median(readCancel), Max(readCancel), Median(writeCancel), Max(writeCancel));
    return 0;
}
