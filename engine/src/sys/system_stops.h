#pragma once
// How the system stops the program. On Linux a logout, a shutdown or kill sends SIGTERM or
// SIGHUP, and Ctrl+C in the terminal SIGINT; on Windows a logoff or shutdown tells each top-level window that the session ends
// (WM_ENDSESSION) and ends the process as soon as the window has answered. And the one signal no
// mode may die of: SIGXFSZ, sent by a write past the file-size limit (ulimit -f).

#include <optional>

// Every mode: a write past the file-size limit fails with EFBIG, which its caller says and cuts
// back, instead of ending the process half-way through it. Programs it starts still get the
// signal's default. Nothing on Windows.
void ignore_file_size_signal();

// Linux: from now on SIGTERM, SIGHUP and SIGINT each write a byte into a pipe instead of ending the
// process; the pipe's read end (non-blocking, not inherited), which the event loop watches. A
// signal that came before anyone watches waits there. None on Windows, or when no pipe could
// be made (the signals then end the process as before).
std::optional<int> catch_stop_signals();

// Empties the pipe catch_stop_signals gave.
void drain_stop_signals(int fd);

// Whether a message a window received (a MSG) says that the session ends now: WM_ENDSESSION
// with its wParam TRUE (logoff, shutdown, or the Restart Manager closing the program). Not the
// question before it (WM_QUERYENDSESSION), which may yet be cancelled, nor the end that does not
// come (wParam FALSE). Always false on Linux.
bool session_ending(const void* message);
