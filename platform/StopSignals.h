#pragma once
// The requests to stop the program that come from outside it: Ctrl+C on its terminal, a kill,
// the end of the session. Caught, they call a function of the program's own on a thread of
// their own, so that it can end what it is doing soundly instead of being cut off.
#include <functional>
#include <initializer_list>
#include <memory>

namespace zumir {

enum class StopRequest {
    // Ctrl+C (SIGINT).
    Interrupt,
    // A kill, the system shutting down (SIGTERM).
    Terminate,
    // The terminal or the session went away (SIGHUP).
    HangUp,
};

// The exit code of a program that a request ended: 128 + the signal's number, as a shell shows
// it (130, 143, 129).
int ExitCodeOf(StopRequest request);

// Catches the given requests from construction to destruction (one such object at a time):
// each one calls onStop(request) on a thread of this object's own, never inside a signal
// handler, so that onStop may lock, log and cancel as any thread may. Destruction restores the
// system's default handling.
class StopSignals {
public:
    StopSignals(std::initializer_list<StopRequest> requests,
                std::function<void(StopRequest)> onStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

} // namespace zumir
