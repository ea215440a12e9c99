#pragma once
// The system's stops close the program as Quit does. On Linux SIGTERM, SIGHUP and SIGINT (a
// logout, a shutdown, kill, Ctrl+C in the terminal) end the event loop, after which the exit
// path runs as after Quit. On Windows a logoff or shutdown ends the process as soon as the window
// has answered WM_ENDSESSION, so the exit path runs while that message is handled, and the
// process ends there.

#include <functional>
#include <memory>
#include <optional>

class StopRequests {
public:
    // stop_pipe: what catch_stop_signals gave. quit ends the event loop; close_now runs the exit
    // path and ends the process. Watches from the event loop until it is destroyed.
    StopRequests(std::optional<int> stop_pipe, std::function<void()> quit, std::function<void()> close_now);
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
