#pragma once
// The user's choices: settings.txt in the data folder, one "key=value" line per setting.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

// How new versions are handled.
enum class UpdatesMode : uint8_t {
    Auto,   // look and download by themselves; in use after the next start
    Tell,   // look by themselves and offer; nothing downloaded until the user agrees
    Never,  // only the "look now" button looks
};

struct Settings {
    std::string skip_version;         // a valid version text, or empty for none
    std::optional<std::string> path;  // where the file lives; none: saving writes nothing
    uint64_t keep_days = 30;          // 7, 14 or 30
    bool keep_running = true;
    bool told_tray = false;
    bool nerd_at_start = false;
    bool promo_dismissed = false;
    UpdatesMode updates = UpdatesMode::Tell;
    bool unread = false;  // the file exists but could not be read: it is never written
    bool operator==(const Settings&) const = default;
};

// Applies the file's lines to settings in file order: unknown keys, lines without "=" and
// values that are not accepted leave a setting as it was. Never fails.
void apply_settings_text(std::string_view bytes, Settings& settings);

// The file's text: a header and seven lines in a fixed order, each ending with LF.
std::string settings_text(const Settings& settings);

// The settings of data_folder's settings.txt, with path set; a missing or unreadable file gives
// the defaults (unread set for one that exists).
Settings load_settings(const std::string& data_folder);

// Writes the whole file through a sibling and a rename, so a write that breaks off leaves the
// old file whole. No path: success without writing. A file that could not be read is left
// alone: the error says so.
Result<void> save_settings(const Settings& settings);
