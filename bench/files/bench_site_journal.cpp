// A site's journal: the time of one record's append, synced to the disk as every append is
// (the goal is under 20 ms), into a journal that grows to 10,000 records, and the time to read
// a journal of 10,000 records whole, as the history opens it, and the sites it names, as the
// window's "Объект" list reads them. Figures only; nothing passes or
// fails on time, but an append that fails or a journal that reads back short ends it with
// status 1.
#include "bench/BenchSupport.h"
#include "files/SiteJournal.h"

#include <QDateTime>
#include <QDir>
#include <cstdio>
#include <vector>

namespace {

zumir::JournalRecord RecordOf(int n) {
    zumir::JournalRecord record;
    record.at = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(qint64{n} * 60);
    record.site = QStringLiteral("ТЦ «Мега», корпус 2");
    record.technician = QStringLiteral("Иванов И. И.");
    record.port = QStringLiteral("COM3");
    record.console = n % 2 + 1;
    record.event = n % 3 == 0 ? zumir::JournalEvent::Write : zumir::JournalEvent::Read;
    record.file =
        record.at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral("_COM3.zmr");
    if (record.event == zumir::JournalEvent::Write)
        record.changes = n % 40;
    return record;
}

} // namespace

int main(int argc, char** argv) {
    const zumir::bench::RunLength length(argc, argv);
    const int appends = length.Of(200, 10);
    const int records = length.Of(10000, 500);
    zumir::bench::BenchPlace place;
    const QString folder = QDir::current().filePath(QStringLiteral("backups/site"));

    std::vector<double> ms;
    for (int n = 0; n < appends; ++n) {
        const double start = zumir::bench::Clock(CLOCK_MONOTONIC);
        if (!zumir::AppendJournalRecord(folder, RecordOf(n)))
            return 1;
        ms.push_back((zumir::bench::Clock(CLOCK_MONOTONIC) - start) * 1000);
    }
    std::printf("Goal: an append under 20 ms, synced.\n");
    std::printf("append, synced: median %.2f ms, slowest %.2f ms of %d\n", zumir::bench::Median(ms),
                *std::max_element(ms.begin(), ms.end()), appends);

    // The rest written at once, then read whole as the history does.
    QByteArray text;
    for (int n = appends; n < records; ++n)
        text += zumir::JournalLine(RecordOf(n));
    QFile file(QDir(folder).filePath(zumir::kJournalFileName));
    if (!file.open(QIODevice::Append) || file.write(text) != text.size())
        return 1;
    file.close();
    std::vector<double> readMs;
    for (int run = 0; run < length.Of(5, 1); ++run) {
        const double start = zumir::bench::Clock(CLOCK_MONOTONIC);
        const zumir::Outcome<std::vector<zumir::JournalRecord>> read = zumir::ReadJournal(folder);
        readMs.push_back((zumir::bench::Clock(CLOCK_MONOTONIC) - start) * 1000);
        if (!read || static_cast<int>(read->size()) != records)
            return 1;
    }
    std::printf("read of %d records: median %.2f ms\n", records, zumir::bench::Median(readMs));
    // What the window's "Объект" list reads of each site's journal.
    std::vector<double> sitesMs;
    for (int run = 0; run < length.Of(5, 1); ++run) {
        const double start = zumir::bench::Clock(CLOCK_MONOTONIC);
        const zumir::Outcome<std::vector<QString>> sites = zumir::JournalSites(folder);
        sitesMs.push_back((zumir::bench::Clock(CLOCK_MONOTONIC) - start) * 1000);
        if (!sites || sites->size() != 1)
            return 1;
    }
    std::printf("sites of a journal of %d records: median %.2f ms\n", records,
                zumir::bench::Median(sitesMs));
    return 0;
}
