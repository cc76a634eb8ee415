/*
 * Keeps a site's journal as a CSV file that several programs may append to and read at once. An
 * append takes the file's lock, adds the record's line at the end and syncs it, cutting the file
 * back to its former size on failure. Readers take no lock: they load the file, drop an unfinished
 * last line, and then parse whole records or pick out just the site names. Field order, quoting
 * and event texts are shared by the writing and the parsing side, so a change to one needs the
 * same change to the other.
 */
#include "files/SiteJournal.h"

#include "platform/FileAccess.h"
#include "platform/WriteAll.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

namespace zumir {
namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");
// ParseRecord demands exactly this many fields, so with another number the lines already on disk
// would be passed over.
constexpr int kJournalFields = 8;
const std::array<QString, kJournalFields> kHeader = {
    QStringLiteral("Дата и время"), QStringLiteral("Объект"),   QStringLiteral("Техник"),
    QStringLiteral("Порт"),         QStringLiteral("Пульт"),    QStringLiteral("Событие"),
    QStringLiteral("Файл"),         QStringLiteral("Изменений")};
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Another window or tool appends a record for a moment (the sync is the longest part); a lock
// held far longer is a program that keeps the file to itself.
constexpr std::chrono::milliseconds kLockPatience{5000};

// Gives 0 once the lock is held, EWOULDBLOCK when the patience runs out, and another error at
// once. The lock is tried at least once, and the steady clock keeps the wait right when the system
// time is changed.
int LockBriefly(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    for (;;) {
        const int error = TryLockFile(fd);
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return error;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// A record is one line: a control code (a line break above all) in a field becomes a blank.
QString OneLine(const QString& field) {
    // ParseJournal cuts the text at LF before it looks at quotes, so a break kept inside a quoted
    // field would split the record in two. Codes are replaced one for one: CR LF becomes two
    // blanks.
    QString text = field;
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return text;
}

void AppendField(QString& line, const QString& field) {
    const QString text = OneLine(field);
    // SplitLine separates on ";" alone and would take a bare comma too, but reads the quoted form
    // equally well. As an example, the field A"B;C is stored as "A""B;C".
    if (!text.contains(u';') && !text.contains(u',') && !text.contains(u'"')) {
        line += text;
        return;
    }
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    line += u'"' + quoted + u'"';
}

QByteArray CsvLine(const std::array<QString, kJournalFields>& fields) {
    QString line;
    for (int i = 0; i < kJournalFields; ++i) {
        if (i > 0)
            line += u';';
        AppendField(line, fields[static_cast<std::size_t>(i)]);
    }
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

// The fields of one line, or none when its quotes are not closed or a closing quote is followed
// by more than a separator.
std::optional<QStringList> SplitLine(QStringView line) {
    // For a;"b;c"; the fields are a, then b;c, then an empty one: after the last separator the
    // loop runs once more at the end of the line. A record without a number of changes ends that
    // way and still counts eight fields.
    QStringList fields;
    qsizetype at = 0;
    for (;;) {
        QString field;
        if (at < line.size() && line[at] == u'"') {
            ++at;
            for (;;) {
                if (at >= line.size())
                    return std::nullopt;
                if (line[at] == u'"') {
                    if (at + 1 < line.size() && line[at + 1] == u'"') {
                        field += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += line[at++];
            }
            if (at < line.size() && line[at] != u';')
                return std::nullopt;
        } else {
            // Quotes have a meaning only at the start of a field, so here a"b is taken as it
            // stands.
            const qsizetype end = line.indexOf(u';', at);
            const qsizetype stop = end < 0 ? line.size() : end;
            field = line.sliced(at, stop - at).toString();
            at = stop;
        }
        fields.append(field);
        if (at >= line.size())
            return fields;
        ++at; // the separator
    }
}

// n digits of text from at, or -1.
int Digits(QStringView text, qsizetype at, int n) {
    // The caller vouches that at + n lies within text; ParseDateTime does so by testing for 19
    // characters first.
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[at + i];
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "yyyy-MM-dd HH:mm:ss", read by hand: a journal of ten thousand records opens at once.
QDateTime ParseDateTime(QStringView text) {
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' ||
        text[13] != u':' || text[16] != u':')
        return {};
    const QDate date(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
    const QTime time(Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2));
    // Two digits can still spell month 13 or hour 24, which are turned away here.
    if (!date.isValid() || !time.isValid())
        return {};
    // The text carries no zone, so it is read as local time of the machine that opens the journal.
    return QDateTime(date, time);
}

std::optional<JournalRecord> ParseRecord(QStringView line) {
    const std::optional<QStringList> fields = SplitLine(line);
    // A line cut off after the console, say, has five fields and is dropped here as a whole; no
    // record is half filled.
    if (!fields || fields->size() != kJournalFields)
        return std::nullopt;
    const QStringList& f = *fields;
    JournalRecord record;
    record.at = ParseDateTime(f[0]);
    if (!record.at.isValid())
        return std::nullopt;
    record.site = f[1];
    record.technician = f[2];
    record.port = f[3];
    if (f[4] == u"1")
        record.console = 1;
    else if (f[4] == u"2")
        record.console = 2;
    else
        return std::nullopt;
    const std::optional<JournalEvent> event = JournalEventOfText(f[5]);
    if (!event)
        return std::nullopt;
    record.event = *event;
    record.file = f[6];
    // Empty and "0" differ: the first leaves changes unset, the second is a count of zero.
    if (!f[7].isEmpty()) {
        bool ok = false;
        const int changes = f[7].toInt(&ok);
        if (!ok || changes < 0)
            return std::nullopt;
        record.changes = changes;
    }
    return record;
}

} // namespace

// These texts are what the journal stores, and they are matched back exactly. Rewording one makes
// the lines already written with it unreadable to ParseRecord, and two events must not share a
// text.
QString JournalEventText(JournalEvent event) {
    switch (event) {
    case JournalEvent::Read:
        return QStringLiteral("чтение");
    case JournalEvent::Write:
        return QStringLiteral("запись");
    case JournalEvent::CheckPassed:
        return QStringLiteral("проверка пройдена");
    case JournalEvent::CheckFailed:
        return QStringLiteral("проверка не пройдена");
    case JournalEvent::CheckNotDone:
        return QStringLiteral("проверка не выполнена");
    }
    return {};
}

// An event added to the enum must be added to this list too, or its records are written but passed
// over on reading.
std::optional<JournalEvent> JournalEventOfText(const QString& text) {
    for (const JournalEvent event :
         {JournalEvent::Read, JournalEvent::Write, JournalEvent::CheckPassed,
          JournalEvent::CheckFailed, JournalEvent::CheckNotDone})
        if (JournalEventText(event) == text)
            return event;
    return std::nullopt;
}

QByteArray JournalLine(const JournalRecord& record) {
    // A console other than 2 is written as 1, as ParseRecord refuses other numbers. The time is
    // kept to the second, so a record whose time has milliseconds does not compare equal after
    // being read back.
    return CsvLine({record.at.toString(kDateTimeFormat), record.site, record.technician,
                    record.port, QString::number(record.console == 2 ? 2 : 1),
                    JournalEventText(record.event), record.file,
                    record.changes ? QString::number(*record.changes) : QString()});
}

Outcome<> AppendJournalRecord(const QString& siteFolder, const JournalRecord& record) {
    if (const int error = MakeFolders(siteFolder); error != 0)
        return Failure{error, siteFolder};
    const QString path = QDir(siteFolder).filePath(kJournalFileName);
    // Reading is asked for as well as appending because the file's last byte is looked at below.
    const UniqueFd fd = OpenFile(path, O_RDWR | O_APPEND | O_CREAT);
    if (!fd.IsOpen())
        return Failure{errno, path};
    // The lock comes before the size is read. Otherwise two programs could both find the file
    // empty and both write a header, or one could cut off the other's record when it takes back
    // its own failed write.
    if (const int error = LockBriefly(fd.Get()); error != 0)
        return Failure{error, path};
    FileStatus status;
    if (const int error = StatusOfFile(fd.Get(), status); error != 0)
        return Failure{error, path};
    // The steps below use the size as the end of the contents and truncate to it, which makes
    // sense for a regular file only.
    if (!status.regular)
        return Failure{EINVAL, path};

    QByteArray bytes;
    // This covers a file just created by the open as well as one that was there but empty.
    if (status.size == 0) {
        bytes = kUtf8Bom.toByteArray() + CsvLine(kHeader);
    } else {
        // A record cut short by a power loss stays a damaged line of its own.
        char last = '\n';
        qint64 got = 0;
        if (const int error = ReadAt(fd.Get(), status.size - 1, &last, 1, got); error != 0)
            return Failure{error, path};
        // The break closes the cut line, so the new record starts on its own line and can be
        // parsed. If nothing was read, last keeps its initial LF and no break is added.
        if (last != '\n')
            bytes = "\r\n";
    }
    // Mark, header or break go out in one buffer with the record, so one truncation takes all of
    // it back.
    bytes += JournalLine(record);
    int error = WriteAll(fd.Get(), bytes);
    if (error == 0)
        error = SyncFile(fd.Get());
    if (error != 0) {
        // Only what this append added goes: the file ends as it ended before.
        (void)TruncateFile(fd.Get(), status.size);
        return Failure{error, path};
    }
    // A new file's entry in its folder needs a sync of its own to outlast a power loss. The result
    // is not looked at: the record itself is already synced.
    if (status.size == 0)
        SyncFolder(siteFolder);
    return {};
}

std::vector<JournalRecord> ParseJournal(const QByteArray& text) {
    QByteArrayView bytes(text);
    if (bytes.startsWith(kUtf8Bom))
        bytes = bytes.sliced(kUtf8Bom.size());
    const QString whole = QString::fromUtf8(bytes);
    std::vector<JournalRecord> records;
    // One record per line at most, plus one for a last line without LF, so the vector does not
    // grow while parsing.
    records.reserve(static_cast<std::size_t>(whole.count(u'\n')) + 1);
    const QStringView view(whole);
    qsizetype at = 0;
    while (at < view.size()) {
        qsizetype end = view.indexOf(u'\n', at);
        if (end < 0)
            end = view.size();
        QStringView line = view.sliced(at, end - at);
        // Lines that end in LF alone, as some editors save them, are read as well.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (std::optional<JournalRecord> record = ParseRecord(line))
            records.push_back(std::move(*record));
        at = end + 1;
    }
    return records;
}

namespace {

// The journal's whole lines as they are on the disk; an empty text for a missing journal.
Outcome<QByteArray> ReadJournalBytes(const QString& siteFolder) {
    const QString path = QDir(siteFolder).filePath(kJournalFileName);
    const UniqueFd fd = OpenFile(path, O_RDONLY);
    if (!fd.IsOpen()) {
        // ENOENT also comes when the site's folder itself is missing, so a site without one reads
        // as having no records.
        if (errno == ENOENT)
            return QByteArray();
        return Failure{errno, path};
    }
    FileStatus status;
    if (const int error = StatusOfFile(fd.Get(), status); error != 0)
        return Failure{error, path};
    if (status.directory)
        return Failure{EISDIR, path};
    QByteArray text(static_cast<qsizetype>(status.size), Qt::Uninitialized);
    qint64 got = 0;
    if (const int error = ReadAt(fd.Get(), 0, text.data(), status.size, got); error != 0)
        return Failure{error, path};
    // The buffer was not initialized, so whatever lies past the bytes really read must go, as when
    // the file shrank after its size was taken.
    text.truncate(static_cast<qsizetype>(got));
    // Only whole lines: a record being appended this moment is read next time.
    const qsizetype lastBreak = text.lastIndexOf('\n');
    // With no line break at all lastBreak is -1, and the text becomes empty.
    text.truncate(lastBreak + 1);
    return text;
}

} // namespace

Outcome<std::vector<JournalRecord>> ReadJournal(const QString& siteFolder) {
    const Outcome<QByteArray> text = ReadJournalBytes(siteFolder);
    if (!text)
        return text.Fault();
    return ParseJournal(text.Value());
}

// Works on the raw bytes and checks just the start of a line, so a line that ParseRecord refuses
// for a later field can still name its site here.
Outcome<std::vector<QString>> JournalSites(const QString& siteFolder) {
    const Outcome<QByteArray> read = ReadJournalBytes(siteFolder);
    if (!read)
        return read.Fault();
    const QByteArray& text = read.Value();
    std::vector<QString> sites;
    QSet<QByteArray> seen;
    constexpr qsizetype kDateTimeSize = 19;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = QByteArrayView(text).sliced(at, end - at);
        at = end + 1;
        // In "2027-01-02 09:15:42;A;..." byte 19 is the separator and byte 4 a dash. The length is
        // tested first so that the indexes exist. The header falls out because it starts with the
        // byte order mark, not a digit.
        if (line.size() <= kDateTimeSize || line[kDateTimeSize] != ';' || line[4] != '-' ||
            line[0] < '0' || line[0] > '9')
            continue;
        const QByteArrayView rest = line.sliced(kDateTimeSize + 1);
        QByteArray site;
        // A quoted name may hold ";" itself, so the search for the next separator would cut "A;B"
        // after A.
        if (rest.startsWith('"')) {
            // A quoted name: split as the whole record is, for this one field.
            const std::optional<QStringList> fields =
                SplitLine(QString::fromUtf8(rest.first(std::min<qsizetype>(rest.size(), 4096))));
            if (!fields || fields->isEmpty())
                continue;
            // Back to UTF-8, so that a name found quoted and one found plain meet in the same set.
            site = fields->front().toUtf8();
        } else {
            const qsizetype separator = rest.indexOf(';');
            if (separator < 0)
                continue;
            site = rest.first(separator).toByteArray();
        }
        // The comparison is by bytes, so names that differ in case count as two sites. A name
        // becomes a QString only when it is first met.
        if (site.isEmpty() || seen.contains(site))
            continue;
        seen.insert(site);
        sites.push_back(QString::fromUtf8(site));
    }
    return sites;
}

} // namespace zumir
