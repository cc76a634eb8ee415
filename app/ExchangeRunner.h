#pragma once
// The window's exchanges with the console run on a worker thread while the user-interface thread
// waits in an event loop of its own inside the handler: the window repaints and answers the
// desktop, the handler goes on when the exchange has ended (handlers stay one at a time, each to
// its end), and input given to the window meanwhile is dropped, never queued for later.
#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QProgressBar;
class QWidget;

namespace zumir {

class ConsolePort;
class ExchangeDialog;
class ExchangeProgress;

enum class ExchangeKind {
    // Opening ports: nothing to show, nothing to cancel.
    Quiet,
    // The read exchange: the bar shows the bytes received; after a second the cancel window.
    Read,
    // The write exchange: the bar shows the bytes that have left the line; after a second the
    // cancel window.
    Write,
    // The write, the pause and the read back of a checked write: the bar goes over the two
    // images; the cancel window says which step runs.
    WriteChecked,
};

class ExchangeRunner : public QObject {
    Q_OBJECT

public:
    // The cancel window is window's; the bar shows the progress of reads and writes.
    ExchangeRunner(QWidget& window, QProgressBar& bar, ConsolePort& port);
    ~ExchangeRunner() override;

    // Whether an exchange is under way: the window's commands are refused meanwhile.
    bool Running() const { return running_; }

    // Runs work(progress) on a worker thread and returns its result once it has ended; an
    // exception it throws is thrown again here. Meanwhile input to every window but the cancel
    // window is dropped and the main window refuses to close. work must not touch widgets.
    template <class Work>
    std::invoke_result_t<Work, ExchangeProgress&> Run(ExchangeKind kind, Work work) {
        std::optional<std::invoke_result_t<Work, ExchangeProgress&>> result;
        RunWork(kind, [&](ExchangeProgress& progress) { result.emplace(work(progress)); });
        return std::move(*result);
    }

    // How long an exchange runs before the cancel window opens.
    static constexpr int kCancelWindowDelayMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunWork(ExchangeKind kind, const std::function<void(ExchangeProgress&)>& work);
    void OpenCancelWindow(ExchangeKind kind, const ExchangeProgress& progress);
    void ShowProgress(ExchangeKind kind, const ExchangeProgress& progress);
    void End(ExchangeKind kind);

    QWidget& window_;
    QProgressBar& bar_;
    ConsolePort& port_;
    bool running_ = false;
    std::unique_ptr<ExchangeDialog> dialog_;
};

} // namespace zumir
