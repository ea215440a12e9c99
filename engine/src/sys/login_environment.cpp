#include "sys/login_environment.h"

#include <string_view>

namespace {

// Our variables that the program keeps. Everything else of ours is root's: its home and
// folders, the libraries it preloads, its own PATH, the sudo session's names, its session bus.
bool desktop_variable(std::string_view name) {
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "LANG" || name == "LANGUAGE" ||
           name == "TZ" || name.starts_with("LC_");
}

}  // namespace

std::vector<std::string> login_environment(const LoginReadings& readings) {
    std::vector<std::string> out;
    const LoginEntry& entry = readings.entry ? *readings.entry : LoginEntry{};
    out.push_back("HOME=" + (entry.home.empty() ? std::string("/") : entry.home));
    if (!entry.name.empty()) {
        out.push_back("USER=" + entry.name);
        out.push_back("LOGNAME=" + entry.name);
    }
    out.push_back("SHELL=" + (entry.shell.empty() ? std::string("/bin/sh") : entry.shell));
    out.push_back(std::string("PATH=") + login_path);
    if (readings.runtime_folder) out.push_back("XDG_RUNTIME_DIR=/run/user/" + std::to_string(readings.uid));
    for (const std::string& variable : readings.ours) {
        const std::string_view name = std::string_view(variable).substr(0, variable.find('='));
        if (name.size() == variable.size()) continue;  // no "="
        // Another user's X authority file cannot be read by this one, and would keep it from its own.
        if (desktop_variable(name) || (name == "XAUTHORITY" && readings.xauthority_users)) out.push_back(variable);
    }
    return out;
}
