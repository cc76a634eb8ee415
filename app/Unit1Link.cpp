// The console link commands.
#include "app/Unit1.h"

#include "app/AppSetup.h"
#include "app/TableUndo.h"

#include "app/ExchangeRunner.h"
#include "app/PortList.h"
#include "app/SettingsDialog.h"
#include "files/ReadBackup.h"
#include "link/ConsoleExchange.h"
#include "link/ExchangeLogLines.h"
#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "model/ConfigImage.h"
#include "model/ImageCheck.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/Error.h"
#include "platform/ExclusiveFile.h"
#include "platform/SerialDevice.h"
#include "platform/SystemErrorText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Logs how a step of an exchange ended, in the lines the tool logs for it too.
void LogExchange(zumir::EventLog& log, const zumir::ExchangeReport& report) {
    for (const zumir::ExchangeLogLine& line : zumir::ExchangeLogLines(report)) {
        if (line.timed)
            log.LogEvent(line.text);
        else
            log.LogLine(line.text);
    }
}

// The write exchange off the user-interface thread, logged as it ended; on failure the port is
// closed by then. Without a port there is nothing to wait for, and nothing to show.
bool SendImageReported(zumir::ExchangeRunner& exchange, zumir::ConsolePort& port,
                       zumir::EventLog& log, const zumir::ImageBytes& image, unsigned pauseMs,
                       zumir::ExchangeReport::Step step) {
    // Without a port nothing ran: a cancel left over from an earlier exchange is not this one's.
    const bool ran = port.PortIsOpen();
    zumir::WriteFault fault{zumir::WriteFailure::PortClosed, 0};
    const bool sent =
        ran && exchange.Run(zumir::ExchangeKind::Write, [&](zumir::ExchangeProgress& progress) {
            return zumir::SendImage(port, image, pauseMs, &progress, &fault);
        });
    LogExchange(log, zumir::ExchangeReport::Written(step, sent, ran && port.Cancelled(), fault));
    return sent;
}

// The plain line after "Резервная копия не сохранена": the folder that is in the way, or the
// file or folder the system refused and why.
QString BackupCauseText(const QString& folder, const zumir::Failure& failure) {
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("%1 — ссылка на несуществующую папку").arg(shown);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 — не папка").arg(shown);
    const QString path = QDir::toNativeSeparators(failure.path);
    return path == shown ? QStringLiteral("Папка %1 не создана: %2")
                               .arg(shown, zumir::SystemErrorText(failure.error))
                         : QStringLiteral("Файл %1 не записан: %2")
                               .arg(path, zumir::SystemErrorText(failure.error));
}

// Refuses, before anything is sent, an image that is no configuration at all: the same check and
// text as the command line's write.
void CheckBeforeSending(const zumir::ImageBytes& image) {
    if (const std::optional<zumir::ImageFault> fault = zumir::FindImageFault(image))
        throw zumir::Error(QStringLiteral("Конфигурация не записана в пульт: %1.")
                               .arg(zumir::ImageFaultText(*fault)));
}

// Asks before values the program never makes itself go to a console that does not hold them
// now; "Нет", the default, sends nothing.
bool ConfirmUnusualValues(QWidget* parent, const std::vector<zumir::UnusualValue>& values) {
    QMessageBox question(
        QMessageBox::Question, zumir::kProgramTitle,
        QStringLiteral("В таблице есть значения, которых программа сама не задаёт и которых "
                       "сейчас нет в пульте:\n\n%1\n\nЗаписать их в пульт?")
            .arg(zumir::UnusualValueLines(values, zumir::kUnusualValueLogLines).join(u'\n')),
        QMessageBox::Yes | QMessageBox::No, parent);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("&Нет"));
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

} // namespace

void TForm1::ProbePorts() {
    const zumir::PortScan scan =
        exchange_->Run(zumir::ExchangeKind::Quiet,
                       [this](zumir::ExchangeProgress&) { return port_->ScanPorts(); });
    for (const int number : scan.opened)
        log_->LogEvent(QStringLiteral(" COM%1").arg(number));
    // Ports that are there but refuse this user: say once how to get them.
    if (scan.opened.empty() && !scan.denied.empty())
        log_->LogLine(zumir::NoPermissionText());
    portList_->Refresh();
    if (const QString ignored = zumir::IgnoredSettingsText(); !ignored.isNull())
        log_->LogLine(ignored);
    portList_->ChooseRemembered();
}

void TForm1::ConnectConsole() {
    // No port is held after a failed connect; what an earlier one read is no longer the console's.
    state_.ConsoleRead.reset();
    const int itemIndex = ComboBox1->currentIndex();
    const zumir::ConnectOutcome connected =
        exchange_->Run(zumir::ExchangeKind::Quiet,
                       [&](zumir::ExchangeProgress&) { return port_->ConnectPort(itemIndex); });
    LogExchange(Log(), zumir::ExchangeReport::Connected(connected));
    if (!connected.Opened())
        return;
    if (ReadConsole()) {
        KeepReadBackup();
        CheckBox1->setVisible(true);
        // The table now comes from the console, no longer from a file.
        fileName_.clear();
        MarkContentKept();
        zumir::RememberPort(zumir::PortNumberOf(connected.devicePath));
    } else {
        port_->ClosePort();
    }
}

bool TForm1::ReadConsole() {
    // The worker fills the image while this thread only waits: no handler runs meanwhile.
    zumir::ReadFault fault;
    const zumir::ReadOutcome outcome =
        exchange_->Run(zumir::ExchangeKind::Read, [&](zumir::ExchangeProgress& progress) {
            return zumir::ReceiveImage(*port_, Document().Image(), &progress, &fault);
        });
    const zumir::ExchangeReport report =
        zumir::ExchangeReport::Read(outcome, port_->Cancelled(), fault, &Document().Image());
    if (report.Succeeded()) {
        zumir::DecodeImage(Document().Image(), Document().RowTypes(), Document());
        state_.ConsoleRead = Document().Image();
    }
    LogExchange(Log(), report);
    return report.Succeeded();
}

void TForm1::KeepReadBackup() {
    // Beside "log.txt": the working directory of the moment. The file and its folder are synced,
    // which can take a disk tens of milliseconds: off this thread, like the exchange before it.
    const QString folder = QDir::current().filePath(QStringLiteral("backups"));
    const int portNumber = port_->HeldPortNumber();
    const QDateTime now = QDateTime::currentDateTime();
    const zumir::Outcome<QString> kept =
        exchange_->Run(zumir::ExchangeKind::Quiet, [&](zumir::ExchangeProgress&) {
            return zumir::WriteReadBackup(folder, Document().Image(), portNumber, now);
        });
    // The read itself succeeded: a backup that cannot be written is only noted, with its cause.
    if (!kept) {
        Log().LogLine(QStringLiteral("Резервная копия не сохранена"));
        Log().LogLine(BackupCauseText(folder, kept.Fault()));
    }
}

void TForm1::Button5Click() {
    // A read replaces the table: one step of the undo history.
    tableUndo_->Record(QStringLiteral("чтение"), [this] { ConnectConsole(); });
}

void TForm1::Button6Click() {
    Log().LogEvent(QStringLiteral(" Отключено"));
    port_->ClosePort();
}

void TForm1::Button1Click() {
    // The reset after the write is one step of the undo history: undo brings back what was
    // written, for another console.
    tableUndo_->Record(QStringLiteral("запись"), [this] { WriteConsole(); });
}

void TForm1::WriteConsole() {
    // Encoded before anything goes out: a cell that fails must not leave the console waiting
    // for a block after its write command.
    EncodeWindow(EncodeFor::Console);
    CheckBeforeSending(Document().Image());
    // What the console holds now may go back to it as it is; anything else unusual is asked for.
    if (port_->PortIsOpen()) {
        const std::vector<zumir::UnusualValue> notHeld =
            zumir::UnusualValuesNotHeld(Document().Image(), state_.ConsoleRead);
        if (!notHeld.empty() && !ConfirmUnusualValues(this, notHeld))
            return;
    }
    // On failure the edits were not written: the table stays for another try. The bar showed
    // the bytes leaving the line while the write ran; both lines follow once the last has left.
    if (!SendImageReported(*exchange_, *port_, Log(), Document().Image(), 0,
                           zumir::ExchangeReport::Step::WriteTable))
        return;
    ResetTable();
    // What was written is in the console; the reset table is the start of new work.
    fileName_.clear();
    MarkContentKept();
    port_->ClosePort();
}

void TForm1::Button2Click() {
    zumir::UniqueFd file;
    if (!zumir::LoadSettingsFileInto(OpenDialog1, Log(), Document().Image(), &file))
        return;
    Document().Image()[zumir::kThisConsoleSecondOffset] = 1;
    SendImageReported(*exchange_, *port_, Log(), Document().Image(), 1,
                      zumir::ExchangeReport::Step::WriteFile);
}
