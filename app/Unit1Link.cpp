// The console link commands.
#include "app/Unit1.h"

#include "app/ExchangeRunner.h"
#include "app/PortList.h"
#include "app/SettingsDialog.h"
#include "files/ReadBackup.h"
#include "link/ConsoleExchange.h"
#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "model/RunState.h"
#include "platform/ExclusiveFile.h"
#include "platform/SerialLinux.h"
#include "platform/SystemErrorText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QProgressBar>
#include <QStringList>

namespace {

// The write exchange off the user-interface thread, as the operator sees it fail: the port is
// closed by then. Without a port there is nothing to wait for, and nothing to show.
bool SendImageReported(zumir::ExchangeRunner& exchange, zumir::ConsolePort& port,
                       zumir::EventLog& log, const zumir::ImageBytes& image, unsigned pauseMs) {
    const bool sent =
        port.PortIsOpen() &&
        exchange.Run(zumir::ExchangeKind::Write, [&](zumir::ExchangeProgress& progress) {
            return zumir::SendImage(port, image, pauseMs, &progress);
        });
    if (sent)
        return true;
    log.LogEvent(QStringLiteral(" Ошибка записи"));
    return false;
}

const QString kNoPermissionText =
    QStringLiteral("Нет прав на доступ к порту: добавьте пользователя в группу dialout и войдите "
                   "заново");

// The line after " Ошибка открытия порта" that says why; null where the field shows the cause
// already (no port chosen).
QString CauseText(const zumir::ConnectOutcome& outcome) {
    if (outcome.result == zumir::ConnectResult::NoPortChosen)
        return {};
    switch (outcome.error.cause) {
    case zumir::OpenFailure::NoDevice:
        return QStringLiteral("Нет устройства для порта COM%1")
            .arg(zumir::PortNumberOf(outcome.devicePath));
    case zumir::OpenFailure::Held: {
        QStringList holders;
        for (const zumir::PortHolder& holder : outcome.error.holders)
            holders << QStringLiteral("%1 (PID %2)").arg(holder.name).arg(holder.pid);
        const QString text = QStringLiteral("Порт занят другой программой");
        return holders.isEmpty() ? text : text + QStringLiteral(": ") + holders.join(u", ");
    }
    case zumir::OpenFailure::NoPermission:
        return kNoPermissionText;
    case zumir::OpenFailure::NotASerialPort:
        return QStringLiteral("Устройство не является последовательным портом");
    case zumir::OpenFailure::SystemError:
        return QStringLiteral("Система не открыла порт: ") +
               zumir::SystemErrorText(outcome.error.systemError);
    }
    return {};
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
        log_->LogLine(kNoPermissionText);
    portList_->Refresh();
    portList_->ChooseRemembered();
}

void TForm1::ConnectConsole() {
    // No port is held after a failed connect.
    const int itemIndex = ComboBox1->currentIndex();
    const zumir::ConnectOutcome connected =
        exchange_->Run(zumir::ExchangeKind::Quiet,
                       [&](zumir::ExchangeProgress&) { return port_->ConnectPort(itemIndex); });
    if (!connected.Opened()) {
        Log().LogEvent(QStringLiteral(" Ошибка открытия порта"));
        if (const QString cause = CauseText(connected); !cause.isNull())
            Log().LogLine(cause);
        return;
    }
    Log().LogLine(connected.devicePath);
    if (ReadConsole()) {
        Log().LogEvent(QStringLiteral(" Прочитано"));
        KeepReadBackup();
        CheckBox1->setVisible(true);
        // The table now comes from the console, no longer from a file.
        fileName_.clear();
        MarkContentKept();
        zumir::RememberPort(zumir::PortNumberOf(connected.devicePath));
    } else {
        Log().LogEvent(QStringLiteral(" Ошибка чтения"));
        port_->ClosePort();
    }
}

bool TForm1::ReadConsole() {
    // The worker fills the image while this thread only waits: no handler runs meanwhile.
    const zumir::ReadOutcome outcome =
        exchange_->Run(zumir::ExchangeKind::Read, [this](zumir::ExchangeProgress& progress) {
            return zumir::ReceiveImage(*port_, state_.ConfigImage, &progress);
        });
    switch (outcome) {
    case zumir::ReadOutcome::Received:
        zumir::DecodeImage(state_.ConfigImage, state_.RowTypes, *this);
        return true;
    case zumir::ReadOutcome::PacketError:
        Log().LogLine(QStringLiteral("Ошибка пакета"));
        return false;
    case zumir::ReadOutcome::ControlByteError:
        Log().LogLine(QStringLiteral("Ошибка контрольного байта"));
        return false;
    }
    return false;
}

void TForm1::KeepReadBackup() {
    // Beside "log.txt": the working directory of the moment. The file and its folder are synced,
    // which can take a disk tens of milliseconds: off this thread, like the exchange before it.
    const QString folder = QDir::current().filePath(QStringLiteral("backups"));
    const int portNumber = port_->HeldPortNumber();
    const QDateTime now = QDateTime::currentDateTime();
    const zumir::BackupOutcome kept =
        exchange_->Run(zumir::ExchangeKind::Quiet, [&](zumir::ExchangeProgress&) {
            return zumir::WriteReadBackup(folder, state_.ConfigImage, portNumber, now);
        });
    // The read itself succeeded: a backup that cannot be written is only noted.
    if (!kept.Written())
        Log().LogLine(QStringLiteral("Резервная копия не сохранена"));
}

void TForm1::Button5Click() {
    ConnectConsole();
}

void TForm1::Button6Click() {
    Log().LogEvent(QStringLiteral(" Отключено"));
    port_->ClosePort();
}

void TForm1::Button1Click() {
    // Encoded before anything goes out: a cell that fails must not leave the console waiting
    // for a block after its write command.
    EncodeWindow(EncodeFor::Console);
    // On failure the edits were not written: the table stays for another try. The bar showed
    // the bytes leaving the line while the write ran; both lines follow once the last has left.
    if (!SendImageReported(*exchange_, *port_, Log(), state_.ConfigImage, 0))
        return;
    Log().LogEvent(QStringLiteral(" Передано"));
    Log().LogEvent(QStringLiteral(" Записано"));
    ResetTable();
    // What was written is in the console; the reset table is the start of new work.
    fileName_.clear();
    MarkContentKept();
    port_->ClosePort();
}

void TForm1::Button2Click() {
    zumir::UniqueFd file;
    if (!zumir::LoadSettingsFileInto(OpenDialog1, Log(), state_.ConfigImage, &file))
        return;
    state_.ConfigImage[zumir::kThisConsoleSecondOffset] = 1;
    if (SendImageReported(*exchange_, *port_, Log(), state_.ConfigImage, 1))
        Log().LogEvent(QStringLiteral(" Записано"));
}
