// An earlier "log.txt" made elsewhere (LF breaks throughout), of 500 MB unless a size in MB is
// given (16 MB in the short run, still big enough to be written anew in the background), which
// the window writes anew with CR LF in the background:
// - the window's log: from the start to the start lines in the file; the longest a line logged
//   every 20 ms waits during the first 10 s (1 s in the short run: while the file is written
//   anew), and whether those lines were all in the file at the end of them; the close;
// - `zumir read COM1` in such a folder against a simulated console: the whole run.
// Figures only; nothing passes or fails on time, but a read that fails ends it with status 1.
#include "bench/BenchSupport.h"
#include "log/EventLog.h"
#include "platform/FileAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Lines as years of use leave them, with LF breaks.
bool WriteLfLog(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (chunk.size() < (4 << 20))
        chunk += "09:14:02 \xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE\n"
                 "09:15:41 \xC7\xE0\xEF\xE8\xF1\xE0\xED\xEE\n";
    qint64 written = 0;
    while (written < bytes) {
        const qint64 n = std::min<qint64>(chunk.size(), bytes - written);
        if (file.write(chunk.constData(), n) != n)
            return false;
        written += n;
    }
    // On disk before the run, whose first line syncs the file.
    return file.flush() && ::fsync(file.handle()) == 0;
}

double Ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    const zumir::bench::RunLength length(argc, argv);
    QCoreApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : length.Of(500, 16);
    const int loggingMs = length.Of(10000, 1000);
    zumir::bench::BenchPlace place;
    std::printf("earlier log.txt: %lld MB, LF breaks\n", static_cast<long long>(megabytes));
    std::fflush(stdout);
    if (!WriteLfLog(QStringLiteral("log.txt"), megabytes << 20)) {
        std::fprintf(stderr, "cannot write log.txt\n");
        return 1;
    }

    {
        zumir::TextLogView view;
        QElapsedTimer timer;
        timer.start();
        zumir::EventLog log(view);
        log.OpenLog();
        const double openMs = Ms(timer);
        while (log.HasUnwrittenLines() && timer.elapsed() < 180000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        const double firstMs = Ms(timer);
        double longest = 0;
        QElapsedTimer during;
        during.start();
        int lines = 0;
        // How long the file's lock itself is held at a time, apart from the append's own sync.
        double longestLock = 0;
        while (during.elapsed() < loggingMs) {
            QElapsedTimer one;
            one.start();
            log.LogLine(QStringLiteral("строка %1").arg(++lines));
            longest = std::max(longest, Ms(one));
            zumir::UniqueFd fd = zumir::OpenFile(QStringLiteral("log.txt"), O_RDONLY);
            QElapsedTimer lock;
            lock.start();
            while (fd.IsOpen() && zumir::TryLockFile(fd.Get()) != 0 && lock.elapsed() < 5000)
                QThread::usleep(200);
            longestLock = std::max(longestLock, Ms(lock));
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        const bool unwritten = log.HasUnwrittenLines();
        QElapsedTimer close;
        close.start();
        log.SaveLog();
        std::printf("window: start lines in the file after %.1f ms (OpenLog %.1f ms); %d lines "
                    "in %d s, the longest append %.1f ms (the longest wait for the lock %.1f ms), "
                    "lines %s at the end; close %.1f ms\n",
                    firstMs, openMs, lines, loggingMs / 1000, longest, longestLock,
                    unwritten ? "still waiting" : "all in", Ms(close));
        std::fflush(stdout);
    }

    // The tool in a folder whose log is as the window found it.
    if (!WriteLfLog(QStringLiteral("log.txt"), megabytes << 20)) {
        std::fprintf(stderr, "cannot write log.txt\n");
        return 1;
    }
    QProcess sim;
    sim.start(QStringLiteral(ZUMIR_CONSOLE_SIM),
              {QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--ports-dir"),
               place.ports, QStringLiteral("--save"), place.work.filePath("received.zmr")});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    QProcess tool;
    QElapsedTimer timer;
    timer.start();
    tool.start(QStringLiteral(ZUMIR_TOOL), {QStringLiteral("read"), QStringLiteral("COM1"),
                                            QStringLiteral("-o"), place.work.filePath("read.zmr")});
    tool.waitForFinished(600000);
    std::printf("zumir read COM1: %.1f ms, exit code %d (one wire time is %.1f ms)\n", Ms(timer),
                tool.exitCode(), zumir::bench::kWireSeconds * 1000);
    sim.terminate();
    sim.waitForFinished();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "zumir read did not succeed\n");
        return 1;
    }
    return 0;
}
