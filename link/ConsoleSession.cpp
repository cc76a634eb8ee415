/*
 * Runs the steps of one console session over the single port it holds. A step does its exchange,
 * keeps the outcome in a member and hands the log lines of its report to the sink before it
 * returns. Read and CheckWrite fill the same image, read result and time, which KeepBackup then
 * takes, so a backup is of the latest answer. CheckWrite needs the port that Write leaves open
 * under KeepPort; a failed read, write or check closes it.
 */
#include "link/ConsoleSession.h"

#include <utility>

namespace zumir {

ConsoleSession::ConsoleSession(SerialSystem& system, ReportSink sink)
    : port_(system), sink_(std::move(sink)) {}

void ConsoleSession::Report(const ExchangeReport& report) {
    for (const ExchangeLogLine& line : ExchangeLogLines(report))
        sink_(line);
}

bool ConsoleSession::Connect(int itemIndex) {
    // With read_ empty again, KeepBackup refuses until something has been read over the new
    // connection.
    read_.reset();
    written_.reset();
    backup_.reset();
    checked_.reset();
    connected_ = port_.ConnectPort(itemIndex);
    Report(ExchangeReport::Connected(*connected_));
    return connected_->Opened();
}

bool ConsoleSession::Read(ExchangeProgress* progress) {
    backup_.reset();
    ReadFault fault;
    read_ = ReceiveImage(port_, image_, progress, &fault);
    readAt_ = QDateTime::currentDateTime();
    const ExchangeReport report = ExchangeReport::Read(*read_, port_.Cancelled(), fault, &image_);
    if (!report.Succeeded())
        port_.ClosePort();
    Report(report);
    return report.Succeeded();
}

bool ConsoleSession::KeepBackup(const BackupStep& backup, const BackupCause& cause) {
    // An empty optional differs from Received too, so before the first read this returns false,
    // with no log line and backup_ untouched.
    if (read_ != ReadOutcome::Received)
        return false;
    backup_ = backup(image_, port_.HeldPortNumber(), readAt_);
    const bool kept = backup_->Ok();
    Report(ExchangeReport::KeptBackup(kept, !kept && cause ? cause(backup_->Fault()) : QString()));
    return kept;
}

bool ConsoleSession::Write(const ImageBytes& image, unsigned pauseMs, ExchangeReport::Step step,
                           ExchangeProgress* progress, AfterWrite after,
                           const std::optional<ImageBytes>& held) {
    // Without a port nothing ran: a cancel left over from an earlier exchange is not this one's.
    const bool ran = port_.PortIsOpen();
    checked_.reset();
    // Stands when no port is open, because && then skips SendImage; otherwise SendImage overwrites
    // it, with an empty fault on success.
    writeFault_ = {WriteFailure::PortClosed, 0};
    if (progress)
        progress->SetPhase(ExchangeProgress::Phase::Transfer);
    written_ = ran && SendImage(port_, image, pauseMs, progress, &writeFault_);
    ExchangeReport report =
        ExchangeReport::Written(step, *written_, ran && port_.Cancelled(), writeFault_);
    if (*written_ && held)
        report.notes = DiffLogLines(
            DiffChanges(Configuration{*held}, Configuration{image}, DiffScope::Console));
    Report(report);
    // A failed write needs no close here: SendImage has closed the port already, or none was open.
    if (*written_ && after == AfterWrite::ClosePort)
        port_.ClosePort();
    return *written_;
}

// written must not refer to Image(): the read back overwrites that buffer before the comparison,
// which would then find no difference and end as Verified.
CheckResult ConsoleSession::CheckWrite(const ImageBytes& written, const CheckTimes& times,
                                       const BackupStep& backup, const BackupCause& cause,
                                       ExchangeProgress* progress, AfterWrite after) {
    checkChanges_.clear();
    checkFailure_ = CheckFailure::None;
    const auto end = [&](CheckResult result, CheckFailure failure) {
        checked_ = result;
        checkFailure_ = failure;
        // A failure of the check leaves no port for more: the operator decides what comes next.
        if (result != CheckResult::Verified || after == AfterWrite::ClosePort)
            port_.ClosePort();
        // With the port closed neither pause nor read ran, so a cancel still set is left from
        // before and is not reported.
        Report(ExchangeReport::Checked(result,
                                       failure != CheckFailure::PortClosed && port_.Cancelled(),
                                       checkChanges_, failure, times.startLimitMs));
        return result;
    };
    if (!port_.PortIsOpen())
        return end(CheckResult::NotDone, CheckFailure::PortClosed);

    if (progress) {
        progress->SetPhase(ExchangeProgress::Phase::StorePause);
        progress->Set(0, ExchangeProgress::Clock::now() + std::chrono::milliseconds(times.pauseMs));
    }
    // A pause cut short counts as NoAnswer; when the port reports a cancel, the report drops that
    // cause and shows the cancel instead.
    if (!port_.Pause(times.pauseMs))
        return end(CheckResult::NotDone, CheckFailure::NoAnswer);

    if (progress)
        progress->SetPhase(ExchangeProgress::Phase::ReadBack);
    backup_.reset();
    ReadFault fault;
    read_ = ReceiveImageWithin(port_, image_, times.startLimitMs, progress, &fault);
    readAt_ = QDateTime::currentDateTime();
    switch (*read_) {
    case ReadOutcome::Received:
        break;
    case ReadOutcome::ControlByteError:
        return end(CheckResult::NotDone, CheckFailure::ControlByte);
    case ReadOutcome::PacketError:
        // An overrun is tested first, since arrived is then 7000; without one, 0 bytes means no
        // answer and, say, 6999 a short one.
        return end(CheckResult::NotDone, fault.overrun        ? CheckFailure::ShiftedAnswer
                                         : fault.arrived == 0 ? CheckFailure::NoAnswer
                                                              : CheckFailure::ShortAnswer);
    }
    // What the console answered is its configuration, kept like every read's.
    KeepBackup(backup, cause);
    checkChanges_ = DiffChanges(Configuration{written}, Configuration{image_}, DiffScope::Console);
    return end(checkChanges_.empty() ? CheckResult::Verified : CheckResult::Differs,
               CheckFailure::None);
}

} // namespace zumir
