#pragma once
// What the benchmarks share: the wire time they compare with, clocks, medians, and a private
// settings and working folder with an empty ports folder of its own.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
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
