#include "startup/start_with_windows.h"

#include <fmt/format.h>

#include "settings/switches.h"

std::string start_with_windows_command(std::string_view program_path) {
    return fmt::format("\"{}\" --startup", program_path);
}

StartWithWindows set_start_with_windows(const std::optional<std::string>& program_path, std::string_view run_key,
                                        bool on) {
    const bool failed = !program_path || set_autostart(run_key, on, start_with_windows_command(*program_path));
    StartWithWindows result;
    result.on = autostart_value_present(run_key);
    if (failed) {
        result.note = "Windows would not change that setting. Nothing was changed.";
    } else if (result.on) {
        result.note = "Starts in the notification area at sign-in, without administrator rights.";
    }
    return result;
}
