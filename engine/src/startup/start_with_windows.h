#pragma once
// The Start with Windows switch: the program's own Run value "Varnoke", which starts it in the
// notification area at sign-in.

#include <optional>
#include <string>
#include <string_view>

// What the switch shows after a change: whether the value is there (read back, never the
// wish) and the note under the switch.
struct StartWithWindows {
    bool on = false;
    std::string note;
    bool operator==(const StartWithWindows&) const = default;
};

// The value's command: the program path in quotes and "--startup".
std::string start_with_windows_command(std::string_view program_path);

// Writes (on) or deletes (off) the value under HKCU\run_key and reads back whether it is there.
// Without the program's path nothing is written and the change counts as failed.
StartWithWindows set_start_with_windows(const std::optional<std::string>& program_path, std::string_view run_key,
                                        bool on);
