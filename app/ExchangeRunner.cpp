#include "app/ExchangeRunner.h"

#include "app/ExchangeDialog.h"
#include "link/ConsoleExchange.h"
#include "link/SerialPort.h"
#include "model/ConfigImage.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace zumir {

namespace {

// How often the bar and the cancel window take in the exchange's progress.
constexpr int kProgressIntervalMs = 25;

// What the cancel window says is being done, and how its byte count reads.
struct StepTexts {
    QString doing;
    QString bytes;
};

StepTexts TextsOf(ExchangeKind kind, ExchangeProgress::Phase phase) {
    const QString sent = QStringLiteral("Передано байт: %1 из %2");
    const QString received = QStringLiteral("Принято байт: %1 из %2");
    if (kind == ExchangeKind::Read)
        return {QStringLiteral("Чтение настроек пульта"), received};
    switch (phase) {
    case ExchangeProgress::Phase::Transfer:
        break;
    case ExchangeProgress::Phase::StorePause:
        return {QStringLiteral("Проверка записи: пульт сохраняет настройки"), sent};
    case ExchangeProgress::Phase::ReadBack:
        return {QStringLiteral("Проверка записи: чтение настроек пульта"), received};
    }
    return {QStringLiteral("Запись настроек в пульт"), sent};
}

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

ExchangeRunner::ExchangeRunner(QWidget& window, QProgressBar& bar, ConsolePort& port)
    : window_(window), bar_(bar), port_(port) {}

ExchangeRunner::~ExchangeRunner() = default;

void ExchangeRunner::RunWork(ExchangeKind kind,
                             const std::function<void(ExchangeProgress&)>& work) {
    running_ = true;
    port_.BeginExchange();
    ExchangeProgress progress;
    QApplication::instance()->installEventFilter(this);
    if (kind != ExchangeKind::Quiet) {
        bar_.setRange(0, kind == ExchangeKind::WriteChecked ? 2 * kImageSize : kImageSize);
        bar_.setValue(0);
        bar_.setVisible(true);
    }

    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        // Queued, so it runs inside the loop even when the work ends before the loop starts.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    QTimer refresh;
    QTimer cancelWindow;
    if (kind != ExchangeKind::Quiet) {
        connect(&refresh, &QTimer::timeout, this, [&] { ShowProgress(kind, progress); });
        refresh.start(kProgressIntervalMs);
        cancelWindow.setSingleShot(true);
        // A coarse timer may fire a few per cent early: the window is promised after a second.
        cancelWindow.setTimerType(Qt::PreciseTimer);
        connect(&cancelWindow, &QTimer::timeout, this, [&] { OpenCancelWindow(kind, progress); });
        cancelWindow.start(kCancelWindowDelayMs);
    }
    // Input is not excluded here: the filter drops it, where the loop's own exclusion would keep
    // it for after the exchange.
    loop.exec();
    // The loop ends early only when the application is leaving: the exchange is cut short
    // rather than holding the thread in the join for as long as its waits could last.
    if (!done.load())
        port_.Cancel();
    worker.join();
    refresh.stop();
    cancelWindow.stop();
    End(kind);
    if (failure)
        std::rethrow_exception(failure);
}

void ExchangeRunner::End(ExchangeKind kind) {
    // The cancel window closes by itself when the exchange ends.
    if (dialog_) {
        dialog_->hide();
        dialog_.reset();
    }
    if (kind != ExchangeKind::Quiet) {
        bar_.setVisible(false);
        bar_.setRange(0, 100);
        bar_.setValue(0);
    }
    QApplication::instance()->removeEventFilter(this);
    running_ = false;
}

void ExchangeRunner::OpenCancelWindow(ExchangeKind kind, const ExchangeProgress& progress) {
    const StepTexts texts = TextsOf(kind, progress.CurrentPhase());
    dialog_ = std::make_unique<ExchangeDialog>(texts.doing, texts.bytes, &window_);
    dialog_->setWindowModality(Qt::ApplicationModal);
    connect(dialog_.get(), &ExchangeDialog::CancelRequested, this, [this] { port_.Cancel(); });
    ShowProgress(kind, progress);
    dialog_->show();
}

void ExchangeRunner::ShowProgress(ExchangeKind kind, const ExchangeProgress& progress) {
    const std::size_t bytes = std::min<std::size_t>(port_.TransferredBytes(), kImageSize);
    // A checked write's bar: the image that leaves, then the one that comes back.
    const bool back = kind == ExchangeKind::WriteChecked &&
                      progress.CurrentPhase() != ExchangeProgress::Phase::Transfer;
    const bool reading = progress.CurrentPhase() == ExchangeProgress::Phase::ReadBack;
    bar_.setValue(static_cast<int>(back ? kImageSize + (reading ? bytes : 0) : bytes));
    if (!dialog_)
        return;
    const StepTexts texts = TextsOf(kind, progress.CurrentPhase());
    dialog_->SetTexts(texts.doing, texts.bytes);
    std::optional<long long> msLeft;
    if (const auto giveUpAt = progress.GiveUpAt())
        msLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                     *giveUpAt - ExchangeProgress::Clock::now())
                     .count();
    dialog_->ShowProgress(progress.Attempt(), bytes, kImageSize, msLeft);
}

bool ExchangeRunner::eventFilter(QObject* watched, QEvent* event) {
    // A close request is a command too: the window stays until the exchange has ended.
    if (event->type() == QEvent::Close && watched == &window_) {
        event->ignore();
        return true;
    }
    if (!IsInput(event->type()))
        return false;
    // Only the cancel window takes input meanwhile.
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return !dialog_ || widget->window() != dialog_.get();
    if (auto* surface = qobject_cast<QWindow*>(watched))
        return !dialog_ || surface != dialog_->windowHandle();
    return false;
}

} // namespace zumir
