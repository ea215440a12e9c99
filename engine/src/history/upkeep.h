#pragma once
// The history folder's upkeep: listing its history files, and pruning those that aged out or
// that push the folder over its size cap.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/files.h"
#include "sys/folder_list.h"

// One folder entry whose name is a history file name.
struct HistoryFile {
    std::string path;
    uint64_t number = 0;
    HistoryKind kind = HistoryKind::Fine;
    uint64_t size = 0;  // as the listing reports it
    std::string name;   // the file's own name
};

// A folder's entries with a read position.
struct HistoryListing {
    std::string folder;
    std::vector<FolderEntry> entries;
    size_t next = 0;
};

// The listing of folder, with sizes; none when it cannot be listed.
std::optional<HistoryListing> list_history_folder(const std::string& folder);
// The same with every size left 0, for a reader that bounds each file's size as it reads it:
// cheaper where sizes cost a call per entry.
std::optional<HistoryListing> list_history_folder_names(const std::string& folder);

// Advances to the next entry that is a history file (valid Unicode name, not a folder).
std::optional<HistoryFile> next_history_file(HistoryListing& listing);

// Advances to the next history file that loading and pruning take: every one but those left out
// (history_file_left_out, against now in Unix seconds), whose sentences go to left_out when it
// is given. Whatever reads or counts the folder's history goes by this one choice.
std::optional<HistoryFile> next_history_file_taken(HistoryListing& listing, uint64_t now,
                                                   std::vector<std::string>* left_out = nullptr);

struct NumberedPath {
    uint64_t number = 0;
    std::string path;
};
// The same, keeping only files of one kind.
std::optional<NumberedPath> next_history_file_of_kind(HistoryListing& listing, HistoryKind kind, uint64_t now);

// Stable sort by number, smallest first.
void sort_history_files(std::vector<HistoryFile>& files);

constexpr uint64_t history_size_cap = 33'554'432;
constexpr uint64_t history_size_target = 30'198'988;

// Seconds after its number at which a file of this kind is too old.
uint64_t history_age_limit(HistoryKind kind, uint32_t keep_days);

// keep_days as the recorder keeps it: 0 read as 1, above 30 as 30.
uint32_t clamp_keep_days(uint64_t keep_days);

// A history file larger than this is none that Varnoke wrote (a busy day's five-minute file holds
// a few MB): it is left out of loading and pruning.
constexpr uint64_t largest_history_file = 8 << 20;

// Why the file is left out of loading and pruning, as a sentence: larger than
// largest_history_file, or numbered more than its span after now (Unix seconds); none when it
// is not.
std::optional<std::string> history_file_left_out(const HistoryFile& file, uint64_t now);

struct PruneResult {
    uint64_t size = 0;                  // of the files kept and counted
    std::vector<std::string> left_out;  // a sentence for each file left out
};

// Deletes the files of folder that aged out by recorded (the time the history has reached, in
// Unix seconds; now unless the clock jumped), then the oldest ones while the folder is above its
// cap; gives the size left (0 when the folder cannot be listed). Files left out
// (history_file_left_out, against now in Unix seconds) are neither counted nor deleted.
PruneResult prune_history_folder(const std::string& folder, uint32_t keep_days, uint64_t now,
                                 std::optional<uint64_t> recorded = std::nullopt);

// The total size of the folder's history files as they are now; 0 when it cannot be listed.
uint64_t history_folder_size(const std::string& folder);
