#pragma once
// What a process is, read through an open handle: its program file, command line, start time,
// exit code and critical flag. On Linux the handle is a descriptor of the process's /proc folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An open process. Either form stays bound to the process it opened, even after its pid is
// reused: a read then fails instead of describing the newer process.
class ProcessHandle {
public:
    ProcessHandle() = default;
    explicit ProcessHandle(intptr_t native) : native_(native) {}
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ProcessHandle(ProcessHandle&& other) noexcept : native_(std::exchange(other.native_, none)) {}
    ProcessHandle& operator=(ProcessHandle&& other) noexcept {
        if (this != &other) {
            reset();
            native_ = std::exchange(other.native_, none);
        }
        return *this;
    }
    ~ProcessHandle() { reset(); }

    explicit operator bool() const { return native_ != none; }
    intptr_t native() const { return native_; }  // HANDLE on Windows, a descriptor on Linux
    void reset();

private:
    static constexpr intptr_t none = -1;
    intptr_t native_ = none;
};

// Opens a process with the least rights that read its facts (Windows:
// PROCESS_QUERY_LIMITED_INFORMATION). Empty when refused or gone.
ProcessHandle open_process_for_query(uint32_t pid);

// Opens the process for query only when its creation time is `start` (0: any), so a reused pid
// is never taken for the process that had it. Empty otherwise.
ProcessHandle open_process_started_at(uint32_t pid, uint64_t start);

// The process's creation time as a file time (100 ns since 1601).
std::optional<uint64_t> process_start_time(const ProcessHandle& process);

// The exit code as Windows gives it: 259 (still active) while the process runs; absent when it
// cannot be read. On Linux an ended process tells its code only while it is an unreaped child
// of this program that exited by itself (it is left unreaped); any other gives none.
std::optional<uint32_t> process_exit_code(const ProcessHandle& process);

// The full Win32 path of the program file; absent when unreadable.
std::optional<std::string> process_image_path(const ProcessHandle& process);

// The command line; absent when unreadable, empty, not written yet (a process still starting)
// or over 1 MiB.
std::optional<std::string> process_command_line(const ProcessHandle& process);

// A command line from its UTF-16 text as read from the process: none when empty or holding a
// NUL. A command line never holds one; such a text is a process still starting whose
// parameters are not written yet.
std::optional<std::string> command_line_text(std::u16string_view units);

// Windows marks the process critical: ending it stops the PC. False when unknown.
bool process_is_critical(const ProcessHandle& process);

// Joins arguments into one command line quoted so that Windows' command-line splitter
// (CommandLineToArgvW and the C runtime) reads the same arguments back.
std::string quote_command_line(const std::vector<std::string>& args);
// The same for arguments alone (no program name first), joined by single spaces.
std::string quote_arguments(const std::vector<std::string>& args);

// Splits a command line into arguments by Windows' quoting and backslash rules: the inverse of
// quote_command_line.
std::vector<std::string> split_command_line(std::string_view text);
