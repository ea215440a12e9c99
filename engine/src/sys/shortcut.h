#pragma once
// Start menu shortcuts: where the user's Start menu keeps its programs, and a shortcut that
// carries the program's application user model id, so that Windows groups its windows and
// notifications under the shortcut.

#include <optional>
#include <string>

#include "base/result.h"

// The user's Start menu Programs folder; none when Windows does not say (always on Linux).
std::optional<std::string> start_menu_programs_folder();

struct StartMenuShortcut {
    std::string target;
    std::string app_id;  // empty when the shortcut carries none
    bool operator==(const StartMenuShortcut&) const = default;
};

// Writes the shortcut whole: saved under a sibling name, then renamed over path. A path that is
// a link or junction, or lies in a linked folder, is refused. Linux has no shortcuts: it fails.
Result<void> write_start_menu_shortcut(const std::string& path, const std::string& target, const std::string& app_id);

// What a shortcut points at; none when it cannot be read.
std::optional<StartMenuShortcut> read_start_menu_shortcut(const std::string& path);
