#pragma once
// The exchanges of the command-line tool: each console's on a thread of its own with a port
// owner of its own, so that reading several consoles takes about one wire time, not the sum.
#include "link/ConsoleExchange.h"
#include "link/ConsoleSession.h"
#include "link/SerialPort.h"
#include "model/ConfigImage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace zumir::cli {

class ProgressLine;

// One console's exchange: the window's console session, whose steps this marks for the progress
// line. The log lines the session reports are collected with the time they came; they are logged
// once the exchange has ended, together, so that the lines of consoles read at once do not
// interleave.
class PortExchange {
public:
    enum class Stage { Waiting, Connecting, Reading, Writing, Keeping, Checking, Ended };

    // port: n of "COMn", 1..30, mapped as the window's port list maps it.
    PortExchange(SerialSystem& system, int port);
    PortExchange(const PortExchange&) = delete;
    PortExchange& operator=(const PortExchange&) = delete;

    int Port() const { return port_; }

    // The first half of "Подключить": the device path line, or " Ошибка открытия порта".
    bool Connect();
    // The read exchange into Image(): " Прочитано", or the cause and " Ошибка чтения" with the
    // port closed.
    bool Read();
    // Keeps what Read received through backup, as the window keeps its backup; a failure adds
    // "Резервная копия не сохранена" and the line cause gives.
    bool KeepBackup(const BackupStep& backup, const BackupCause& cause = {});
    // The write exchange: " Передано" and " Записано" (with what it changed of held, the
    // console's configuration as read before), or " Ошибка записи"; the port is closed after
    // it either way, as after the window's "Записать", unless it is kept for a check.
    bool Write(const ImageBytes& image, unsigned pauseMs,
               const std::optional<ImageBytes>& held = std::nullopt, bool keepPort = false);
    // The check of that write by reading it back, as the window's: " Проверено", " Проверка не
    // пройдена" with the differences, or " Проверка не выполнена" with its cause; the read back
    // is kept through backup.
    CheckResult Check(const ImageBytes& written, const CheckTimes& times, const BackupStep& backup,
                      const BackupCause& cause = {});
    // Marks the time spent on keeping what was read in a file.
    void Keeping() { Enter(Stage::Keeping); }
    // Marks the exchange ended and closes the port.
    void End();

    // Set by Connect.
    const std::optional<ConnectOutcome>& Connected() const { return session_.Connected(); }
    // Set by Read.
    const std::optional<ReadOutcome>& ReadResult() const { return session_.ReadResult(); }
    // Set by Write.
    const std::optional<bool>& Written() const { return session_.Written(); }
    // Why the write failed, once Write has returned false.
    const WriteFault& WriteFailed() const { return session_.WriteFailed(); }
    // What the read received, and when it ended.
    const ImageBytes& Image() const { return session_.Image(); }
    const QDateTime& ReadAt() const { return session_.ReadAt(); }
    // Set by KeepBackup: the backup's path, or why it was not kept.
    const std::optional<Outcome<QString>>& Backup() const { return session_.Backup(); }
    // Set by Check.
    const std::optional<CheckResult>& Checked() const { return session_.Checked(); }
    CheckFailure CheckFailed() const { return session_.CheckFailed(); }
    const std::vector<DiffChange>& CheckChanges() const { return session_.CheckChanges(); }
    // The log lines, each whole (a timed one with its time in front).
    const QStringList& Lines() const { return lines_; }

    // For the progress line, from any thread.
    Stage CurrentStage() const { return stage_.load(); }
    // The read attempt and when the wait under way gives up, and the bytes so far.
    const ExchangeProgress& Progress() const { return progress_; }
    std::size_t TransferredBytes() const { return session_.Port().TransferredBytes(); }
    // Ends the wait under way at once, and every later one: from any thread.
    void Cancel() { session_.Port().Cancel(); }
    bool Cancelled() const { return session_.Port().Cancelled(); }
    // How long the current stage has run.
    std::chrono::steady_clock::duration StageTime() const;

private:
    void Enter(Stage stage);

    int port_;
    QStringList lines_;
    ConsoleSession session_;
    ExchangeProgress progress_;
    std::atomic<Stage> stage_{Stage::Waiting};
    std::atomic<std::chrono::steady_clock::rep> stageSince_{0};
};

// A request to stop the run (a signal), from any thread: the exchanges under way are cancelled
// through their ports, so that each ends as the operator's "Отмена" ends it in the window, logs
// what it did and closes its port.
class StopFlag {
public:
    // exitCode: the run's exit code from now on (130 for an interrupt, 143 for a termination).
    void Request(int exitCode);
    bool Requested() const;
    // 0 while no stop was requested.
    int ExitCode() const;

    // The exchanges a request cancels, while they run; one requested before cancels at once.
    void Watch(const std::vector<PortExchange*>& exchanges);
    void Unwatch();

private:
    mutable std::mutex mutex_;
    int exitCode_ = 0;
    std::vector<PortExchange*> watched_;
};

// Runs work(i) for every exchange i at once, each on a thread of its own, and ends each exchange
// after its work. On the calling thread, calls finished(i) for the exchanges in their order, each
// as soon as it and all before it have ended, and keeps the progress line (when given) up to date
// meanwhile. An exception that ends a work is passed on once all have ended.
void RunAtOnce(const std::vector<PortExchange*>& exchanges,
               const std::function<void(std::size_t)>& work,
               const std::function<void(std::size_t)>& finished, ProgressLine* progress,
               StopFlag* stop = nullptr);

} // namespace zumir::cli
