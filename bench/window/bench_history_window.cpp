// Figures for the history window of a site whose journal holds 10,000 events (years of reads,
// writes and checks of two consoles), in the real window (offscreen unless a display is given):
//   journal read     the journal file read and parsed (ReadJournal)
//   window open      Ctrl+H's command to the history window shown and painted once: the journal
//                    read, listed newest first, the window built and laid out
//   console filter   the list filtered to one console and back to both
// Each time is the median of its runs, with the fastest and slowest beside it.
#include "app/HistoryDialog.h"
#include "app/HistoryModel.h"
#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "bench/support/BenchWindow.h"
#include "bench/support/Report.h"
#include "files/SiteArchive.h"
#include "files/SiteJournal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using zumir::JournalEvent;
using zumir::JournalRecord;

const QString kSite = QStringLiteral("Торговый центр «Север»");
constexpr int kEvents = 10000;

// The site's journal with count events: each working day a read, a write and its check of one
// console or the other, by one of the site's technicians at one of its ports.
bool MakeJournal(const QString& folder, int count) {
    const QString technicians[] = {QStringLiteral("Иванов И. И."), QStringLiteral("Петров П."),
                                   QStringLiteral("Сидорова А. В.")};
    const JournalEvent events[] = {JournalEvent::Read, JournalEvent::Write,
                                   JournalEvent::CheckPassed};
    const QString words[] = {QStringLiteral("чтение"), QStringLiteral("запись"),
                             QStringLiteral("проверка")};
    const QDateTime start(QDate(2020, 3, 2), QTime(9, 0));
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        JournalRecord record;
        const int day = i / 3;
        record.at = start.addDays(day).addSecs(60LL * (i % 3));
        record.site = kSite;
        record.technician = technicians[day % 3];
        record.port = QStringLiteral("COM%1").arg(3 + day % 2);
        record.console = 1 + day % 2;
        record.event = events[i % 3];
        record.file = QStringLiteral("%1_%2_%3.zmr")
                          .arg(record.at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")),
                               record.port, words[i % 3]);
        if (record.event == JournalEvent::Write)
            record.changes = 1 + day % 40;
        if (i == 0) {
            // The first through the journal's own append, which writes its header.
            if (!zumir::AppendJournalRecord(folder, record))
                return false;
            continue;
        }
        lines += zumir::JournalLine(record);
    }
    QFile file(QDir(folder).filePath(zumir::kJournalFileName));
    return file.open(QIODevice::Append) && file.write(lines) == lines.size();
}

void PrintTimes(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %8.3f ms   min %8.3f ms   max %8.3f ms   (%zu runs)\n", name,
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    const zumir::bench::RunLength length(argc, argv);
    zumir::bench::BenchWindow window(argc, argv);
    TForm1& form = window.Form();
    const int runs = length.Of(15, 2);

    form.SiteBox->lineEdit()->setText(kSite);
    const QString folder =
        zumir::SiteFolder(QDir::current().filePath(QStringLiteral("backups")), kSite);
    if (!QDir().mkpath(folder) || !MakeJournal(folder, kEvents)) {
        std::fprintf(stderr, "the journal could not be made in %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("journal: %d events, %.1f kB\n", kEvents,
                static_cast<double>(QFile(QDir(folder).filePath(zumir::kJournalFileName)).size()) /
                    1024.0);

    std::size_t records = 0;
    zumir::bench::Report(
        "journal read", runs, [] {}, [&] { records = zumir::ReadJournal(folder).Value().size(); });
    if (records != kEvents) {
        std::fprintf(stderr, "the journal gave %zu events, not %d\n", records, kEvents);
        return 1;
    }

    // From the command to the window painted: the measure ends inside the window's own event
    // loop, once it has been shown and painted, and the window is closed after.
    std::vector<double> open;
    int listed = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<zumir::HistoryDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->repaint();
            open.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            listed = dialog->Model().rowCount();
            dialog->reject();
        });
        timer.start();
        form.HistoryAction->trigger();
    }
    if (open.size() != static_cast<std::size_t>(runs) || listed != kEvents) {
        std::fprintf(stderr, "the history window did not open with %d events (%d listed)\n",
                     kEvents, listed);
        return 1;
    }
    PrintTimes("window open", open);

    zumir::HistoryModel model(zumir::ReadJournal(folder).Value());
    zumir::bench::Report(
        "console filter", runs, [] {},
        [&] {
            model.SetConsoleFilter(2);
            model.SetConsoleFilter(0);
        });
    std::printf("goal for the window open: < 200 ms with %d events\n", kEvents);
    return 0;
}
