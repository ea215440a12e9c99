#pragma once
// The Start with Windows switch: the program's own Run value "Varnoke", which starts it in the
// notification area at sign-in, and Explorer's StartupApproved\Run value of that name, which
// Windows' Startup settings (and Task Manager's Startup tab) turn off and on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/startup_system.h"

// What the switch shows after a change: whether the value is there (read back, never the
// wish) and the note under the switch.
struct StartWithWindows {
    bool on = false;
    std::string note;
    bool operator==(const StartWithWindows&) const = default;
};

// The value's command: the program path in quotes and "--startup".
std::string start_with_windows_command(std::string_view program_path);

// The StartupApproved key that holds the on/off value of the Run key's values: Explorer's for
// the user's real Run key, "{parent}\StartupApproved\Run" beside a test Run key.
std::string start_with_windows_approved_key(std::string_view run_key);

// Whether Windows starts the program: the Run value is there and its StartupApproved value
// (none when missing) does not say off.
bool start_with_windows_shown_on(bool run_value_present, const std::optional<std::vector<uint8_t>>& approved);

// Reads both values of the switch under HKCU.
bool start_with_windows_on(std::string_view run_key, const StartupSystem& system = {});

// Writes (on) or deletes (off) the value under HKCU\run_key; on also turns an "off"
// StartupApproved value on, as Windows' Startup settings do. Reads back whether Windows starts
// the program. Without the program's path nothing is written and the change counts as failed.
StartWithWindows set_start_with_windows(const std::optional<std::string>& program_path, std::string_view run_key,
                                        bool on, const StartupSystem& system = {});
