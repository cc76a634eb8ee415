// The console link commands.
#include "app/Unit1.h"

#include "app/AppSetup.h"
#include "app/DifferencesDialog.h"
#include "app/TableUndo.h"

#include "app/ExchangeRunner.h"
#include "app/PortList.h"
#include "app/SettingsDialog.h"
#include "files/ProgramSettings.h"
#include "files/ReadBackup.h"
#include "files/SiteArchive.h"
#include "files/SiteHistory.h"
#include "link/ConsoleExchange.h"
#include "link/ConsoleSession.h"
#include "link/ExchangeLogLines.h"
#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "model/ConfigDifferences.h"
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
#include <QLineEdit>
#include <QProgressBar>

namespace {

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

} // namespace

void TForm1::LogSessionLines() {
    for (const zumir::ExchangeLogLine& line : sessionLines_) {
        if (line.timed)
            Log().LogEvent(line.text);
        else
            Log().LogLine(line.text);
    }
    sessionLines_.clear();
}

void TForm1::ProbePorts() {
    zumir::ConsolePort& port = session_->Port();
    const zumir::PortScan scan = exchange_->Run(
        zumir::ExchangeKind::Quiet, [&port](zumir::ExchangeProgress&) { return port.ScanPorts(); });
    for (const int number : scan.opened)
        log_->LogEvent(QStringLiteral(" COM%1").arg(number));
    // Ports that are there but refuse this user: say once how to get them.
    if (scan.opened.empty() && !scan.denied.empty())
        log_->LogLine(zumir::NoPermissionText());
    portList_->Refresh();
    if (const QString ignored = zumir::IgnoredSettingsText(); !ignored.isNull())
        log_->LogLine(ignored);
    portList_->ChooseRemembered();
    ShowSites();
    SiteBox->setEditText(zumir::RememberedSite());
}

zumir::SiteWork TForm1::CurrentSiteWork() const {
    QString site = SiteBox->currentText();
    for (QChar& c : site)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    // Beside "log.txt": the working directory of the moment, as the backups always were.
    return {QDir::current().filePath(zumir::ArchiveRootSetting()), site.trimmed(),
            zumir::TechnicianName()};
}

void TForm1::ShowSites() {
    const QString typed = SiteBox->currentText();
    SiteBox->clear();
    SiteBox->addItems(zumir::ArchiveSites(QDir::current().filePath(zumir::ArchiveRootSetting())));
    SiteBox->setCurrentIndex(-1);
    SiteBox->setEditText(typed);
}

void TForm1::JournalSiteEvent(const zumir::SiteWork& work, const zumir::JournalRecord& record) {
    if (!work.HasSite())
        return;
    // Synced like the backup: off this thread.
    const zumir::Outcome<> kept =
        exchange_->Run(zumir::ExchangeKind::Quiet, [&](zumir::ExchangeProgress&) {
            return zumir::KeepJournalRecord(work, record);
        });
    if (!kept) {
        Log().LogLine(QStringLiteral("Журнал объекта не записан: файл %1: %2")
                          .arg(QDir::toNativeSeparators(kept.Fault().path),
                               zumir::SystemErrorText(kept.Error())));
        return;
    }
    if (SiteBox->findText(work.site, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        ShowSites();
}

void TForm1::ConnectConsole() {
    // No port is held after a failed connect; what an earlier one read is no longer the console's.
    state_.ConsoleRead.reset();
    const int itemIndex = ComboBox1->currentIndex();
    const bool opened = exchange_->Run(zumir::ExchangeKind::Quiet, [&](zumir::ExchangeProgress&) {
        return session_->Connect(itemIndex);
    });
    LogSessionLines();
    if (!opened)
        return;
    // On failure the session has closed the port.
    if (ReadConsole()) {
        KeepReadBackup();
        CheckBox1->setVisible(true);
        // The table now comes from the console, no longer from a file.
        fileName_.clear();
        MarkContentKept();
        zumir::RememberPort(zumir::PortNumberOf(session_->Connected()->devicePath));
        zumir::RememberSite(CurrentSiteWork().site);
    }
}

bool TForm1::ReadConsole() {
    // The worker reads while this thread only waits: no handler runs meanwhile.
    const bool received =
        exchange_->Run(zumir::ExchangeKind::Read, [&](zumir::ExchangeProgress& progress) {
            return session_->Read(&progress);
        });
    // Only a whole answer of the right form is the console's: a failed read leaves the window's
    // image as it was, as it leaves the table.
    if (received) {
        Document().Image() = session_->Image();
        zumir::DecodeImage(Document().Image(), Document().RowTypes(), Document());
        state_.ConsoleRead = Document().Image();
    }
    LogSessionLines();
    return received;
}

void TForm1::KeepReadBackup() {
    // In the site's folder of the archive. The file and its folder are synced, which can take a
    // disk tens of milliseconds: off this thread, like the exchange before it.
    const zumir::SiteWork work = CurrentSiteWork();
    const QString folder = work.Folder();
    exchange_->Run(zumir::ExchangeKind::Quiet, [&](zumir::ExchangeProgress&) {
        return session_->KeepBackup(
            [&folder](const zumir::ImageBytes& image, int portNumber, const QDateTime& at) {
                return zumir::WriteReadBackup(folder, image, portNumber, at);
            },
            [&folder](const zumir::Failure& failure) { return BackupCauseText(folder, failure); });
    });
    LogSessionLines();
    const std::optional<zumir::Outcome<QString>>& backup = session_->Backup();
    if (backup && backup->Ok())
        JournalSiteEvent(
            work, zumir::EventRecord(work, zumir::JournalEvent::Read,
                                     zumir::PortNumberOf(session_->Connected()->devicePath),
                                     session_->Image(), backup->Value(), session_->ReadAt()));
}

void TForm1::KeepWrittenImage(const zumir::ImageBytes& written, int portNumber) {
    const zumir::SiteWork work = CurrentSiteWork();
    if (!work.HasSite())
        return;
    const QDateTime at = QDateTime::currentDateTime();
    const zumir::Outcome<QString> kept =
        exchange_->Run(zumir::ExchangeKind::Quiet, [&](zumir::ExchangeProgress&) {
            return zumir::WriteReadBackup(work.Folder(), written, portNumber, at,
                                          zumir::kWrittenImageWord);
        });
    if (!kept)
        Log().LogLine(QStringLiteral("Записанная конфигурация не сохранена: ") +
                      BackupCauseText(work.Folder(), kept.Fault()));
    std::optional<int> changes;
    if (state_.ConsoleRead)
        changes = static_cast<int>(zumir::DiffChanges({*state_.ConsoleRead, true}, {written, true},
                                                      zumir::DiffScope::Console)
                                       .size());
    JournalSiteEvent(work, zumir::EventRecord(work, zumir::JournalEvent::Write, portNumber, written,
                                              kept ? kept.Value() : QString(), at, changes));
}

bool TForm1::SendImageReported(zumir::ExchangeReport::Step step, unsigned pauseMs) {
    // A settings file sent as it is leaves the port held, for another; a table's write ends the
    // work with this console.
    const zumir::ConsoleSession::AfterWrite after =
        step == zumir::ExchangeReport::Step::WriteTable
            ? zumir::ConsoleSession::AfterWrite::ClosePort
            : zumir::ConsoleSession::AfterWrite::KeepPort;
    const auto write = [&](zumir::ExchangeProgress* progress) {
        return session_->Write(Document().Image(), pauseMs, step, progress, after);
    };
    // Without a port there is nothing to wait for, and nothing to show.
    const bool sent =
        session_->Port().PortIsOpen()
            ? exchange_->Run(zumir::ExchangeKind::Write,
                             [&](zumir::ExchangeProgress& progress) { return write(&progress); })
            : write(nullptr);
    LogSessionLines();
    return sent;
}

void TForm1::Button5Click() {
    // A read replaces the table: one step of the undo history.
    tableUndo_->Record(QStringLiteral("чтение"), [this] { ConnectConsole(); });
}

void TForm1::Button6Click() {
    Log().LogEvent(QStringLiteral(" Отключено"));
    session_->Close();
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
    // The operator sees what the write changes on the console, as it kept what it last gave,
    // and what unusual values it does not hold now; "Отмена" sends nothing and leaves the table.
    if (session_->Port().PortIsOpen() && state_.ConsoleRead) {
        const std::vector<zumir::UnusualValue> notHeld =
            zumir::UnusualValuesNotHeld(Document().Image(), state_.ConsoleRead);
        const std::vector<zumir::DiffChange> changes = zumir::DiffChanges(
            {*state_.ConsoleRead, true}, {Document().Image(), true}, zumir::DiffScope::Console);
        if (!zumir::ConfirmWrite(this, changes, notHeld))
            return;
    }
    // On failure the edits were not written: the table stays for another try. The bar showed
    // the bytes leaving the line while the write ran; both lines follow once the last has left.
    // The session has closed the port after the write, whichever way it ended.
    const int portNumber = session_->Port().HeldPortNumber();
    if (!SendImageReported(zumir::ExchangeReport::Step::WriteTable, 0))
        return;
    KeepWrittenImage(Document().Image(), portNumber);
    ResetTable();
    // What was written is in the console; the reset table is the start of new work.
    fileName_.clear();
    MarkContentKept();
}

void TForm1::Button2Click() {
    zumir::UniqueFd file;
    if (!zumir::LoadSettingsFileInto(OpenDialog1, Log(), Document().Image(), &file))
        return;
    Document().Image()[zumir::kThisConsoleSecondOffset] = 1;
    SendImageReported(zumir::ExchangeReport::Step::WriteFile, 1);
}
