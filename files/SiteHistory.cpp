/*
 * Turns an event on a console into a journal record and, later, a list of records back into the
 * report of one write. EventRecord stores a file's path relative to the site's folder and
 * EventFilePath joins the two again, so a file inside that folder is still found after the folder
 * has moved. ReportOfWrite scans the records both ways from the write, matching on the port's
 * text, and loads the two images it compares from the files the records name.
 */
#include "files/SiteHistory.h"

#include "files/SettingsFile.h"
#include "files/SiteArchive.h"
#include "model/ConfigDifferences.h"
#include "model/ImageFields.h"
#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFileInfo>

namespace zumir {
namespace {

// The file a record names, as a whole image; the reason when it cannot be had.
std::optional<ImageBytes> LoadEventFile(const QString& siteFolder, const JournalRecord& record,
                                        QString& problem) {
    ImageBytes image{};
    const QString path = EventFilePath(siteFolder, record);
    const Outcome<qint64> read = ReadSettingsFile(path, image);
    if (!read) {
        problem = QStringLiteral("файл %1 не читается: %2")
                      .arg(QDir::toNativeSeparators(path), SystemErrorText(read.Error()));
        return std::nullopt;
    }
    // The image starts zeroed, so without this test a short file would pass for a configuration
    // whose tail is zeros.
    if (read.Value() != kImageSize) {
        problem = QStringLiteral("файл %1 — не файл настроек").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    return image;
}

} // namespace

QString SiteWork::Folder() const {
    return SiteFolder(archiveRoot, site);
}

// The port goes in as text, 3 giving "COM3", and ReportOfWrite later compares that text. An empty
// file stays empty instead of becoming a path to the folder itself.
JournalRecord EventRecord(const SiteWork& work, JournalEvent event, int portNumber,
                          const ImageBytes& image, const QString& file, const QDateTime& at,
                          std::optional<int> changes) {
    JournalRecord record;
    record.at = at;
    record.site = work.site;
    record.technician = work.technician;
    record.port = QStringLiteral("COM%1").arg(portNumber);
    record.console = ThisConsoleSecond(image) ? 2 : 1;
    record.event = event;
    // A relative path is taken from the working folder, as the folder's own is.
    record.file = file.isEmpty() ? QString()
                                 : QDir(QDir(work.Folder()).absolutePath())
                                       .relativeFilePath(QFileInfo(file).absoluteFilePath());
    record.changes = changes;
    return record;
}

Outcome<> KeepJournalRecord(const SiteWork& work, const JournalRecord& record) {
    if (!work.HasSite())
        return {};
    return AppendJournalRecord(work.Folder(), record);
}

QString EventFilePath(const QString& siteFolder, const JournalRecord& record) {
    return QDir::cleanPath(QDir(siteFolder).filePath(record.file));
}

// Precondition: write is a valid index and the records run oldest first, since both scans take a
// higher index to mean later.
WriteReport ReportOfWrite(const QString& siteFolder, const std::vector<JournalRecord>& records,
                          std::size_t write, QString* problem) {
    const JournalRecord& written = records[write];
    WriteReport report;
    report.site = written.site;
    report.console = written.console;
    report.at = written.at;
    report.technician = written.technician;
    report.port = written.port;
    for (std::size_t i = write + 1; i < records.size(); ++i) {
        const JournalRecord& later = records[i];
        if (later.port != written.port)
            continue;
        // A check after a second write belongs to that write. With Write, Write, CheckPassed on
        // COM3, the first write gets no check from here.
        if (later.event == JournalEvent::Write)
            break;
        if (later.event == JournalEvent::CheckPassed || later.event == JournalEvent::CheckFailed ||
            later.event == JournalEvent::CheckNotDone) {
            report.check = later.event == JournalEvent::CheckPassed   ? ReadBackCheck::Passed
                           : later.event == JournalEvent::CheckFailed ? ReadBackCheck::Failed
                                                                      : ReadBackCheck::NotDone;
            break;
        }
    }
    QString trouble;
    std::optional<std::size_t> before;
    // The index is tested before it is lowered, so the body sees write - 1 down to 0, and nothing
    // at all when write is 0.
    for (std::size_t i = write; i-- > 0;)
        if (records[i].event == JournalEvent::Read && records[i].port == written.port) {
            before = i;
            break;
        }
    if (!before) {
        trouble = QStringLiteral("пульт перед записью не прочитан");
    } else {
        const std::optional<ImageBytes> from = LoadEventFile(siteFolder, records[*before], trouble);
        // The written image is loaded only once the earlier one is there, so trouble keeps the
        // first failure.
        const std::optional<ImageBytes> to =
            from ? LoadEventFile(siteFolder, written, trouble) : std::nullopt;
        if (from && to)
            report.changes = DiffChanges({*from, true}, {*to, true}, DiffScope::Console);
    }
    report.changesUnknown = trouble;
    if (problem)
        *problem = trouble;
    return report;
}

} // namespace zumir
