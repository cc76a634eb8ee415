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
    read_.reset();
    written_.reset();
    backup_.reset();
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
    if (read_ != ReadOutcome::Received)
        return false;
    backup_ = backup(image_, port_.HeldPortNumber(), readAt_);
    const bool kept = backup_->Ok();
    Report(ExchangeReport::KeptBackup(kept, !kept && cause ? cause(backup_->Fault()) : QString()));
    return kept;
}

bool ConsoleSession::Write(const ImageBytes& image, unsigned pauseMs, ExchangeReport::Step step,
                           ExchangeProgress* progress, AfterWrite after) {
    // Without a port nothing ran: a cancel left over from an earlier exchange is not this one's.
    const bool ran = port_.PortIsOpen();
    writeFault_ = {WriteFailure::PortClosed, 0};
    written_ = ran && SendImage(port_, image, pauseMs, progress, &writeFault_);
    Report(ExchangeReport::Written(step, *written_, ran && port_.Cancelled(), writeFault_));
    if (*written_ && after == AfterWrite::ClosePort)
        port_.ClosePort();
    return *written_;
}

} // namespace zumir
