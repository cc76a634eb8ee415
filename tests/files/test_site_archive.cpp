// The site archive's folders and the sites' journals, without the window.
#include "files/ProgramSettings.h"
#include "files/ReadBackup.h"
#include "files/SiteArchive.h"
#include "files/SiteJournal.h"
#include "platform/FileAccess.h"
#include "platform/UserName.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace zumir;
using zumir::test::Pattern;
using zumir::test::ReadFile;
using zumir::test::ScopedWorkDir;
using zumir::test::WriteFile;

namespace {

// Exercises how site names become folder names, how journal records are written, read back and
// listed by site, and how the settings choose technician and archive root. Record() builds a
// predictable record from a number, and the tests compare it whole with what comes back through
// AppendJournalRecord, JournalLine, ReadJournal or ParseJournal. Tests that need files work in a
// temporary folder of their own, so they share only the constants below and can run in any order.
// Damaged journals are built by hand as bytes, since the append function writes only well-formed
// lines.
JournalRecord Record(int n, const QString& site = QStringLiteral("Склад №3")) {
    JournalRecord record;
    // One second per number, so the time alone gives n back; appendsAtOnce relies on that. From n
    // = 60 on the records lie in 2027.
    record.at = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0)).addSecs(n);
    record.site = site;
    record.technician = QStringLiteral("Иванов И. И.");
    record.port = QStringLiteral("COM%1").arg(n % 30 + 1);
    record.console = n % 2 + 1;
    // Numbers cycle through the five events: 1, 6, 11 are writes, and Record(2) is a passed check.
    record.event = static_cast<JournalEvent>(n % 5);
    record.file = QStringLiteral("2026-12-31_23-59-00_COM3-%1.zmr").arg(n);
    // Only a write carries a count of changes; for the other events the field stays unset, which
    // the journal shows as an empty last field.
    if (record.event == JournalEvent::Write)
        record.changes = n;
    return record;
}

// The UTF-8 byte order mark, then the header: a new journal must start with exactly these bytes,
// and the tests that build a journal by hand start with them too.
const QByteArray kBom("\xEF\xBB\xBF");
const QByteArray kHeaderLine("Дата и время;Объект;Техник;Порт;Пульт;Событие;Файл;Изменений\r\n");

} // namespace

// Qt Test calls each private slot as a test. folderNames_data is no test of its own: it fills the
// table from which folderNames runs once per row.
class SiteArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void folderNames_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("folder");
        // The rows below hold the site as typed, then the folder expected for it. A plain name
        // must pass unchanged.
        QTest::newRow("plain") << "Склад №3"
                               << "Склад №3";
        QTest::newRow("blanks inside and in front") << "  ТЦ «Мега» корп. 2"
                                                    << "  ТЦ «Мега» корп. 2";
        QTest::newRow("every forbidden character") << "a<b>c:d\"e/f\\g|h?i*j"
                                                   << "a_b_c_d_e_f_g_h_i_j";
        // Each control code becomes an underscore of its own; runs are not folded, so the two
        // codes at the end give two underscores.
        QTest::newRow("control codes") << QString::fromUtf8("a\tb\nc\x01\x1f") << "a_b_c__";
        QTest::newRow("delete and C1 kept")
            << QString::fromUtf8("a\x7f\xc2\x85") << QString::fromUtf8("a\x7f\xc2\x85");
        QTest::newRow("trailing dot") << "ООО Рога."
                                      << "ООО Рога_";
        // The whole tail of dots and blanks is replaced one for one: blank, dot, blank, dot, blank
        // give five underscores. Blanks in front or inside stay, as an earlier row shows.
        QTest::newRow("trailing dots and blanks") << "ООО . . "
                                                  << "ООО_____";
        QTest::newRow("dot") << "."
                             << "_";
        QTest::newRow("dot dot") << ".."
                                 << "__";
        // Only the separators and a trailing run of dots change. The dots left in front are
        // harmless to the path, because without a separator ".._.._etc" is a single name.
        QTest::newRow("up and out") << "../../etc"
                                    << ".._.._etc";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "_etc_passwd";
        QTest::newRow("windows absolute") << "C:\\Windows"
                                          << "C__Windows";
        QTest::newRow("network share") << "\\\\server\\share"
                                       << "__server_share";
        // Windows keeps such names for devices, whatever their case and even with an extension, so
        // the underscore has to go into the stem.
        QTest::newRow("con") << "CON"
                             << "CON_";
        QTest::newRow("con lower") << "con"
                                   << "con_";
        QTest::newRow("nul with extension") << "nul.txt"
                                            << "nul_.txt";
        // The blank before the extension is ignored when the name is compared with the device
        // names, but is kept in the result: "Aux " becomes "Aux _".
        QTest::newRow("aux blank before extension") << "Aux .zmr"
                                                    << "Aux _.zmr";
        QTest::newRow("com1") << "COM1"
                              << "COM1_";
        // The stem ends at the first dot, not the last, so the underscore comes before ".a.b".
        QTest::newRow("lpt9 with two extensions") << "lpt9.a.b"
                                                  << "lpt9_.a.b";
        // Only a whole stem with a digit from 1 to 9 counts as a port here; this row and the three
        // after it guard against matching too much.
        QTest::newRow("com0 is no device") << "COM0"
                                           << "COM0";
        QTest::newRow("com10 is no device") << "COM10"
                                            << "COM10";
        QTest::newRow("console is no device") << "CONSOLE"
                                              << "CONSOLE";
        QTest::newRow("prn inside a name") << "PRN-офис"
                                           << "PRN-офис";
        // Half a surrogate pair has no valid UTF-8 form, so it is replaced, while the complete
        // pair in the next row is kept.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x"
                                        << "_x";
        QTest::newRow("pair kept")
            << QString::fromUtf8("\xF0\x9F\x94\xA5") << QString::fromUtf8("\xF0\x9F\x94\xA5");
        // The limit counts UTF-8 bytes, not characters: Ж takes two, so 127 of them make 254 bytes
        // and one more would pass 255.
        QTest::newRow("too long") << QString(300, u'Ж') << QString(127, u'Ж');
        // The cut comes before the rule for trailing dots. 257 characters are cut to 255, which
        // leaves one dot at the end, and that dot then becomes the underscore.
        QTest::newRow("too long, cut before a dot")
            << QString(254, u'a') + "..." << QString(254, u'a') + "_";
    }
    void folderNames() {
        QFETCH(QString, site);
        QFETCH(QString, folder);
        QCOMPARE(SiteFolderName(site), folder);
    }

    // Whatever the name, the folder is one plain component below the root, and it can be made
    // there and takes a backup and a journal.
    void noSiteReachesOutside() {
        ScopedWorkDir dir;
        const QString root = dir.File(QStringLiteral("archive"));
        const QStringList sites = {
            "..", ".",  "../x", "/tmp/x", "..\\..\\x", "a/../../b",        "CON",      "  ",
            "x.", "*?", "\t",   "nul.",   "COM9 .txt", QString(400, u'.'), "ЗУМИР ☎ 1"};
        for (const QString& site : sites) {
            const QString folder = SiteFolder(root, site);
            const QString name = SiteFolderName(site);
            QVERIFY2(!name.isEmpty() && name != "." && name != ".." && !name.contains(u'/') &&
                         !name.contains(u'\\'),
                     qPrintable(site));
            // cleanPath resolves any ".." left in the path, so a folder that climbed out of the
            // root would show another parent here.
            QCOMPARE(QFileInfo(QDir::cleanPath(folder)).dir().absolutePath(),
                     QFileInfo(root).absoluteFilePath());
            QVERIFY(AppendJournalRecord(folder, Record(1, site)));
            const Outcome<QString> backup = WriteReadBackup(folder, Pattern(3), 3, Record(1).at);
            QVERIFY(backup);
            // Canonical paths are compared because the backup's path and the folder may spell the
            // same place differently, for example through a symbolic link.
            QCOMPARE(QFileInfo(backup.Value()).dir().canonicalPath(), QDir(folder).canonicalPath());
        }
        // Nothing came to be beside the archive.
        QCOMPARE(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"archive"});
        // A record without a site belongs to the root itself, with no folder below it.
        QCOMPARE(SiteFolder(root, QString()), root);
    }

    // The sites are listed as typed, even where the folder's name differs or two share one.
    void sitesAsTyped() {
        ScopedWorkDir dir;
        const QString root = dir.File(QStringLiteral("backups"));
        // The first two names both map to the folder "Банк_отделение 2", so one journal holds
        // records of two sites. The list can therefore come only from the records, not from the
        // folder names.
        for (const char* site : {"Банк/отделение 2", "Банк_отделение 2", "Аптека", "CON"})
            QVERIFY(
                AppendJournalRecord(SiteFolder(root, site), Record(0, QString::fromUtf8(site))));
        // A second record for a site must not list it twice.
        QVERIFY(AppendJournalRecord(SiteFolder(root, "Аптека"), Record(1, "Аптека")));
        // A folder without a journal, a record without a site in the root: no site.
        QVERIFY(QDir().mkpath(QDir(root).filePath("пустая")));
        QVERIFY(AppendJournalRecord(root, Record(2, QString())));
        // The order is by the typed name: "/" sorts before "_", so the two banks come in this
        // order.
        QCOMPARE(ArchiveSites(root),
                 QStringList({"CON", "Аптека", "Банк/отделение 2", "Банк_отделение 2"}));
        // Four folders for four listed sites is a coincidence: the banks share one, and "пустая"
        // gives no site.
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"CON_", "Аптека", "Банк_отделение 2", "пустая"}));
        QCOMPARE(ArchiveSites(dir.File("nothing")), QStringList());
    }

    // The sites a journal names, read from their field alone: each once, a quoted name whole,
    // damaged lines passed over; the same sites the whole records give.
    void sitesOfAJournal() {
        ScopedWorkDir dir;
        const QStringList names = {"Склад", "\"Рога; и, копыта\"", "Склад", "a;b", "Склад 2"};
        QByteArray text = kBom + kHeaderLine;
        // Each good record is followed by two bad ones, so the reader must find its place again
        // after every fault.
        for (int n = 0; n < names.size(); ++n) {
            text += JournalLine(Record(n, names[n]));
            // The site's field is present here, yet the name must not be listed, because the line
            // as a whole is no record.
            text += "2027-01-01 00:00:01;Поддельный\r\n"; // a record cut short
            // This line has all eight fields, but its time cannot be read, so the right number of
            // fields is not enough.
            text += "x;Не запись;Иванов;COM3;1;чтение;f.zmr;\r\n";
        }
        text += "2027-01-01 00:00:01;\"Незакрытая;кавычка\r\n";
        WriteFile(dir.File(kJournalFileName), text);
        const Outcome<std::vector<QString>> sites = JournalSites(dir.Path());
        QVERIFY(sites);
        // Sites come in the order of their first record, and the second "Склад" adds nothing.
        QCOMPARE(QStringList(sites->begin(), sites->end()),
                 QStringList({"Склад", "\"Рога; и, копыта\"", "a;b", "Склад 2"}));
        // The quick reading of one field must agree with the full parser on what counts as a
        // record; a change to one that the other lacks fails here.
        QStringList whole;
        for (const JournalRecord& record : ParseJournal(text))
            if (!whole.contains(record.site))
                whole << record.site;
        QCOMPARE(QStringList(sites->begin(), sites->end()), whole);
        // A missing journal is an empty list, not an error.
        QVERIFY(JournalSites(dir.File("nothing"))->empty());
    }

    // A record with every field holding what CSV must quote comes back as it went; the file is
    // what a spreadsheet opens: the mark, the Russian header, ";" and CR LF.
    void journalRoundTrip() {
        ScopedWorkDir dir;
        // Neither "a" nor "a/b" exists yet: the append has to make the whole path.
        const QString folder = dir.File(QStringLiteral("a/b"));
        JournalRecord odd = Record(1);
        odd.site = QStringLiteral("\"Рога; и, копыта\"");
        odd.technician = QStringLiteral("Петров \"Пётр\"");
        odd.port = QStringLiteral("COM30");
        odd.file = QStringLiteral("2026-12-31_23-59-01_COM30_запись.zmr");
        odd.event = JournalEvent::Write;
        // A count of zero is not the same as no count: it is written as "0", while the second
        // record, with its count reset, ends in an empty field.
        odd.changes = 0;
        QVERIFY(AppendJournalRecord(folder, odd));
        JournalRecord plain = Record(2);
        plain.changes.reset();
        plain.event = JournalEvent::CheckNotDone;
        QVERIFY(AppendJournalRecord(folder, plain));

        const QByteArray bytes = ReadFile(QDir(folder).filePath(kJournalFileName));
        // Bytes are compared, not parsed records, so a matching mistake in writer and reader
        // cannot hide. A field holding ";" or a quote is enclosed in quotes and its inner quotes
        // are doubled; the others stay bare. The header appears once although two appends were
        // made.
        QCOMPARE(bytes,
                 kBom + kHeaderLine +
                     QByteArray("2026-12-31 23:59:01;\"\"\"Рога; и, копыта\"\"\";\"Петров "
                                "\"\"Пётр\"\"\";COM30;2;запись;2026-12-31_23-59-01_COM30_запись."
                                "zmr;0\r\n"
                                "2026-12-31 23:59:02;Склад №3;Иванов И. И.;COM3;1;проверка не "
                                "выполнена;2026-12-31_23-59-00_COM3-2.zmr;\r\n"));
        const Outcome<std::vector<JournalRecord>> read = ReadJournal(folder);
        QVERIFY(read);
        QCOMPARE(read->size(), std::size_t{2});
        QCOMPARE(read->at(0), odd);
        QCOMPARE(read->at(1), plain);
    }

    // A line break in a field would split the record: it becomes a blank.
    void recordsStayOneLine() {
        ScopedWorkDir dir;
        JournalRecord record = Record(3);
        record.site = QStringLiteral("две\r\nстроки");
        record.technician = QStringLiteral("таб\tуляция");
        QVERIFY(AppendJournalRecord(dir.Path(), record));
        const Outcome<std::vector<JournalRecord>> read = ReadJournal(dir.Path());
        QVERIFY(read);
        QCOMPARE(read->size(), std::size_t{1});
        // CR and LF are replaced separately, hence two blanks; the tab in the technician's name
        // becomes one.
        QCOMPARE(read->front().site, QStringLiteral("две  строки"));
        QCOMPARE(read->front().technician, QStringLiteral("таб уляция"));
    }

    // Damaged lines are passed over; a record cut short by a power loss does not take the next
    // one with it.
    void damagedLinesSkipped() {
        ScopedWorkDir dir;
        const QString path = dir.File(kJournalFileName);
        const QByteArray good = JournalLine(Record(1));
        QByteArray text = kBom + kHeaderLine + good;
        // Each entry breaks one rule of the format. The array with zero in it needs its length
        // given, or it would end at that byte. The line without a break has to stay last, or the
        // entry after it would run into it.
        const QList<QByteArray> damaged = {
            "2027-01-01 00:00:01;Склад;Иванов;COM3;1;чтение;f.zmr\r\n",       // a field short
            "2027-01-01 00:00:01;Склад;Иванов;COM3;1;чтение;f.zmr;;x\r\n",    // a field more
            "2027-13-01 00:00:01;Склад;Иванов;COM3;1;чтение;f.zmr;\r\n",      // no month 13
            "01.01.2027 00:00:01;Склад;Иванов;COM3;1;чтение;f.zmr;\r\n",      // another form
            "2027-01-01 00:00:01;Склад;Иванов;COM3;3;чтение;f.zmr;\r\n",      // no third console
            "2027-01-01 00:00:01;Склад;Иванов;COM3;1;стирание;f.zmr;\r\n",    // no such event
            "2027-01-01 00:00:01;Склад;Иванов;COM3;1;запись;f.zmr;-1\r\n",    // negative count
            "2027-01-01 00:00:01;Склад;Иванов;COM3;1;запись;f.zmr;много\r\n", // no count
            "2027-01-01 00:00:01;\"Склад;Иванов;COM3;1;чтение;f.zmr;\r\n",    // quote not closed
            "2027-01-01 00:00:01;\"Склад\"x;Иванов;COM3;1;чтение;f.zmr;\r\n", // text after quote
            "\r\n",
            QByteArray("\xff\xfe\x00garbage\r\n", 12),
            "2027-01-01 00:00:01;Ск", // cut short, no break
        };
        for (const QByteArray& line : damaged)
            text += line;
        WriteFile(path, text);
        // The append after a cut-short line begins a line of its own.
        QVERIFY(AppendJournalRecord(dir.Path(), Record(2)));
        // The append first closes the cut-short line with CR LF. The damaged piece stays in the
        // file, and the new record starts after it.
        QVERIFY(ReadFile(path).endsWith(QByteArray("Ск\r\n") + JournalLine(Record(2))));
        const Outcome<std::vector<JournalRecord>> read = ReadJournal(dir.Path());
        QVERIFY(read);
        // Only the good record in front of the damage and the one appended behind it survive.
        QCOMPARE(read->size(), std::size_t{2});
        QCOMPARE(read->at(0), Record(1));
        QCOMPARE(read->at(1), Record(2));
        // A line the hand of a person ended with LF alone is read too.
        WriteFile(path, JournalLine(Record(4)).replace("\r\n", "\n") + JournalLine(Record(5)));
        // This file has neither mark nor header, so the reader must not need them or take the
        // first line for a header unseen.
        QCOMPARE(ReadJournal(dir.Path())->size(), std::size_t{2});
    }

    void missingAndUnreadable() {
        ScopedWorkDir dir;
        const Outcome<std::vector<JournalRecord>> none = ReadJournal(dir.File("nothing"));
        QVERIFY(none);
        QVERIFY(none->empty());
        // A folder under the journal's own name makes opening it as a file fail, a failure that
        // permissions or the user running the test don't influence.
        QVERIFY(QDir().mkpath(dir.File(QStringLiteral("x/") + kJournalFileName)));
        QCOMPARE(ReadJournal(dir.File("x")).Error(), EISDIR);
        const Outcome<> refused = AppendJournalRecord(dir.File("x"), Record(1));
        QVERIFY(!refused);
        // The fault names the path that stood in the way: here the journal, in the next case the
        // site's folder, which could not be made.
        QCOMPARE(refused.Fault().path, QDir(dir.File("x")).filePath(kJournalFileName));
        // A file where the site's folder should be.
        WriteFile(dir.File("file"), "x");
        QCOMPARE(AppendJournalRecord(dir.File("file"), Record(1)).Fault().path, dir.File("file"));
    }

    void eventTexts() {
        const QStringList texts = {"чтение", "запись", "проверка пройдена", "проверка не пройдена",
                                   "проверка не выполнена"};
        // The cast ties the texts to the numeric order of JournalEvent; reordering the enum breaks
        // this test and changes the events Record() gives.
        for (int i = 0; i < texts.size(); ++i) {
            const auto event = static_cast<JournalEvent>(i);
            QCOMPARE(JournalEventText(event), texts[i]);
            QCOMPARE(JournalEventOfText(texts[i]), std::optional(event));
        }
        // The text must match exactly, including case.
        QVERIFY(!JournalEventOfText("Чтение"));
    }

    // Writers at once, each with a file of its own open: every record whole, none lost.
    void appendsAtOnce() {
        ScopedWorkDir dir;
        constexpr std::size_t kWriters = 6;
        constexpr int kEach = 40;
        constexpr std::size_t kRecords = kWriters * kEach;
        std::vector<std::thread> writers;
        writers.reserve(kWriters);
        // Each thread counts in an element of its own, so no lock is needed; the counts are read
        // only after every thread has been joined.
        std::vector<int> failures(kWriters, 0);
        // w is captured by value, because the loop changes it while threads run. Writer w appends
        // records w * 40 to w * 40 + 39, so together they cover 0 to 239 without overlap.
        for (std::size_t w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; i < kEach; ++i)
                    if (!AppendJournalRecord(dir.Path(), Record(static_cast<int>(w) * kEach + i)))
                        ++failures[w];
            });
        for (std::thread& writer : writers)
            writer.join();
        QCOMPARE(failures, std::vector<int>(kWriters, 0));
        const QByteArray bytes = ReadFile(dir.File(kJournalFileName));
        QVERIFY(bytes.startsWith(kBom + kHeaderLine));
        // All writers may find the journal new at the same moment, yet only one of them may write
        // the mark and the header.
        QCOMPARE(bytes.count(kBom), 1);
        QCOMPARE(bytes.count("Дата и время"), 1);
        const Outcome<std::vector<JournalRecord>> read = ReadJournal(dir.Path());
        QVERIFY(read);
        QCOMPARE(read->size(), kRecords);
        std::vector<bool> seen(kRecords, false);
        for (const JournalRecord& record : read.Value()) {
            // Recovers n from the time: record 75 lies 75 seconds after Record(0), secsTo gives
            // -75, and the sign is turned.
            const int n = static_cast<int>(record.at.secsTo(Record(0).at) * -1);
            // The range is checked before the index is used. With 240 records read and no number
            // seen twice, none can be missing.
            QVERIFY(n >= 0 && static_cast<std::size_t>(n) < kRecords &&
                    !seen[static_cast<std::size_t>(n)]);
            QCOMPARE(record, Record(n));
            seen[static_cast<std::size_t>(n)] = true;
        }
    }

    // The technician is the system's user unless the settings name one; the archive's root is
    // "backups" unless they move it.
    void settingsOfTheArchive() {
        QTemporaryDir config;
        // The variables belong to the whole process, so their values are kept here and put back at
        // the end for whatever runs later.
        const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedLocal = qgetenv("LOCALAPPDATA");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("LOCALAPPDATA", config.path().toLocal8Bit());
        // Checked before anything is written: the test overwrites and removes the settings file,
        // which must lie in the temporary folder and not be the user's own.
        QVERIFY(ProgramSettingsPath().startsWith(config.path()));
        QVERIFY(!SystemUserName().isEmpty());
        QCOMPARE(TechnicianName(), SystemUserName());
        QCOMPARE(ArchiveRootSetting(), kBackupFolderName);
        QVERIFY(QDir().mkpath(QFileInfo(ProgramSettingsPath()).path()));
        // The blanks around the root are there to be trimmed, and the port group shows that other
        // settings do not disturb the archive's.
        WriteFile(ProgramSettingsPath(), "[port]\nlast=COM3\n[archive]\nroot=  /mnt/общая/архив  \n"
                                         "technician=Иванов И. И.\n");
        QCOMPARE(TechnicianName(), QStringLiteral("Иванов И. И."));
        QCOMPARE(ArchiveRootSetting(), QStringLiteral("/mnt/общая/архив"));
        // A blank name is no name.
        WriteFile(ProgramSettingsPath(), "[archive]\ntechnician=   \n");
        QCOMPARE(TechnicianName(), SystemUserName());
        // A settings name that is no file is never opened.
        QVERIFY(QFile::remove(ProgramSettingsPath()));
        // The file had to go first, since a folder cannot be made under a name already taken. With
        // a folder in its place the settings count as unusable and the defaults apply.
        QVERIFY(QDir().mkpath(ProgramSettingsPath()));
        QVERIFY(!ProgramSettingsUsable());
        QCOMPARE(TechnicianName(), SystemUserName());
        for (const auto& [name, saved] :
             {std::pair{"XDG_CONFIG_HOME", savedXdg}, std::pair{"LOCALAPPDATA", savedLocal}}) {
            // qgetenv gives an empty array for a variable that was not set, so such a variable is
            // removed again instead of being left set to nothing.
            if (saved.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, saved);
        }
    }

    // Ten thousand records are read in one go, oldest first.
    void largeJournal() {
        ScopedWorkDir dir;
        QByteArray text = kBom + kHeaderLine;
        // The text is built in memory and written once, so the test exercises reading and not ten
        // thousand appends.
        for (int n = 0; n < 10000; ++n)
            text += JournalLine(Record(n));
        WriteFile(dir.File(kJournalFileName), text);
        const Outcome<std::vector<JournalRecord>> read = ReadJournal(dir.Path());
        QVERIFY(read);
        QCOMPARE(read->size(), std::size_t{10000});
        // First and last record are compared whole: together with the count they show that the
        // order of the file is kept.
        QCOMPARE(read->front(), Record(0));
        QCOMPARE(read->back(), Record(9999));
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(SiteArchiveTest)
#include "test_site_archive.moc"
