#include "ConsoleRuns.h"

#include "ProgressLine.h"
#include "platform/Regional.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace zumir::cli {

PortExchange::PortExchange(SerialSystem& system, int port) : port_(port), consolePort_(system) {}

void PortExchange::Enter(Stage stage) {
    stageSince_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    stage_.store(stage);
}

std::chrono::steady_clock::duration PortExchange::StageTime() const {
    const std::chrono::steady_clock::duration since(stageSince_.load());
    return std::chrono::steady_clock::now().time_since_epoch() - since;
}

void PortExchange::LogTimed(const QString& message) {
    // The time is the moment of the event, not of the moment the lines reach the log.
    lines_ << TimeText() + message;
}

void PortExchange::LogPlain(const QString& text) {
    lines_ << text;
}

bool PortExchange::Connect() {
    Enter(Stage::Connecting);
    connected_ = consolePort_.ConnectPort(port_ - 1);
    if (!connected_->Opened()) {
        LogTimed(QStringLiteral(" Ошибка открытия порта"));
        return false;
    }
    LogPlain(connected_->devicePath);
    return true;
}

bool PortExchange::Read() {
    Enter(Stage::Reading);
    ReadFault fault;
    read_ = ReceiveImage(consolePort_, image_, nullptr, &fault);
    readAt_ = QDateTime::currentDateTime();
    switch (*read_) {
    case ReadOutcome::Received:
        LogTimed(QStringLiteral(" Прочитано"));
        return true;
    case ReadOutcome::PacketError:
        LogPlain(QStringLiteral("Ошибка пакета"));
        // As the window says it.
        if (fault.overrun)
            LogPlain(QStringLiteral("Ответ пульта длиннее 7000 байт: его начало сдвинуто"));
        else if (fault.image)
            LogPlain(QStringLiteral("Ответ пульта не принят: ") + ImageFaultText(*fault.image));
        break;
    case ReadOutcome::ControlByteError:
        LogPlain(QStringLiteral("Ошибка контрольного байта"));
        break;
    }
    LogTimed(QStringLiteral(" Ошибка чтения"));
    consolePort_.ClosePort();
    return false;
}

bool PortExchange::Write(const ImageBytes& image, unsigned pauseMs) {
    Enter(Stage::Writing);
    written_ = SendImage(consolePort_, image, pauseMs);
    if (*written_) {
        LogTimed(QStringLiteral(" Передано"));
        LogTimed(QStringLiteral(" Записано"));
    } else {
        LogTimed(QStringLiteral(" Ошибка записи"));
    }
    consolePort_.ClosePort();
    return *written_;
}

void PortExchange::End() {
    consolePort_.ClosePort();
    Enter(Stage::Ended);
}

void RunAtOnce(const std::vector<PortExchange*>& exchanges,
               const std::function<void(std::size_t)>& work,
               const std::function<void(std::size_t)>& finished, ProgressLine* progress) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> ended(exchanges.size(), false);
    std::exception_ptr failure;

    std::vector<std::jthread> threads;
    threads.reserve(exchanges.size());
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        threads.emplace_back([&, i] {
            std::exception_ptr caught;
            try {
                work(i);
            } catch (...) {
                caught = std::current_exception();
            }
            exchanges[i]->End();
            const std::lock_guard lock(mutex);
            ended[i] = true;
            if (caught && !failure)
                failure = caught;
            changed.notify_all();
        });
    }

    // The progress line wants a fresh look now and then; without one, only an end wakes us.
    constexpr auto kRedraw = std::chrono::milliseconds(100);
    std::size_t next = 0;
    std::unique_lock lock(mutex);
    while (next < exchanges.size()) {
        if (progress && progress->Enabled()) {
            changed.wait_for(lock, kRedraw, [&] { return ended[next]; });
        } else {
            changed.wait(lock, [&] { return ended[next]; });
        }
        while (next < exchanges.size() && ended[next]) {
            lock.unlock();
            if (progress)
                progress->Clear();
            finished(next);
            lock.lock();
            ++next;
        }
        if (progress && next < exchanges.size()) {
            lock.unlock();
            progress->Draw(exchanges);
            lock.lock();
        }
    }
    lock.unlock();
    threads.clear(); // joins: every thread has ended its exchange by now
    if (progress)
        progress->Clear();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zumir::cli
