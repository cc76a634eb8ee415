// The stop requests as console control events: the system calls the handler on a thread of its
// own, so the program's function is called from there directly.
#include "platform/StopSignals.h"

#include <mutex>
#include <utility>
#include <vector>
#include <windows.h>

namespace zumir {
namespace {

std::mutex watchMutex;
std::function<void(StopRequest)> onStopCall;
std::vector<StopRequest> caughtRequests;

// Ctrl+C and Ctrl+Break are the terminal's interrupt; closing the console window is its hang-up;
// the end of the session and shutdown end the program as a kill would.
bool RequestOf(DWORD event, StopRequest& request) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        request = StopRequest::Interrupt;
        return true;
    case CTRL_CLOSE_EVENT:
        request = StopRequest::HangUp;
        return true;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        request = StopRequest::Terminate;
        return true;
    default:
        return false;
    }
}

BOOL WINAPI OnControl(DWORD event) {
    StopRequest request{};
    if (!RequestOf(event, request))
        return FALSE;
    std::function<void(StopRequest)> call;
    {
        const std::lock_guard lock(watchMutex);
        bool caught = false;
        for (const StopRequest wanted : caughtRequests)
            caught = caught || wanted == request;
        if (!caught || !onStopCall)
            return FALSE;
        call = onStopCall;
    }
    call(request);
    return TRUE;
}

} // namespace

int ExitCodeOf(StopRequest request) {
    // The codes a POSIX shell shows for SIGINT, SIGTERM and SIGHUP, so that scripts read the same.
    switch (request) {
    case StopRequest::Interrupt:
        return 130;
    case StopRequest::Terminate:
        return 143;
    case StopRequest::HangUp:
        return 129;
    }
    return 143;
}

struct StopSignals::Watch {};

StopSignals::StopSignals(std::initializer_list<StopRequest> requests,
                         std::function<void(StopRequest)> onStop)
    : watch_(std::make_unique<Watch>()) {
    {
        const std::lock_guard lock(watchMutex);
        caughtRequests.assign(requests.begin(), requests.end());
        onStopCall = std::move(onStop);
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
}

StopSignals::~StopSignals() {
    SetConsoleCtrlHandler(OnControl, FALSE);
    const std::lock_guard lock(watchMutex);
    caughtRequests.clear();
    onStopCall = nullptr;
}

} // namespace zumir
