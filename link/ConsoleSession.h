#pragma once
// One session with a console over the port it owns: connect, read with its checks, keep a backup
// of what was read, close on failure; write, close. Each step blocks until it has ended and
// reports its log lines as it ends; whoever runs it (the window's worker thread, a thread of the
// tool's per console) only schedules the steps and decides where the lines go.
#include "link/ConsoleExchange.h"
#include "link/ExchangeLogLines.h"
#include "link/SerialPort.h"
#include "model/ConfigDifferences.h"
#include "model/ConfigImage.h"
#include "platform/Outcome.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zumir {

// Where a read's backup is kept: the image as the console sent it, the n of the "COMn" it came
// from and when the read ended; the file's path, or why it was not kept. The caller supplies it
// (the backups are files, which this layer does not reach).
using BackupStep =
    std::function<Outcome<QString>(const ImageBytes& image, int portNumber, const QDateTime& at)>;
// The plain line that says why a backup step failed, in its caller's words (the folder that is in
// the way, or the file the system refused and why); a null text adds none.
using BackupCause = std::function<QString(const Failure& failure)>;

// The check of a write by reading it back: the pause for the console to store what it got, then
// how soon the read back's answer must start.
struct CheckTimes {
    unsigned pauseMs = kCheckPauseMs;
    unsigned startLimitMs = kCheckStartLimitMs;
};

// Takes each log line of a step as the step ends, on the thread that ran it.
using ReportSink = std::function<void(const ExchangeLogLine& line)>;

class ConsoleSession {
public:
    // What becomes of the port after a write that succeeded (one that failed closes it).
    enum class AfterWrite { ClosePort, KeepPort };

    ConsoleSession(SerialSystem& system, ReportSink sink);
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // The port the session owns: for the probe, a description, its number, and from any thread
    // while a step runs, the transfer's progress and its cancel.
    ConsolePort& Port() { return port_; }
    const ConsolePort& Port() const { return port_; }

    // The first half of "Подключить" for the port list position itemIndex.
    bool Connect(int itemIndex);
    // The read exchange (ReceiveImage) into Image(); on failure the port is closed. A read
    // without a port fails as one that got no answer.
    bool Read(ExchangeProgress* progress = nullptr);
    // Keeps what the last read received through backup; a failure adds its line and, where cause
    // gives one, the line of its cause. Only after a read that succeeded.
    bool KeepBackup(const BackupStep& backup, const BackupCause& cause = {});
    // The write exchange (SendImage), reported as step with the cause of a failure; without an
    // open port nothing is sent and it fails at once ("Порт не открыт"), never as cancelled.
    // held: the console's configuration as last read from it; after " Записано" the report
    // notes what the write changed of it (DiffLogLines).
    bool Write(const ImageBytes& image, unsigned pauseMs, ExchangeReport::Step step,
               ExchangeProgress* progress = nullptr, AfterWrite after = AfterWrite::ClosePort,
               const std::optional<ImageBytes>& held = std::nullopt);
    // The check of a write of `written` that kept the port: the pause of times, then the read
    // exchange whose answer must start within the times' limit into Image() (a read like every
    // other: ReadResult, and KeepBackup through backup once it was received), then the
    // comparison of what a console keeps (DiffScope::Console). The progress goes through its
    // phases; a cancel ends the pause or the read at once. The port is closed afterwards, but
    // after Verified when after says to keep it.
    CheckResult CheckWrite(const ImageBytes& written, const CheckTimes& times,
                           const BackupStep& backup, const BackupCause& cause = {},
                           ExchangeProgress* progress = nullptr,
                           AfterWrite after = AfterWrite::ClosePort);
    void Close() { port_.ClosePort(); }

    // Set by Connect, Read and Write, each for its last run.
    const std::optional<ConnectOutcome>& Connected() const { return connected_; }
    const std::optional<ReadOutcome>& ReadResult() const { return read_; }
    const std::optional<bool>& Written() const { return written_; }
    // Why the last write failed, once Write has returned false.
    const WriteFault& WriteFailed() const { return writeFault_; }
    // What the last read received (what arrived, for one that failed), and when it ended.
    const ImageBytes& Image() const { return image_; }
    const QDateTime& ReadAt() const { return readAt_; }
    // Set by KeepBackup: the backup's path, or why it was not kept.
    const std::optional<Outcome<QString>>& Backup() const { return backup_; }
    // Set by CheckWrite: how it ended, why it was not done, and what the console answered
    // otherwise than written.
    const std::optional<CheckResult>& Checked() const { return checked_; }
    CheckFailure CheckFailed() const { return checkFailure_; }
    const std::vector<DiffChange>& CheckChanges() const { return checkChanges_; }

private:
    void Report(const ExchangeReport& report);

    ConsolePort port_;
    ReportSink sink_;
    std::optional<ConnectOutcome> connected_;
    std::optional<ReadOutcome> read_;
    std::optional<bool> written_;
    WriteFault writeFault_;
    ImageBytes image_{};
    QDateTime readAt_;
    std::optional<Outcome<QString>> backup_;
    std::optional<CheckResult> checked_;
    CheckFailure checkFailure_ = CheckFailure::None;
    std::vector<DiffChange> checkChanges_;
};

} // namespace zumir
