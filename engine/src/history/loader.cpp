#include "history/loader.h"

#include <algorithm>
#include <unordered_map>

#include "history/upkeep.h"
#include "sys/files.h"

namespace {

// The apps met so far, found by key.
class AppTable {
public:
    explicit AppTable(std::vector<HistoryApp>& apps) : apps_(apps) {}

    uint32_t define(const HistoryDefinition& definition) {
        auto found = index_.find(definition.key);
        if (found == index_.end()) {
            found = index_.emplace(std::string(definition.key), static_cast<uint32_t>(apps_.size())).first;
            apps_.push_back(HistoryApp{std::string(definition.key), {}, {}});
        }
        HistoryApp& app = apps_[found->second];
        app.name = definition.name;
        if (!definition.path) app.path.reset();
        else if (!app.path) app.path.emplace(*definition.path);
        else *app.path = *definition.path;
        return found->second;
    }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::vector<HistoryApp>& apps_;
    std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> index_;
};

// The file's ids to app indexes.
class IdTable {
public:
    void set(uint32_t id, uint32_t index) {
        if (id < 65'536) {
            if (small_.size() <= id) small_.resize(id + 1, 0);
            small_[id] = index;
        } else {
            big_[id] = index;
        }
    }
    // Every id the reader hands out has been defined.
    uint32_t at(uint32_t id) const { return id < small_.size() ? small_[id] : big_.at(id); }

private:
    std::vector<uint32_t> small_;
    std::unordered_map<uint32_t, uint32_t> big_;
};

void read_file_into(std::string_view bytes, AppTable& apps, std::vector<HistoryPoint>& points) {
    HistoryFileReader reader(bytes);
    IdTable ids;
    bool first = true;
    for (;;) {
        const HistoryFileReader::Item item = reader.next();
        if (item == HistoryFileReader::Item::End) return;
        if (item == HistoryFileReader::Item::Definition) {
            ids.set(reader.definition().id, apps.define(reader.definition()));
            continue;
        }
        const HistoryRecord& record = reader.sample();
        HistoryPoint& point = points.emplace_back();
        point.time = record.time;
        point.seconds = record.seconds;
        point.cpu = record.cpu;
        point.memory_used = record.memory_used;
        point.memory_total = record.memory_total;
        point.disk = record.disk;
        point.gpu = record.gpu;
        point.net = record.net;
        point.net_down = record.net_down;
        point.net_up = record.net_up;
        point.started.reserve(record.started.size());
        for (const uint32_t id : record.started) point.started.push_back(ids.at(id));
        point.ended.reserve(record.ended.size());
        for (const uint32_t id : record.ended) point.ended.push_back(ids.at(id));
        point.apps.reserve(record.entries.size());
        for (const HistoryEntry& entry : record.entries)
            point.apps.push_back(AppPoint{ids.at(entry.id), entry.cpu, entry.memory, entry.disk, entry.gpu, entry.net});
        point.first_in_file = first;
        first = false;
    }
}

}  // namespace

uint64_t history_range_span(HistoryRange range, uint64_t keep_days) {
    switch (range) {
        case HistoryRange::Hour: return 3'600;
        case HistoryRange::Day: return 86'400;
        case HistoryRange::Week: return 604'800;
        case HistoryRange::KeptDays: return uint64_t{clamp_keep_days(keep_days)} * 86'400;
    }
    return 3'600;
}

HistoryKind history_range_kind(HistoryRange range) {
    switch (range) {
        case HistoryRange::Hour: return HistoryKind::Fine;
        case HistoryRange::Day: return HistoryKind::Minute;
        case HistoryRange::Week:
        case HistoryRange::KeptDays: return HistoryKind::Five;
    }
    return HistoryKind::Fine;
}

LoadedHistory load_history(const std::string& folder, HistoryKind kind, uint64_t from, uint64_t to) {
    LoadedHistory loaded;
    std::optional<HistoryListing> listing = list_history_folder(folder);
    if (!listing) return loaded;
    std::vector<NumberedPath> files;
    while (std::optional<NumberedPath> file = next_history_file_of_kind(*listing, kind)) files.push_back(std::move(*file));
    std::stable_sort(files.begin(), files.end(),
                     [](const NumberedPath& a, const NumberedPath& b) { return a.number < b.number; });

    std::vector<std::string> contents;
    size_t samples = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // A file's later periods reach up to the next file's number.
        if (files[i].number > to || (i + 1 < files.size() && files[i + 1].number < from)) continue;
        Result<std::string> bytes = read_file_shared(files[i].path);
        if (!bytes) continue;  // deleted or locked meanwhile
        samples += count_history_samples(*bytes);
        contents.push_back(std::move(*bytes));
    }
    // One allocation for the points: growing a large list page by page costs more than reading.
    loaded.points.reserve(samples);
    AppTable apps(loaded.apps);
    for (const std::string& bytes : contents) read_file_into(bytes, apps, loaded.points);
    const auto earlier = [](const HistoryPoint& a, const HistoryPoint& b) { return a.time < b.time; };
    if (!std::is_sorted(loaded.points.begin(), loaded.points.end(), earlier))
        std::stable_sort(loaded.points.begin(), loaded.points.end(), earlier);
    return loaded;
}

std::optional<uint64_t> earliest_history(const std::string& folder) {
    const std::optional<HistoryListing> listing = list_history_folder(folder);
    if (!listing) return std::nullopt;
    std::optional<uint64_t> earliest;
    for (const FolderEntry& entry : listing->entries) {
        const std::optional<uint64_t> number = history_file_number(entry);
        if (number && (!earliest || *number < *earliest)) earliest = number;
    }
    return earliest;
}

std::string history_load_locked_part(HistoryRecorder& recorder) {
    flush_history(recorder);
    return recorder.folder;
}

HistoryLoadResult history_load_unlocked_part(const std::string& folder, HistoryRange range, uint64_t span,
                                             uint64_t now) {
    HistoryLoadResult result;
    result.from = now > span ? now - span : 0;
    result.to = now;
    result.range = range;
    result.history = std::make_shared<const LoadedHistory>(load_history(folder, history_range_kind(range), result.from, now));
    result.earliest = earliest_history(folder);
    return result;
}
