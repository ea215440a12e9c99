#include "sys/system_stops.h"

#include "sys/win.h"

void ignore_file_size_signal() {}

// Windows has no stop signals: a logoff or shutdown reaches the windows (session_ending).
std::optional<int> catch_stop_signals() { return std::nullopt; }

void drain_stop_signals(int) {}

bool session_ending(const void* message) {
    const auto* msg = static_cast<const MSG*>(message);
    return msg && msg->message == WM_ENDSESSION && msg->wParam != FALSE;
}
