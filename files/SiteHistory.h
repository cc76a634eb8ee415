#pragma once
// What the window and the tool keep of their work at a site: the files of its reads and writes
// in the site's folder of the archive and a record of each in its journal; and what the
// journal's records tell afterwards (the report of a write).
#include "files/SiteJournal.h"
#include "model/ConfigImage.h"
#include "model/WriteReport.h"
#include "platform/Outcome.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace zumir {

// Where the work of a run is kept: the archive's root, the site as typed (empty: none, the
// root itself, as before there were sites) and who does it.
struct SiteWork {
    QString archiveRoot;
    QString site;
    QString technician;

    bool HasSite() const { return !site.isEmpty(); }
    // SiteFolder of the two.
    QString Folder() const;
};

// The journal's record of an event on a console at COM<portNumber>: the console is the second
// one when image (what was read or written) says "Данный пульт 2-й"; file is a path in the
// site's folder, kept relative to it.
JournalRecord EventRecord(const SiteWork& work, JournalEvent event, int portNumber,
                          const ImageBytes& image, const QString& file, const QDateTime& at,
                          std::optional<int> changes = std::nullopt);

// Appends the record to the site's journal; nothing without a site.
Outcome<> KeepJournalRecord(const SiteWork& work, const JournalRecord& record);

// The path of the event's file as the history shows it: the site's folder joined with the
// record's file, cleaned; a path that `zumir diff` and `zumir report` take as they stand.
QString EventFilePath(const QString& siteFolder, const JournalRecord& record);

// The report of the write records[write]: the changes against the console's configuration read
// last before it on the same port (empty with a note in *problem when there is none or a file
// cannot be read), and the check by reading back recorded after it (before the next write on
// that port); NotDone when none is recorded. Files are read from siteFolder.
WriteReport ReportOfWrite(const QString& siteFolder, const std::vector<JournalRecord>& records,
                          std::size_t write, QString* problem = nullptr);

} // namespace zumir
