#include "sys/shortcut.h"

// Linux has no Start menu shortcuts.

std::optional<std::string> start_menu_programs_folder() { return std::nullopt; }

Result<void> write_start_menu_shortcut(const std::string&, const std::string&, const std::string&) {
    return Error{"This PC has no Start menu."};
}

std::optional<StartMenuShortcut> read_start_menu_shortcut(const std::string&) { return std::nullopt; }
