// Reads 1, 4 and 8 consoles at once, each a zumir-console-sim sending at 115200 8N1, and reports
// the time as a ratio to one wire time (7000 bytes, 0.6076 s) and the CPU used meanwhile:
// - the whole run of `zumir read COM1 .. COMn -d DIR` as a program (start, log, files, end);
// - the exchanges alone, as the tool runs them, inside this process.
// Figures only; nothing passes or fails on time, but a read that fails ends the benchmark with
// status 1.
#include "ConsoleRuns.h"
#include "bench/BenchSupport.h"

#include "platform/SerialLinux.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts one simulator per port and keeps them all running, then for each number of consoles
// alternates a run of the tool as a child process with the same reads made inside this process.
// Both ways yield a Figures, which becomes a ratio to the wire time and a share of CPU, and the
// medians of these are printed. A case of n consoles uses ports 1 to n, so it may not exceed the
// simulators started. The first failed read ends the program with 1.
extern char** environ;

namespace {

using zumir::bench::Clock;
using zumir::bench::kWireSeconds;
using zumir::bench::Median;

constexpr int kMostConsoles = 8;

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// ok starts false, so a return before the child has run counts as a failed read.
struct Figures {
    double wall = 0;
    double cpu = 0;
    bool ok = false;
};

// The tool as a program: wall time from its start to its end, and the CPU time it used.
Figures RunTool(int consoles, const QString& outDir) {
    std::vector<QByteArray> arguments = {QByteArray(ZUMIR_TOOL), QByteArray("read")};
    for (int port = 1; port <= consoles; ++port)
        arguments.push_back(QByteArray("COM") + QByteArray::number(port));
    arguments.push_back("-d");
    arguments.push_back(QFile::encodeName(outDir));
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // argv points into the buffers that arguments owns, so the list must be complete before this
    // loop and stay unchanged until the spawn.
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    // The spawned program finds the end of its arguments by this null pointer.
    argv.push_back(nullptr);

    // Only the child's standard output is dropped, to keep it out of the printed figures; its
    // error messages still reach the terminal.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Figures figures;
    // Taken before the spawn, so that starting the process counts as part of the run.
    const double start = Clock(CLOCK_MONOTONIC);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return figures;
    }
    int status = 0;
    // wait4 fills this with the usage of the one child it waited for, so earlier runs don't add to
    // the CPU time.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    figures.wall = Clock(CLOCK_MONOTONIC) - start;
    ::posix_spawn_file_actions_destroy(&actions);
    figures.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // A child ended by a signal has no exit code and counts as failed too.
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

// The exchanges alone, on threads of their own as the tool runs them.
Figures RunExchanges(zumir::SerialSystem& serial, int consoles) {
    // Owns the exchanges; the plain pointers beside it stay valid as this vector grows, because
    // each object lives on the heap.
    std::vector<std::unique_ptr<zumir::cli::PortExchange>> exchanges;
    std::vector<zumir::cli::PortExchange*> pointers;
    for (int port = 1; port <= consoles; ++port) {
        exchanges.push_back(std::make_unique<zumir::cli::PortExchange>(serial, port));
        pointers.push_back(exchanges.back().get());
    }
    Figures figures;
    figures.ok = true;
    const double wall = Clock(CLOCK_MONOTONIC);
    // Counts the CPU time of all threads in this process, but not that of the simulators, which
    // are processes of their own.
    const double cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
    zumir::cli::RunAtOnce(
        pointers,
        [&](std::size_t i) {
            if (pointers[i]->Connect())
                pointers[i]->Read();
        },
        [&](std::size_t i) {
            // One console without a received image fails the whole run, whichever order they end
            // in.
            figures.ok = figures.ok && pointers[i]->ReadResult() == zumir::ReadOutcome::Received;
        },
        nullptr);
    figures.wall = Clock(CLOCK_MONOTONIC) - wall;
    figures.cpu = Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    const zumir::bench::RunLength length(argc, argv);
    const int runs = length.Of(7, 1);
    // The short run: one console and all of them at once.
    const std::vector<int> consoleCounts =
        length.Short() ? std::vector<int>{1, kMostConsoles} : std::vector<int>{1, 4, kMostConsoles};
    QCoreApplication application(argc, argv);
    zumir::bench::BenchPlace place;
    const QTemporaryDir& work = place.work;
    const QString& ports = place.ports;

    std::vector<std::unique_ptr<QProcess>> sims;
    for (int port = 1; port <= kMostConsoles; ++port) {
        auto sim = std::make_unique<QProcess>();
        sim->start(QStringLiteral(ZUMIR_CONSOLE_SIM),
                   {QStringLiteral("--port"), QString::number(port), QStringLiteral("--ports-dir"),
                    ports, QStringLiteral("--save"),
                    work.filePath(QStringLiteral("received%1.zmr").arg(port))});
        if (!sim->waitForStarted() || !sim->waitForReadyRead(5000)) {
            std::fprintf(stderr, "simulator %d did not start\n", port);
            return 1;
        }
        sims.push_back(std::move(sim));
    }

    zumir::LinuxSerialSystem serial;
    std::printf("one wire time: %.4f s (7000 bytes at 115200 8N1); medians of %d runs\n",
                kWireSeconds, runs);
    for (const int consoles : consoleCounts) {
        std::vector<double> toolRatio, toolCpu, exchangeRatio, exchangeCpu;
        for (int run = 0; run < runs; ++run) {
            const QString out = work.filePath(QStringLiteral("out%1-%2").arg(consoles).arg(run));
            const Figures tool = RunTool(consoles, out);
            const Figures exchanges = RunExchanges(serial, consoles);
            if (!tool.ok || !exchanges.ok) {
                std::fprintf(stderr, "%d consoles, run %d: a read failed\n", consoles, run + 1);
                return 1;
            }
            toolRatio.push_back(tool.wall / kWireSeconds);
            toolCpu.push_back(tool.cpu / tool.wall);
            exchangeRatio.push_back(exchanges.wall / kWireSeconds);
            exchangeCpu.push_back(exchanges.cpu / exchanges.wall);
        }
        std::printf("%d console(s): whole run %.3f x wire time, CPU %.2f %% of it; exchanges "
                    "alone %.3f x wire time, CPU %.2f %% of the wait\n",
                    consoles, Median(toolRatio), 100 * Median(toolCpu), Median(exchangeRatio),
                    100 * Median(exchangeCpu));
    }
    std::printf("goal: under 1.1 x wire time for 8 consoles; CPU under 5 %% of the wait\n");
    for (auto& sim : sims) {
        sim->terminate();
        sim->waitForFinished();
    }
    return 0;
}
