/*
 * Turns traced per-process file reads and writes into rows for display. device_path_to_dos
 * rewrites device paths to drive letters. group_file_activity merges the paths of several pids
 * case-insensitively and sorts them by bytes moved. The remaining helpers split a path, order
 * named amounts and word a size.
 */
#include "activity/file_activity.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "base/sizes.h"
#include "base/unicode.h"

std::string device_path_to_dos(std::string_view path, const std::vector<DriveDevice>& device_map) {
    for (const DriveDevice& entry : device_map) {
        // The first device that prefixes the path wins, but only at a component boundary. For
        // example, \Device\HarddiskVolume1 does not claim \Device\HarddiskVolume10\x, whose rest
        // starts with 0.
        if (entry.device.empty() || !ascii_istarts_with(path, entry.device)) continue;
        const std::string_view rest = path.substr(entry.device.size());
        if (rest.empty() || rest.front() == '\\') return entry.drive + std::string(rest);
    }
    if (path.starts_with("\\??\\")) return std::string(path.substr(4));
    return std::string(path);
}

std::vector<FileActivity> group_file_activity(const TraceFiles& files, std::span<const uint32_t> pids,
                                              const std::vector<DriveDevice>& device_map) {
    std::vector<FileActivity> rows;
    std::vector<std::string> keys;
    std::unordered_map<std::string, size_t> index;
    for (const uint32_t pid : pids) {
        const auto paths = files.find(pid);
        if (paths == files.end()) continue;
        for (const auto& [path, io] : paths->second) {
            std::string shown = device_path_to_dos(*path, device_map);
            // Paths that differ only in case share one row, shown with the spelling met first in
            // pid order.
            std::string key = unicode_lower(shown);
            auto [at, added] = index.try_emplace(key, rows.size());
            if (added) {
                rows.push_back({std::move(shown), 0, 0});
                keys.push_back(std::move(key));
            }
            rows[at->second].read += io.read;
            rows[at->second].written += io.written;
        }
    }
    std::vector<size_t> order;
    // Rows with no bytes read or written are dropped.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].read + rows[i].written > 0) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const uint64_t ta = rows[a].read + rows[a].written;
        const uint64_t tb = rows[b].read + rows[b].written;
        // Ties on total bytes are ordered by the lower-case path, so the result is repeatable.
        return ta != tb ? ta > tb : keys[a] < keys[b];
    });
    std::vector<FileActivity> sorted;
    sorted.reserve(order.size());
    for (const size_t i : order) sorted.push_back(std::move(rows[i]));
    return sorted;
}

FilePathParts split_file_path(std::string_view path) {
    const size_t slash = path.rfind('\\');
    // No backslash, or one at the very end, gives the whole path as the name and an empty folder.
    // Example: C:\a\b.txt gives b.txt and C:\a.
    if (slash == std::string_view::npos || slash + 1 == path.size()) return {std::string(path), {}};
    return {std::string(path.substr(slash + 1)), std::string(path.substr(0, slash))};
}

// An insertion sort: larger amount first, then smaller name. Each item moves back until it is in
// place.
void sort_by_amount_then_name(std::vector<std::pair<std::string, uint64_t>>& items) {
    for (size_t i = 1; i < items.size(); ++i) {
        for (size_t j = i; j > 0; --j) {
            const auto& a = items[j];
            const auto& b = items[j - 1];
            if (a.second > b.second || (a.second == b.second && a.first < b.first)) {
                std::swap(items[j], items[j - 1]);
            } else {
                break;
            }
        }
    }
}

std::string size_text(uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} bytes", bytes);
    // Counts whole kilobytes, rounded down: 1536 gives "1 KB". From 1 MiB on, format_bytes words
    // the size.
    if (bytes < 1024 * 1024) return fmt::format("{} KB", bytes / 1024);
    return format_bytes(bytes);
}
