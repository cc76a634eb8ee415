/*
 * Runs exchanges with several ports side by side, one thread per port, and reports them on the
 * calling thread in list order. Each PortExchange notes its stage and the stage's start before
 * passing a step to its session, which gives the progress display something to show meanwhile.
 * StopFlag keeps the exit code and the list of running exchanges under one mutex, so a stop
 * request reaches them at whatever moment it comes.
 */
#include "ConsoleRuns.h"

#include "ProgressLine.h"
#include "link/ExchangeLogLines.h"
#include "platform/Regional.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace zumir::cli {

// The callback holds this object's address, so the exchange must stay where it was built for as
// long as its session can log.
PortExchange::PortExchange(SerialSystem& system, int port)
    : port_(port), session_(system, [this](const ExchangeLogLine& line) {
          // The time is the moment of the event, not of the moment the lines reach the log.
          lines_ << (line.timed ? TimeText() + line.text : line.text);
      }) {}

void PortExchange::Enter(Stage stage) {
    // The start is stored before the stage, so whoever sees the new stage and then asks for its
    // time does not get the previous stage's start.
    stageSince_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    stage_.store(stage);
}

std::chrono::steady_clock::duration PortExchange::StageTime() const {
    const std::chrono::steady_clock::duration since(stageSince_.load());
    return std::chrono::steady_clock::now().time_since_epoch() - since;
}

bool PortExchange::Connect() {
    Enter(Stage::Connecting);
    // The session counts ports from zero: port 3 is passed as 2.
    return session_.Connect(port_ - 1);
}

bool PortExchange::Read() {
    Enter(Stage::Reading);
    return session_.Read(&progress_);
}

bool PortExchange::KeepBackup(const BackupStep& backup, const BackupCause& cause) {
    Enter(Stage::Keeping);
    return session_.KeepBackup(backup, cause);
}

bool PortExchange::Write(const ImageBytes& image, unsigned pauseMs,
                         const std::optional<ImageBytes>& held, bool keepPort) {
    Enter(Stage::Writing);
    return session_.Write(image, pauseMs, ExchangeReport::Step::WriteTable, &progress_,
                          keepPort ? ConsoleSession::AfterWrite::KeepPort
                                   : ConsoleSession::AfterWrite::ClosePort,
                          held);
}

CheckResult PortExchange::Check(const ImageBytes& written, const CheckTimes& times,
                                const BackupStep& backup, const BackupCause& cause) {
    Enter(Stage::Checking);
    return session_.CheckWrite(written, times, backup, cause, &progress_);
}

void PortExchange::End() {
    // Closing comes first, so a stage of Ended means that the session's Close has already
    // returned.
    session_.Close();
    Enter(Stage::Ended);
}

void StopFlag::Request(int exitCode) {
    const std::lock_guard lock(mutex_);
    // The first nonzero code stays: 2 followed by 3 leaves 2. Zero stands for "no request", so
    // callers must pass another value.
    if (exitCode_ == 0)
        exitCode_ = exitCode;
    for (PortExchange* exchange : watched_)
        exchange->Cancel();
}

bool StopFlag::Requested() const {
    return ExitCode() != 0;
}

int StopFlag::ExitCode() const {
    const std::lock_guard lock(mutex_);
    return exitCode_;
}

void StopFlag::Watch(const std::vector<PortExchange*>& exchanges) {
    const std::lock_guard lock(mutex_);
    watched_ = exchanges;
    // A request made before this call found no exchanges to cancel, so it is carried out now. With
    // both sides under the mutex, a request either sees the new list or is seen here.
    if (exitCode_ != 0)
        for (PortExchange* exchange : watched_)
            exchange->Cancel();
}

void StopFlag::Unwatch() {
    const std::lock_guard lock(mutex_);
    watched_.clear();
}

void RunAtOnce(const std::vector<PortExchange*>& exchanges,
               const std::function<void(std::size_t)>& work,
               const std::function<void(std::size_t)>& finished, ProgressLine* progress,
               StopFlag* stop) {
    // Cancelled by a stop request from here on; the ports stay cancelled until they close.
    if (stop)
        stop->Watch(exchanges);
    // This shared state is declared before the threads, so it outlives them: if an exception
    // leaves the function, the jthreads are joined before it is destroyed.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> ended(exchanges.size(), false);
    std::exception_ptr failure;

    std::vector<std::jthread> threads;
    threads.reserve(exchanges.size());
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        threads.emplace_back([&, i] {
            // An exception escaping a thread would terminate the program, so it is kept for the
            // caller, and End still runs after a failed work.
            std::exception_ptr caught;
            try {
                work(i);
            } catch (...) {
                caught = std::current_exception();
            }
            // Done before the end is announced and outside the lock: finished(i) gets an exchange
            // already ended, and a slow close does not hold up the other ports.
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
            // Returns after 100 ms even if nothing has ended, which lets the line be redrawn
            // below.
            changed.wait_for(lock, kRedraw, [&] { return ended[next]; });
        } else {
            changed.wait(lock, [&] { return ended[next]; });
        }
        // Ends are reported in list order: if ports 1 and 2 end before port 0, nothing is reported
        // until 0 ends, then 0, 1 and 2 follow in one go.
        while (next < exchanges.size() && ended[next]) {
            // Released during the callback so that other threads can record their ends meanwhile.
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
    if (stop)
        stop->Unwatch();
    if (progress)
        progress->Clear();
    // Rethrown only after every exchange has been reported and joined. It is the failure recorded
    // first in time, and later ones are dropped.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zumir::cli
