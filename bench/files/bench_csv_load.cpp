// A CSV file read and checked as the window's load does (ReadCsvTableFile, ParseCsvTable), each
// case in a child process of its own: the time, and how far the peak resident memory grew over
// that of the process before the load. Figures only; nothing passes or fails on time, but a table
// of 512 rows that does not load, or a child that gives no figures, ends it with status 1.
#include "bench/BenchSupport.h"
#include "files/CsvTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    const char* name;
    QByteArray text;
    // True only for a table that must parse: a fault then ends the benchmark with status 1. For
    // the other cases the fault text is just printed.
    bool loads = false;
};

QByteArray TableOf512() {
    // The UTF-8 byte order mark comes first, then the header row.
    QByteArray text = "\xEF\xBB\xBF" + QStringLiteral("Кнопка;Тип;Адрес;Линия;Имя\r\n").toUtf8();
    for (int row = 1; row <= 512; ++row)
        text += QByteArray::number(row) + ";Код 0;" + QByteArray::number(row % 256) + ";" +
                QByteArray::number(row % 256 + 1) + ";Name " + QByteArray::number(row) + "\r\n";
    return text;
}

// The peak in kilobytes, as Linux reports it. It never falls, so a difference of two calls shows
// growth even after the memory is freed.
long PeakKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const zumir::bench::RunLength length(argc, argv);
    const int runs = length.Of(5, 1);
    zumir::bench::BenchPlace place;
    const qsizetype kMax = zumir::kMaxCsvFileSize;
    QByteArray separators(2'000'000, ';');
    separators.prepend("1;");
    QByteArray emptyRows;
    // A row is 6 bytes, so the text stops at or just under kMax and never passes it.
    while (emptyRows.size() + 6 <= kMax)
        emptyRows += ";;;;\r\n";
    const std::vector<Case> cases = {
        {"a table of 512 rows", TableOf512(), true},
        {"one line of 16 MB of ';'", QByteArray(kMax, ';')},
        {"one line of 2 million ';'", separators},
        {"16 MB of blank lines", QByteArray(kMax, '\n')},
        {"16 MB of empty spreadsheet rows ';;;;'", emptyRows},
    };
    std::printf("Goal: any file under 100 ms and 50 MB above the window's own. Median of %d "
                "run(s), each in a process of its own.\n",
                runs);
    for (const Case& c : cases) {
        const QByteArray& text = c.text;
        // The relative name lands in the temporary working folder that place made current; each
        // case overwrites the last one's file.
        QFile file(QStringLiteral("table.csv"));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
        file.close();
        std::vector<double> ms, mb;
        for (int run = 0; run < runs; ++run) {
            int pipe[2];
            if (::pipe(pipe) != 0)
                return 1;
            // A peak left by one load would hide the next one's growth, so each run gets a new
            // process. The child leaves by _exit, so output buffered before the fork is not
            // printed twice.
            const pid_t child = ::fork();
            if (child == 0) {
                const long before = PeakKb();
                const double start = zumir::bench::Clock(CLOCK_MONOTONIC);
                const zumir::Outcome<QByteArray> bytes =
                    zumir::ReadCsvTableFile(QStringLiteral("table.csv"));
                (void)zumir::ParseCsvTable(bytes ? bytes.Value() : QByteArray());
                // Braces evaluate left to right, so the clock is read before the peak. The time
                // includes freeing the parsed table.
                const double figures[2] = {(zumir::bench::Clock(CLOCK_MONOTONIC) - start) * 1000,
                                           static_cast<double>(PeakKb() - before) / 1024.0};
                (void)::write(pipe[1], figures, sizeof figures);
                ::_exit(0);
            }
            ::close(pipe[1]);
            double figures[2] = {0, 0};
            // With the parent's write end closed, a child that dies early gives end of file here,
            // not an endless wait.
            const bool got = ::read(pipe[0], figures, sizeof figures) == sizeof figures;
            ::close(pipe[0]);
            ::waitpid(child, nullptr, 0);
            if (!got)
                return 1;
            ms.push_back(figures[0]);
            mb.push_back(figures[1]);
        }
        // The child's table is gone with it, so the parent loads once more, untimed, to learn the
        // result.
        const zumir::Outcome<QByteArray> bytes =
            zumir::ReadCsvTableFile(QStringLiteral("table.csv"));
        const zumir::CsvTable table = zumir::ParseCsvTable(bytes ? bytes.Value() : QByteArray());
        std::printf("%-40s %8.1f ms %7.1f MB  %s\n", c.name, zumir::bench::Median(ms),
                    zumir::bench::Median(mb),
                    table.Ok() ? "loaded" : qPrintable(zumir::CsvFaultText(table.fault).left(70)));
        if (c.loads && !table.Ok()) {
            std::fprintf(stderr, "%s did not load\n", c.name);
            return 1;
        }
    }
    return 0;
}
