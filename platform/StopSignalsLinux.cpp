// The stop requests as POSIX signals: the handler only writes the signal's number into a pipe
// (write is async-signal-safe), and a thread reads it and calls the program's function.
#include "platform/StopSignals.h"

#include "platform/ExclusiveFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zumir {
namespace {

// The pipe's write end for the handler; -1 while no StopSignals exists.
std::atomic<int> signalPipe{-1};

int SignalOf(StopRequest request) {
    switch (request) {
    case StopRequest::Interrupt:
        return SIGINT;
    case StopRequest::Terminate:
        return SIGTERM;
    case StopRequest::HangUp:
        return SIGHUP;
    }
    return SIGTERM;
}

extern "C" void OnSignal(int number) {
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // A full pipe drops the byte: requests enough are already waiting.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

int ExitCodeOf(StopRequest request) {
    return 128 + SignalOf(request);
}

struct StopSignals::Watch {
    // The pipe's read end (for the thread) and write end (for the handler).
    UniqueFd readEnd;
    UniqueFd writeEnd;
    std::vector<std::pair<int, struct sigaction>> previous;
    std::vector<std::pair<int, StopRequest>> caught;
    std::thread reader;
};

StopSignals::StopSignals(std::initializer_list<StopRequest> requests,
                         std::function<void(StopRequest)> onStop)
    : watch_(std::make_unique<Watch>()) {
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return; // without the pipe the signals keep their default: the program still ends
    watch_->readEnd = UniqueFd(ends[0]);
    watch_->writeEnd = UniqueFd(ends[1]);
    signalPipe.store(watch_->writeEnd.Get());
    for (const StopRequest request : requests) {
        const int number = SignalOf(request);
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction before {};
        if (::sigaction(number, &action, &before) == 0) {
            watch_->previous.emplace_back(number, before);
            watch_->caught.emplace_back(number, request);
        }
    }
    watch_->reader = std::thread([watch = watch_.get(), onStop = std::move(onStop)] {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t n = ::read(watch->readEnd.Get(), &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            // 0: the destructor's end mark (or the pipe closed).
            if (n <= 0 || byte == 0)
                return;
            for (const auto& [number, request] : watch->caught)
                if (number == byte)
                    onStop(request);
        }
    });
}

StopSignals::~StopSignals() {
    for (const auto& [number, before] : watch_->previous)
        ::sigaction(number, &before, nullptr);
    signalPipe.store(-1);
    if (watch_->reader.joinable()) {
        const unsigned char end = 0;
        [[maybe_unused]] const ssize_t written = ::write(watch_->writeEnd.Get(), &end, 1);
        watch_->reader.join();
    }
    // The pipe's ends close with the watch.
}

} // namespace zumir
