#pragma once
// What the benchmarks share: the wire time they compare with, clocks, medians, the short run the
// test command makes, and a private settings and working folder with an empty ports folder of its
// own.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace zumir::bench {

// One 7000-byte image at 115200 bit/s, 10 bits a byte.
inline constexpr double kWireSeconds = 7000 * 10 / 115200.0; // 0.6076 s

// The clock's time in seconds (CLOCK_MONOTONIC for wall time, CLOCK_PROCESS_CPUTIME_ID for CPU).
inline double Clock(clockid_t id) {
    timespec t{};
    ::clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How long a benchmark runs. The test command runs every benchmark with the argument --short (see
// bench/CMakeLists.txt): each case once or a few times, at small sizes, so that one that no longer
// runs to its end fails the tests; its figures are printed but say little. Without it (as
// scripts/bench runs them) the full runs. Taken from the arguments before the toolkit sees them.
class RunLength {
public:
    RunLength(int& argc, char** argv) {
        int kept = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--short") == 0)
                short_ = true;
            else
                argv[kept++] = argv[i];
        }
        argc = kept;
        argv[argc] = nullptr;
    }
    bool Short() const { return short_; }
    // The full run's number, or the short run's.
    int Of(int full, int brief) const { return short_ ? brief : full; }

private:
    bool short_ = false;
};

// For its lifetime the program's settings folder and the working directory are temporary, and
// the ports folder under the settings exists (what is put into it is the benchmark's).
struct BenchPlace {
    QTemporaryDir config;
    QTemporaryDir work;
    QString ports;

    BenchPlace() : ports(config.filePath(QStringLiteral("zumir/ports"))) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QDir::setCurrent(work.path());
        QDir().mkpath(ports);
    }
};

} // namespace zumir::bench
