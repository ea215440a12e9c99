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
    // The file's text as this copy last read or wrote it. Another copy on the same data folder
    // may change the file meanwhile; a save keeps what it changed since.
    std::string on_disk;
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

// The settings to write when the file now reads theirs and this copy last read or wrote base:
// theirs, with every setting that ours changed since base put over it.
Settings merged_settings(const Settings& ours, const Settings& base, const Settings& theirs);

// Writes the whole file through a sibling and a rename, so a write that breaks off leaves the
// old file whole, under settings.lock, over the file as it is now: what another copy changed
// since this one last read or wrote it is kept (merged_settings), and settings then holds it.
// No path: success without writing. A file that could not be read, or a lock another copy keeps,
// leaves the file alone: the error says so.
Result<void> save_settings(Settings& settings);
