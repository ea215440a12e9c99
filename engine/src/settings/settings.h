#pragma once
// The user's choices: settings.txt in the data folder, one "key=value" line per setting.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "sys/files.h"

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
    std::string read_error;  // then why, naming the file
    bool unsaved = false;    // the last save failed: a change lives only in memory until one succeeds
    std::string save_error;  // then why, naming the file
    // The file's text as this copy last read or wrote it. Another copy on the same data folder
    // may change the file meanwhile; a save keeps what it changed since.
    std::string on_disk;
    bool operator==(const Settings&) const = default;
};

// Applies the file's lines to settings in file order: unknown keys, lines without "=" and
// values that are not accepted leave a setting as it was. Never fails.
void apply_settings_text(std::string_view bytes, Settings& settings);

// The file's text: base (the file as it is) with the line of each setting that differs from
// what base gives written anew, and a line for each setting base lacks at the end; every other
// line (comments, unknown keys, values this version does not take) as it is. Without a base: a
// header and seven lines in a fixed order. Each line ends with LF.
std::string settings_text(const Settings& settings, std::string_view base = {});

// The settings of data_folder's settings.txt, with path set; a missing or unreadable file gives
// the defaults (unread set for one that exists).
Settings load_settings(const std::string& data_folder);

// The settings to write when the file now reads theirs and this copy last read or wrote base:
// theirs, with every setting that ours changed since base put over it.
Settings merged_settings(const Settings& ours, const Settings& base, const Settings& theirs);

// Writes the whole file through a sibling and a rename, so a write that breaks off leaves the
// old file whole, under settings.lock, over the file as it is now: what another copy changed
// since this one last read or wrote it is kept (merged_settings), and settings then holds it.
// The file is read until two reads agree and merged again when it changed before the rename
// (save_merged), so that an editor writing it meanwhile loses nothing.
// No path: success without writing. A file that could not be read, or a lock another copy keeps
// through lock_attempts tries 50 ms apart, leaves the file alone: the error says so. A failure
// sets unsaved and save_error, a success clears them.
Result<void> save_settings(Settings& settings, int lock_attempts = 20);

// While a save failed: a file that could not be read is read again, and once it can be its
// settings are taken in under this copy's changes (unread cleared); then the save is tried
// again, waiting for another copy's lock through lock_attempts tries. Does nothing while nothing
// waits.
void retry_settings_save(Settings& settings, int lock_attempts = 1);

// When a save that keeps failing to write is tried again, so that a full disk does not cost a
// rewrite each second: a second after the failed write, then each pause twice the last, up to
// about a minute. A try that wrote nothing (another copy's lock, a file still unread) keeps the
// pace of every sample.
struct SaveRetryPace {
    double next_try = 0;  // monotonic seconds
    double pause = 0;
};
// retry_settings_save (with one try at the lock) when pace says a try is due at now (monotonic
// seconds); pace then follows how it went.
void retry_settings_save_paced(Settings& settings, SaveRetryPace& pace, double now);

// Takes in what another copy saved since this copy last read or wrote the file: the file's
// settings, with the ones this copy changed and could not save yet kept over them. seen is the
// file's stamp as last looked at here: the file is read only when that changed, or while the
// file's time is too recent to tell a later write by, and taken in only once two reads agree
// (read_steadily). True when a setting changed. Leaves a
// file that could not be read at start alone (retry_settings_save reads it).
bool reread_settings(Settings& settings, std::optional<FileStamp>& seen);

// Whether Varnoke may look online for new versions by itself from the start: not when the user
// chose not to, nor while the file that may say so cannot be read.
bool looks_for_updates_at_start(const Settings& settings);
