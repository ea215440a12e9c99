#pragma once
// Which programs hold a file, or any file of a folder tree, open: the lookup (Restart Manager
// and the per-file query, through a reader that tests replace) and its wording.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/env.h"
#include "sys/locked_lookup.h"

// One process that holds something open.
struct HolderRecord {
    std::string app_name;             // the Restart Manager's name; empty when only the per-file query found it
    std::string service_name;         // the Restart Manager's service short name
    std::vector<std::string> paths;   // what the per-file query found it holding, in order, each once
    uint64_t start_time = 0;          // file time; 0 when only the per-file query found it
    uint32_t pid = 0;
    uint32_t app_type = 0;            // RM_APP_TYPE; 0 when only the per-file query found it
    bool operator==(const HolderRecord&) const = default;
};

struct LockedResult {
    std::string path;  // normalised
    std::vector<HolderRecord> holders;
    uint64_t files_checked = 0;  // files handed to the lookups (the folder itself not counted)
    bool is_folder = false;
    bool missing = false;    // the path's attributes could not be read
    bool truncated = false;  // the tree held more files than the limit
    bool stopped = false;    // the progress callback asked to stop
    bool operator==(const LockedResult&) const = default;
};

// The limits of one lookup.
constexpr size_t locked_file_limit = 3000;
constexpr uint32_t locked_depth_limit = 12;
constexpr size_t locked_batch_size = 250;

// Called before each batch with (files handed over so far, files collected); false stops.
using LockedProgress = std::function<bool(uint64_t done, uint64_t total)>;
bool always_continue(uint64_t done, uint64_t total);

// Where the lookup reads; the system's readers by default.
struct LockedReader {
    std::function<std::optional<bool>(const std::string&)> path_is_folder;
    std::function<void(const std::string&, const std::function<bool(const WalkEntry&)>&)> list_folder;
    std::function<std::optional<std::vector<RmHolder>>(std::span<const std::string>)> restart_manager;
    std::function<std::optional<std::vector<uint32_t>>(const std::string&)> pids_using_file;
    std::function<void(bool on)> cache_open_files;  // brackets the lookup; may be empty
    char separator = native_separator;
};
LockedReader system_locked_reader();

// A typed, pasted, dropped or picked path as it is looked up and shown: blanks and double quotes
// trimmed, a file:/// URL decoded, trailing separators removed (never below 3 bytes). Empty
// when no path was given.
std::string normalize_locked_path(std::string_view text);

// Blocks until the answer is complete. `own_pid` is never among the holders.
LockedResult find_locked_files(std::string_view path, uint32_t own_pid, const LockedProgress& progress,
                               const LockedReader& reader = system_locked_reader());

// ---- Wording ----

// The answer's one sentence; `system` says whose messages a file in use brings.
std::string locked_summary_text(const LockedResult& result, OwnSystem system = own_system());
// The name of a holder whose name the system did not give.
std::string_view unnamed_holder_text(OwnSystem system = own_system());
// What one holder holds of the folder.
std::string held_paths_text(const std::vector<std::string>& paths, std::string_view folder);
// The part of path below folder (separators after the folder dropped), or path unchanged.
std::string relative_to_folder(std::string_view folder, std::string_view path);
// The kind of holder, from its RM_APP_TYPE; empty for an unknown kind.
std::string_view holder_kind_text(uint32_t app_type);
