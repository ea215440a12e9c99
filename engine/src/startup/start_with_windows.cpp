#include "startup/start_with_windows.h"

#include <fmt/format.h>

#include "settings/switches.h"
#include "startup/startup_items.h"

namespace {

constexpr std::string_view start_value_name = "Varnoke";

}  // namespace

std::string start_with_windows_command(std::string_view program_path) {
    return fmt::format("\"{}\" --startup", program_path);
}

std::string start_with_windows_approved_key(std::string_view run_key) {
    if (run_key == startup_run_keys().run) return std::string(startup_approved_root_path) + "\\Run";
    const size_t slash = run_key.rfind('\\');
    const std::string_view parent = slash == std::string_view::npos ? std::string_view() : run_key.substr(0, slash);
    return std::string(parent) + (parent.empty() ? "" : "\\") + "StartupApproved\\Run";
}

bool start_with_windows_shown_on(bool run_value_present, const std::optional<std::vector<uint8_t>>& approved) {
    return run_value_present && (!approved || approval_bytes_on(*approved));
}

bool start_with_windows_on(std::string_view run_key, const StartupSystem& system) {
    const std::string name(start_value_name);
    return start_with_windows_shown_on(
        autostart_value_present(run_key),
        system.approved_value(RegistryRoot::CurrentUser, start_with_windows_approved_key(run_key), name));
}

StartWithWindows set_start_with_windows(const std::optional<std::string>& program_path, std::string_view run_key,
                                        bool on, const StartupSystem& system) {
    bool failed = !program_path || set_autostart(run_key, on, start_with_windows_command(*program_path));
    if (on && !failed) {
        const std::string approved_key = start_with_windows_approved_key(run_key);
        const std::string name(start_value_name);
        const auto approved = system.approved_value(RegistryRoot::CurrentUser, approved_key, name);
        if (approved && !approval_bytes_on(*approved))
            failed = system.write_approved(RegistryRoot::CurrentUser, approved_key, name, approval_on_value()) != 0;
    }
    StartWithWindows result;
    result.on = start_with_windows_on(run_key, system);
    if (failed) {
        result.note = "Windows would not change that setting. Nothing was changed.";
    } else if (result.on) {
        result.note = "Starts in the notification area at sign-in, without administrator rights.";
    }
    return result;
}
