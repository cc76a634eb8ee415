#pragma once
// A site's journal, "journal.csv" in the site's folder: one record per read, write and check by
// reading back of the site's consoles, appended by every window and tool that works on the site.
//
// The file is a CSV table as the window's CSV save writes one: UTF-8 with a byte order mark, ";"
// between fields, a field that holds ";", ",", a quote or a line break quoted as RFC 4180 has
// it, CR LF line ends. Its first line is the header
// "Дата и время;Объект;Техник;Порт;Пульт;Событие;Файл;Изменений", then one line per record: the
// local date and time ("2027-01-02 09:15:42"), the site as typed, the technician, the port
// ("COM3"), the console (1 or 2: "Данный пульт 2-й"), the event's text (JournalEventText), the
// file it concerns relative to the site's folder, and for a write the number of changes (empty
// otherwise).
//
// Records are appended as log.txt's lines are: under the file's writers' lock, taken briefly,
// each record written whole and synced, a write that fails part-way taken back; so several
// windows and tools appending at once lose and mix no record.
#include "platform/Outcome.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace zumir {

// The journal's file name in a site's folder.
inline const QString kJournalFileName = QStringLiteral("journal.csv");

enum class JournalEvent { Read, Write, CheckPassed, CheckFailed, CheckNotDone };

struct JournalRecord {
    QDateTime at;
    QString site;
    QString technician;
    QString port;
    // 1 for the first console, 2 for the second.
    int console = 1;
    JournalEvent event = JournalEvent::Read;
    // The file the event concerns, relative to the site's folder (a backup, a written image, a
    // read-back); empty when none was kept.
    QString file;
    // For a write: how many fields it changed on the console.
    std::optional<int> changes;

    bool operator==(const JournalRecord&) const = default;
};

// The event in the operator's words: "чтение", "запись", "проверка пройдена",
// "проверка не пройдена", "проверка не выполнена".
QString JournalEventText(JournalEvent event);
// The event a text names (JournalEventText's), or none.
std::optional<JournalEvent> JournalEventOfText(const QString& text);

// Appends the record to the journal of the site's folder (made whole when missing), the file's
// mark and header first when it is new or empty. The failure has the errno value of the step
// that failed and the journal's path.
Outcome<> AppendJournalRecord(const QString& siteFolder, const JournalRecord& record);

// The journal's records, oldest first. A line that is no record (damaged, cut short by a power
// loss, edited by hand) is passed over; a missing journal has no records. Fails only when the
// file is there and cannot be read.
Outcome<std::vector<JournalRecord>> ReadJournal(const QString& siteFolder);

// The sites the journal's records name, each once, in the order first met: only the site's
// field of each record is read, so that the list of an archive of many long journals comes at
// once. A line whose start is no record's date and time is passed over.
Outcome<std::vector<QString>> JournalSites(const QString& siteFolder);

// The records in the journal text's bytes, as ReadJournal reads them.
std::vector<JournalRecord> ParseJournal(const QByteArray& text);

// One record's line of the journal, with its CR LF.
QByteArray JournalLine(const JournalRecord& record);

} // namespace zumir
