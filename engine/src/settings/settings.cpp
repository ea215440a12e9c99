/*
 * Reads, writes and merges settings.txt, a file of "key=value" lines in the data folder.
 * load_settings reads it once and keeps its bytes in on_disk; apply_settings_text turns text into
 * fields, and settings_text rewrites a base text, changing only the lines of settings that differ
 * from it. A save goes through save_merged, and when the file no longer matches on_disk,
 * merged_settings joins the two sides, ours winning only in fields this copy changed.
 * reread_settings takes in outside edits the same way, and the retry functions save again after a
 * failure, the paced one waiting longer after each failed write.
 */
#include "settings/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "base/text.h"
#include "base/unicode.h"
#include "settings/merged_save.h"
#include "settings/versions.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

// settings_text adds this line only when the base has no such line, with or without a trailing CR.
constexpr std::string_view header = "# Varnoke's settings. Written by Varnoke; safe to delete.";
// The program writes a few hundred bytes.
constexpr uint64_t largest_settings_file = 1 << 20;

// A line without '=', an unknown key or an unaccepted value leaves the settings as they are. A key
// given twice takes the value of its later line. A flag is on only for "1": "yes" turns it off.
void apply_line(std::string_view line, Settings& s) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view key = trim_white_space(line.substr(0, eq));
    const std::string_view value = trim_white_space(line.substr(eq + 1));
    if (key == "keep_running") s.keep_running = value == "1";
    else if (key == "told_tray") s.told_tray = value == "1";
    else if (key == "nerd_at_start") s.nerd_at_start = value == "1";
    else if (key == "promo_dismissed") s.promo_dismissed = value == "1";
    else if (key == "keep_days") {
        const auto days = parse_whole_number<uint64_t>(value);
        // Only 7, 14 and 30 are taken; "15" keeps the previous value.
        if (days && (*days == 7 || *days == 14 || *days == 30)) s.keep_days = *days;
    } else if (key == "updates") {
        if (value == "auto") s.updates = UpdatesMode::Auto;
        else if (value == "tell") s.updates = UpdatesMode::Tell;
        else if (value == "never") s.updates = UpdatesMode::Never;
    } else if (key == "skip_version") {
        s.skip_version = parse_version_text(value);
    }
}

std::string_view mode_word(UpdatesMode mode) {
    switch (mode) {
        case UpdatesMode::Auto: return "auto";
        case UpdatesMode::Tell: return "tell";
        case UpdatesMode::Never: return "never";
    }
    // Reached only for a value outside the enum's three, which is then written as "tell".
    return "tell";
}

}  // namespace

// Invalid UTF-8 is replaced before splitting on LF. A CR is dropped only from a line that an LF
// ends, so the file's last line keeps its CR.
void apply_settings_text(std::string_view bytes, Settings& settings) {
    const std::string text = valid_utf8(bytes);
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        apply_line(line, settings);
    }
}

namespace {

// The settings' keys in the order a file written whole has them, each with its value's text and
// whether two settings differ in it.
struct SettingKey {
    std::string_view key;
    std::string (*value)(const Settings&);
    bool (*differs)(const Settings&, const Settings&);
};
// Compares one member through its pointer, so one template serves every row of the table.
template <auto field>
bool setting_differs(const Settings& a, const Settings& b) {
    return a.*field != b.*field;
}
std::string flag_text(bool on) { return on ? "1" : "0"; }
// The order here is the order in which missing keys are appended. A new setting needs a row here,
// a branch in apply_line and a keep_ours in merged_settings.
constexpr SettingKey setting_keys[] = {
    {"keep_running", [](const Settings& s) { return flag_text(s.keep_running); }, setting_differs<&Settings::keep_running>},
    {"told_tray", [](const Settings& s) { return flag_text(s.told_tray); }, setting_differs<&Settings::told_tray>},
    {"nerd_at_start", [](const Settings& s) { return flag_text(s.nerd_at_start); },
     setting_differs<&Settings::nerd_at_start>},
    {"keep_days", [](const Settings& s) { return fmt::format("{}", s.keep_days); }, setting_differs<&Settings::keep_days>},
    {"promo_dismissed", [](const Settings& s) { return flag_text(s.promo_dismissed); },
     setting_differs<&Settings::promo_dismissed>},
    {"updates", [](const Settings& s) { return std::string(mode_word(s.updates)); }, setting_differs<&Settings::updates>},
    {"skip_version", [](const Settings& s) { return s.skip_version; }, setting_differs<&Settings::skip_version>},
};

// The key of a "key=value" line as apply_line reads it; empty for any other line.
std::string setting_line_key(std::string_view line) {
    // The same cleaning and trimming as apply_line, so both agree on which line holds which key.
    const std::string text = valid_utf8(line);
    const size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : std::string(trim_white_space(std::string_view(text).substr(0, eq)));
}

}  // namespace

// The split yields no empty last line for a trailing LF: "a\nb\n" gives "a" and "b", while
// "a\n\nb" keeps the empty middle line.
std::string settings_text(const Settings& s, std::string_view base) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < base.size();) {
        const size_t lf = std::min(base.find('\n', start), base.size());
        lines.push_back(base.substr(start, lf - start));
        start = lf + 1;
    }
    // A setting counts as changed only where s differs from what the base itself says.
    Settings given;
    apply_settings_text(base, given);
    std::string text;
    if (std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
            return line == header || line == std::string(header) + "\r";
        }) == lines.end())
        text = fmt::format("{}\n", header);
    // Every line stays as read but a setting's last line when the setting changed; a setting
    // without a line gets one at the end.
    std::vector<std::optional<size_t>> own_line_at(lines.size());
    std::vector<bool> has_line(std::size(setting_keys), false);
    // Walking backward marks the last line of each key, the one apply_line obeys. With
    // "updates=auto\nupdates=never\n" and s.updates Tell, the second line becomes "updates=tell"
    // and the first stays as read.
    for (size_t i = lines.size(); i-- > 0;) {
        const std::string key = setting_line_key(lines[i]);
        for (size_t k = 0; k < std::size(setting_keys); ++k) {
            if (key != setting_keys[k].key || has_line[k]) continue;
            has_line[k] = true;
            if (setting_keys[k].differs(s, given)) own_line_at[i] = k;
        }
    }
    // Written lines end in LF alone, even in a base that uses CRLF.
    const auto own_line = [&](size_t k) { text += fmt::format("{}={}\n", setting_keys[k].key, setting_keys[k].value(s)); };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (own_line_at[i]) {
            own_line(*own_line_at[i]);
        } else {
            text += lines[i];
            text += '\n';
        }
    }
    // Each key without a line is appended with its present value, even when that is the default.
    for (size_t k = 0; k < std::size(setting_keys); ++k)
        if (!has_line[k]) own_line(k);
    return text;
}

// A missing file gives defaults and an empty on_disk. A failed read sets unread and read_error,
// and write_settings then refuses to save over the file.
Settings load_settings(const std::string& data_folder) {
    Settings settings;
    settings.path = join_path(data_folder, "settings.txt");
    const Result<std::optional<std::string>> bytes = read_file_if_present(*settings.path, largest_settings_file);
    settings.unread = !bytes;
    if (!bytes) settings.read_error = bytes.error().message;
    if (bytes && *bytes) {
        apply_settings_text(**bytes, settings);
        settings.on_disk = **bytes;
    }
    return settings;
}

// A three-way merge that starts from theirs and takes a field from ours only when ours differs
// from base. With keep_days at 7 in base and 30 in theirs, ours at 14 gives 14, and ours at 7
// gives 30. The fields that track reads and saves always come from ours.
Settings merged_settings(const Settings& ours, const Settings& base, const Settings& theirs) {
    Settings merged = theirs;
    const auto keep_ours = [&]<class T>(T Settings::*field) {
        if (ours.*field != base.*field) merged.*field = ours.*field;
    };
    keep_ours(&Settings::skip_version);
    keep_ours(&Settings::keep_days);
    keep_ours(&Settings::keep_running);
    keep_ours(&Settings::told_tray);
    keep_ours(&Settings::nerd_at_start);
    keep_ours(&Settings::promo_dismissed);
    keep_ours(&Settings::updates);
    merged.path = ours.path;
    merged.unread = ours.unread;
    merged.read_error = ours.read_error;
    merged.unsaved = ours.unsaved;
    merged.save_error = ours.save_error;
    return merged;
}

namespace {

// write_failed is set when the file's rewrite itself failed (a full disk), not a step before it.
Result<void> write_settings(Settings& settings, int lock_attempts, bool& write_failed) {
    // Settings without a path have no file, so there is nothing to save.
    if (!settings.path) return {};
    const std::string& path = *settings.path;
    const auto left_alone = [&](std::string_view why) {
        return Error{fmt::format("Could not save {}: {}, so it is left as it is.", path, why), 0};
    };
    // A file that could not be read is never overwritten, since what it holds is unknown.
    if (settings.unread) return left_alone("it could not be read");
    const std::string folder = parent_folder(path);
    if (!folder.empty()) {
        Result<void> made = create_folders(folder);
        if (!made) return made;
    }
    // Another copy on the same data folder saves under the same lock; an editor takes none, so the
    // file is read until two reads agree and merged again when it changed before the rename.
    Settings merged;
    // The merge may run up to merge_tries times, so merged starts again from settings on each
    // call. The second callback takes, at the first read, a non-empty file that still reads
    // exactly as on_disk.
    const MergedSave save = save_merged(path, largest_settings_file, lock_attempts, [&](const FileLook& now) {
        merged = settings;
        if (now.text && *now.text != settings.on_disk) {
            Settings base, theirs;
            apply_settings_text(settings.on_disk, base);
            apply_settings_text(*now.text, theirs);
            merged = merged_settings(settings, base, theirs);
        }
        // The file's own lines stay as they are (unknown keys, comments, values of another version).
        merged.on_disk = settings_text(merged, now.text ? std::string_view(*now.text) : std::string_view());
        // A file that already says it all (another copy saved the same) is not written again.
        return now.text && *now.text == merged.on_disk ? std::nullopt : std::optional<std::string>(merged.on_disk);
    }, [&](const FileLook& now) { return now.text && !now.text->empty() && *now.text == settings.on_disk; });
    // Only a failed rewrite sets write_failed; a refused lock, an unreadable file or a file that
    // kept changing does not.
    switch (save.step) {
        case MergedSave::Saved: break;
        case MergedSave::LockRefused:
            return left_alone(lock_refusal_reason(sibling_with_extension(path, ".lock"), save.error));
        case MergedSave::Unread: return left_alone("it could not be read");
        case MergedSave::KeptChanging: return left_alone("another program kept changing it");
        case MergedSave::WriteFailed: write_failed = true; return save.error;
    }
    // merged.on_disk is now the text on disk, whether it was just written or was already there.
    settings = std::move(merged);
    return {};
}

// unsaved and save_error record the outcome for the retry functions.
Result<void> save_settings_noting(Settings& settings, int lock_attempts, bool& write_failed) {
    Result<void> saved = write_settings(settings, lock_attempts, write_failed);
    settings.unsaved = !saved;
    settings.save_error = saved ? std::string() : saved.error().message;
    return saved;
}

// retry_settings_save, noting whether a rewrite was tried and failed.
void retry_settings_save_noting(Settings& settings, int lock_attempts, bool& write_failed) {
    // Nothing to do once saved, or without a path.
    if (!settings.unsaved || !settings.path) return;
    // An unread file is read again; if that fails too, this try ends here. Against a default base,
    // every field of ours that differs from its default wins over the file's.
    if (settings.unread) {
        const Result<std::optional<std::string>> bytes = read_file_if_present(*settings.path, largest_settings_file);
        if (!bytes) return;
        Settings theirs;
        if (*bytes) apply_settings_text(**bytes, theirs);
        Settings merged = merged_settings(settings, Settings{}, theirs);
        merged.unread = false;
        merged.read_error.clear();
        merged.on_disk = *bytes ? **bytes : std::string();
        settings = std::move(merged);
    }
    (void)save_settings_noting(settings, lock_attempts, write_failed);
}

}  // namespace

Result<void> save_settings(Settings& settings, int lock_attempts) {
    bool write_failed = false;
    return save_settings_noting(settings, lock_attempts, write_failed);
}

void retry_settings_save(Settings& settings, int lock_attempts) {
    bool write_failed = false;
    retry_settings_save_noting(settings, lock_attempts, write_failed);
}

// Calls lock_attempts 1, so a retry never waits on another copy's lock.
void retry_settings_save_paced(Settings& settings, SaveRetryPace& pace, double now) {
    // A successful save clears the pace, so the next failure starts over at a short pause.
    if (!settings.unsaved) pace = {};
    if (!settings.unsaved || now < pace.next_try) return;
    bool write_failed = false;
    retry_settings_save_noting(settings, 1, write_failed);
    // Failures before the write (lock, read, changing file) reset the pace, so the next call tries
    // again at once.
    if (!write_failed) {
        pace = {};
        return;
    }
    // The pause doubles after each failed write and is clamped to 1..64 s: 0 becomes 1, then 2, 4,
    // and so on up to 64.
    pace.pause = std::clamp(pace.pause * 2, 1.0, 64.0);
    pace.next_try = now + pace.pause;
}

// Returns true only when a setting's value changed; a new on_disk alone does not count. seen holds
// the stamp last looked at, so an unchanged file is not read again.
bool reread_settings(Settings& settings, std::optional<FileStamp>& seen) {
    if (!settings.path || settings.unread) return false;
    const Result<FileStamp> stamp = file_stamp(*settings.path);
    if (!stamp) return false;
    // File systems keep times in steps of up to 2 s (FAT): a write within one keeps the stamp.
    const bool recent = file_time_now() < stamp->modified + 2 * 10'000'000ULL;
    if (seen == *stamp && !recent) return false;
    seen = *stamp;
    const Result<std::optional<std::string>> bytes = read_file_if_present(*settings.path, largest_settings_file);
    // A single quick read first; only a text that differs from on_disk is worth the slower steady
    // read.
    if (!bytes || !*bytes || **bytes == settings.on_disk) return false;
    // Another writer is at it, or was: its text is taken only once two reads agree, so that a file
    // read while an editor writes it puts no setting back to its default.
    const Result<FileLook> look = read_steadily(*settings.path, largest_settings_file);
    if (!look || !look->text || *look->text == settings.on_disk) return false;
    if (look->stamp) seen = *look->stamp;
    Settings base, theirs;
    apply_settings_text(settings.on_disk, base);
    apply_settings_text(*look->text, theirs);
    Settings merged = merged_settings(settings, base, theirs);
    merged.on_disk = *look->text;
    // before takes the new on_disk so that the comparison sees only the fields.
    Settings before = settings;
    before.on_disk = merged.on_disk;
    settings = std::move(merged);
    return !(before == settings);
}

bool looks_for_updates_at_start(const Settings& settings) {
    // Unread settings skip the start-up check, since the user's choice of updates is not known.
    return settings.updates != UpdatesMode::Never && !settings.unread;
}
