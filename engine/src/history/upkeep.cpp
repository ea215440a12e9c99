#include "history/upkeep.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/sizes.h"
#include "sys/env.h"
#include "sys/folders.h"

std::optional<HistoryListing> list_history_folder(const std::string& folder) {
    Result<std::vector<FolderEntry>> entries = list_folder(folder);
    if (!entries) return std::nullopt;
    return HistoryListing{folder, std::move(*entries), 0};
}

std::optional<HistoryListing> list_history_folder_names(const std::string& folder) {
    Result<std::vector<FolderEntry>> entries = list_folder_names(folder);
    if (!entries) return std::nullopt;
    return HistoryListing{folder, std::move(*entries), 0};
}

std::optional<HistoryFile> next_history_file(HistoryListing& listing) {
    while (listing.next < listing.entries.size()) {
        const FolderEntry& entry = listing.entries[listing.next++];
        if (!entry.valid_name || entry.is_folder) continue;
        const std::optional<HistoryFileName> name = parse_history_file_name(entry.name);
        if (!name) continue;
        return HistoryFile{join_path(listing.folder, entry.name), name->number, name->kind, entry.size, entry.name};
    }
    return std::nullopt;
}

std::optional<HistoryFile> next_history_file_taken(HistoryListing& listing, uint64_t now,
                                                   std::vector<std::string>* left_out) {
    while (std::optional<HistoryFile> file = next_history_file(listing)) {
        std::optional<std::string> why = history_file_left_out(*file, now);
        if (!why) return file;
        if (left_out) left_out->push_back(std::move(*why));
    }
    return std::nullopt;
}

std::optional<NumberedPath> next_history_file_of_kind(HistoryListing& listing, HistoryKind kind, uint64_t now) {
    while (std::optional<HistoryFile> file = next_history_file_taken(listing, now)) {
        if (file->kind == kind) return NumberedPath{file->number, std::move(file->path)};
    }
    return std::nullopt;
}

void sort_history_files(std::vector<HistoryFile>& files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const HistoryFile& a, const HistoryFile& b) { return a.number < b.number; });
}

uint32_t clamp_keep_days(uint64_t keep_days) { return static_cast<uint32_t>(std::clamp<uint64_t>(keep_days, 1, 30)); }

uint64_t history_age_limit(HistoryKind kind, uint32_t keep_days) {
    switch (kind) {
        case HistoryKind::Fine: return 4'200;
        case HistoryKind::Minute: return 93'600;
        case HistoryKind::Five: return uint64_t{clamp_keep_days(keep_days)} * 86'400;
    }
    return 4'200;
}

std::optional<std::string> history_file_left_out(const HistoryFile& file, uint64_t now) {
    const std::string& name = file.name;
    if (file.size > largest_history_file)
        return fmt::format("Varnoke leaves out the history file {}: it holds {}, more than any history file Varnoke "
                           "writes.",
                           name, format_bytes(file.size));
    if (file.number > now && file.number - now > history_file_span(file.kind))
        return fmt::format("Varnoke leaves out the history file {}: it is dated in the future.", name);
    return std::nullopt;
}

PruneResult prune_history_folder(const std::string& folder, uint32_t keep_days, uint64_t now,
                                 std::optional<uint64_t> recorded) {
    const uint64_t aged_at = recorded.value_or(now);
    PruneResult result;
    std::optional<HistoryListing> listing = list_history_folder(folder);
    if (!listing) return result;
    std::vector<HistoryFile> files;
    while (std::optional<HistoryFile> file = next_history_file_taken(*listing, now, &result.left_out)) {
        // A failed deletion is tried again at the next prune; the file stops counting now.
        if (file->number < aged_at && aged_at - file->number > history_age_limit(file->kind, keep_days)) {
            (void)delete_file(file->path);
            continue;
        }
        files.push_back(std::move(*file));
    }
    uint64_t total = 0;
    for (const HistoryFile& file : files) total = saturating_add(total, file.size);

    if (total > history_size_cap) {
        sort_history_files(files);
        std::array<std::optional<uint64_t>, history_kind_count> newest{};
        for (const HistoryFile& file : files) {
            auto& n = newest[static_cast<size_t>(file.kind)];
            if (!n || file.number > *n) n = file.number;
        }
        for (const HistoryFile& file : files) {
            if (file.number == newest[static_cast<size_t>(file.kind)]) continue;
            if (delete_file(file.path)) total = total > file.size ? total - file.size : 0;
            if (total < history_size_target) break;
        }
    }
    result.size = total;
    return result;
}

uint64_t history_folder_size(const std::string& folder) {
    std::optional<HistoryListing> listing = list_history_folder(folder);
    uint64_t total = 0;
    if (listing)
        while (std::optional<HistoryFile> file = next_history_file(*listing)) total = saturating_add(total, file->size);
    return total;
}
