#pragma once
// The process's environment: variables, the temporary folder, path joining and splitting, and on
// Linux the display and session bus the window needs before the toolkit starts (which ends the
// program inside itself without a display, and starts a session bus of its own, outliving the
// program, without one); both are nothing on Windows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_spelling.h"

// The value of an environment variable, or none when it is not set.
std::optional<std::string> env_var(const char* name);

// The names of the process's environment variables (on Windows without the hidden ones whose
// names start with "=").
std::vector<std::string> env_var_names();

// Removes the variable from the process's environment, where both the system's and the C
// runtime's readers (which Qt uses) no longer see it.
void remove_env_var(const char* name);

// The user's temporary folder, without a trailing separator.
std::string temp_folder();

// This process's effective user id, which owns what it makes (Linux); none on Windows.
std::optional<uint32_t> own_user_id();

// The characters that separate a path's names: "\\/" on Windows, "/" elsewhere.
std::string_view path_separators();
// Whose rules this system's paths follow.
PathStyle own_path_style();

// The system the program runs on: Windows, or Linux, where the stand-ins give Linux's own
// figures and the texts that state a fact say Linux's.
enum class OwnSystem : uint8_t { Windows, Linux };
OwnSystem own_system();

// The path's one spelling: made full against the current folder, then lexical_path in the
// system's style (base/path_spelling.h); on Windows, short (8.3) names in the part that exists
// become long ones. Only names are read, never a link's target. An empty path stays empty.
std::string full_path(std::string_view path);

// folder + the platform's separator + name (no doubled separator).
std::string join_path(std::string_view folder, std::string_view name);

// The folder part of path, without its trailing separator; empty when path has none.
std::string parent_folder(std::string_view path);

// The folder for programs of the whole machine that only administrators may change (Windows'
// known folder ProgramFiles, read from the machine's settings, not from the environment); none
// when Windows does not name it, and on Linux.
std::optional<std::string> machine_programs_folder();

// The full path of the running program file (invalid UTF-16 replaced); empty when the system
// does not give it.
std::string program_file_path();

// None when a display answers (or QT_QPA_PLATFORM names the toolkit's platform); else what was
// found, for the sentence that says so: "DISPLAY and WAYLAND_DISPLAY are not set" or "nothing
// answers at DISPLAY :5"; on Windows, "Windows could not make a window" when a window probed
// for does not come.
std::optional<std::string> display_missing_reason();

// Where an X display's server listens, from the DISPLAY value ("[host]:number[.screen]"): a
// local socket path (host empty, "unix" or ending in "/unix"; or a whole value that is a path),
// else a host and the port 6000 + number. None when the value names no display.
struct XDisplayAddress {
    std::string socket_path;
    std::string host;
    int port = 0;
    bool operator==(const XDisplayAddress&) const = default;
};
std::optional<XDisplayAddress> x_display_address(std::string_view display);

// With no session bus (DBUS_SESSION_BUS_ADDRESS empty and no bus socket in XDG_RUNTIME_DIR), the
// bus is marked as turned off for this process, so that nothing starts one.
void turn_off_missing_session_bus();
