#pragma once
// The console and the command line of the program's own process.

#include <cstdint>
#include <string>
#include <vector>

// The command-line arguments after the program's own path, as UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

// Attaches to the console of the parent process, if it has one, and sends standard output and
// standard error there unless they were redirected; the result is not needed.
void attach_parent_console();

// What a standard handle was when the program started: none, a file, a pipe, a console, or
// another character device (NUL).
enum class StreamKind : uint8_t { None, File, Pipe, Console, Device };

// Whether a standard stream is reopened on the console just attached. The program is a GUI one:
// started from a console without redirection it has no standard handles, and the C runtime
// binds its streams to nothing at start. Attaching fills the empty handles with the console's,
// so redirection is told from the handle as it was before attaching (`before`) and from whether
// the C runtime gave the stream a descriptor then (`runtime_descriptor`). A stream redirected to
// a file, a pipe or a device stays as it is.
bool reopen_on_console(StreamKind before, bool runtime_descriptor, bool attached);

// Flushes standard output and tells whether this flush or a write to it since the last
// clearerr(stdout) failed (a full disk, a pipe closed at its other end). Output with nowhere to
// go is no failure: on Windows a window program started without a console or a redirection has
// no standard output, and what it prints goes nowhere.
bool standard_output_failed();

// Makes standard output carry UTF-8 (a console is told so; a redirected stream gets the bytes).
// The console's code page is the user's own window's: the earlier one comes back with
// `restore_console_output`, at exit, and when Ctrl+C, Ctrl+Break or closing the window ends the
// program.
void prepare_console_output();

// Puts back the console output code page `prepare_console_output` changed; does nothing when it
// changed none or it is back already.
void restore_console_output();

// While it lives, a request to stop the program (Ctrl+C, Ctrl+Break or closing the console on
// Windows; SIGINT, SIGTERM or SIGHUP elsewhere) waits; one that came meanwhile ends the program
// as it would have when the hold ends. Windows ends a program whose console closes about 5
// seconds after the close, held or not. One hold at a time, on the thread that acts: the
// elsewhere stand-in blocks the signals on that thread only.
class StopHold {
public:
    StopHold();
    ~StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;
};
