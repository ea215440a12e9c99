#pragma once
// A traced app's file activity: kernel paths as drive-letter paths, merged over its processes
// and letter case, busiest first.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "activity/trace_counts.h"
#include "sys/drive_map.h"

struct FileActivity {
    std::string path;  // drive-letter form; empty for files whose name was never seen
    uint64_t read = 0;
    uint64_t written = 0;
    bool operator==(const FileActivity&) const = default;
};

struct FilePathParts {
    std::string name;
    std::string folder;
    bool operator==(const FilePathParts&) const = default;
};

// \Device\HarddiskVolume3\a.txt as C:\a.txt; \??\C:\x as C:\x; anything else unchanged.
std::string device_path_to_dos(std::string_view path, const std::vector<DriveDevice>& device_map);

std::vector<FileActivity> group_file_activity(const TraceFiles& files, std::span<const uint32_t> pids,
                                              const std::vector<DriveDevice>& device_map);

// The text after the last backslash and the text before it; the whole path as the name when
// nothing follows a backslash.
FilePathParts split_file_path(std::string_view path);

// Largest amount first, equal amounts by name in byte order.
void sort_by_amount_then_name(std::vector<std::pair<std::string, uint64_t>>& items);

// "{} bytes" below 1 KB, "{} KB" (whole) below 1 MB, then format_bytes.
std::string size_text(uint64_t bytes);
