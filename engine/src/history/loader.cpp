#include "history/loader.h"

#include <algorithm>
#include <unordered_map>

#include "history/record_decoding.h"
#include "history/upkeep.h"
#include "sys/files.h"

namespace {

// The apps met so far, found by key.
class AppTable {
public:
    explicit AppTable(std::vector<HistoryApp>& apps) : apps_(apps) {}

    // record: the whole checked record the definition was decoded from, kept to spot the same
    // record in the next file.
    uint32_t define(const HistoryDefinition& definition, std::string_view record) {
        const uint32_t index = find_or_add(definition);
        HistoryApp& app = apps_[index];
        // Most definitions repeat the last one: comparing is cheaper than assigning.
        if (app.name != definition.name) app.name = definition.name;
        if (!definition.path) app.path.reset();
        else if (!app.path) app.path.emplace(*definition.path);
        else if (*app.path != *definition.path) *app.path = *definition.path;
        if (definition.id < 65'536) {
            if (by_id_.size() <= definition.id) by_id_.resize(definition.id + 1);
            by_id_[definition.id] = {index, true};
        }
        if (defined_by_.size() <= index) defined_by_.resize(index + 1);
        defined_by_[index] = record;
        ++defines_;
        return index;
    }

    // How many definitions have gone through define(): while it stays, so does every answer of
    // repeated().
    uint64_t defines() const { return defines_; }

    // The app when a definition record would change nothing: it is byte for byte, check
    // included, the record that last defined the app last read under its id. Files written one
    // after another mostly repeat each definition so: one comparison then stands for checking the
    // record, decoding it and comparing its texts.
    std::optional<uint32_t> repeated(uint32_t id, std::string_view record) const {
        if (id >= by_id_.size() || !by_id_[id].known) return std::nullopt;
        const uint32_t index = by_id_[id].index;
        if (defined_by_[index] != record) return std::nullopt;
        return index;
    }

private:
    uint32_t find_or_add(const HistoryDefinition& definition) {
        // Files written one after another mostly give an app the same id: compare before hashing.
        const uint32_t id = definition.id;
        if (id < by_id_.size() && by_id_[id].known && apps_[by_id_[id].index].key == definition.key)
            return by_id_[id].index;
        auto found = index_.find(definition.key);
        if (found == index_.end()) {
            found = index_.emplace(std::string(definition.key), static_cast<uint32_t>(apps_.size())).first;
            apps_.push_back(HistoryApp{std::string(definition.key), {}, {}});
        }
        return found->second;
    }

    struct LastDefinition {
        uint32_t index = 0;
        bool known = false;
    };

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::vector<HistoryApp>& apps_;
    std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> index_;
    std::vector<LastDefinition> by_id_;  // the app last defined under each small id
    std::vector<std::string> defined_by_;  // each app's last definition record
    uint64_t defines_ = 0;
};

// The file's ids to app indexes.
class IdTable {
public:
    void set(uint32_t id, uint32_t index) {
        if (id < 65'536) {
            // Ids come one after another: grow in steps, not by one each time.
            if (small_.size() <= id) small_.resize(std::max<size_t>(id + 1, 2 * small_.size()), undefined);
            small_[id] = index;
        } else {
            big_[id] = index;
        }
    }
    // Every id undefined again, for the next file; the room stays.
    void clear() {
        std::fill(small_.begin(), small_.end(), undefined);
        big_.clear();
    }
    // False when the file has not defined id.
    bool find(uint32_t id, uint32_t& index) const {
        if (id < small_.size()) {
            index = small_[id];
            return index != undefined;
        }
        if (id < 65'536) return false;
        const auto found = big_.find(id);
        if (found == big_.end()) return false;
        index = found->second;
        return true;
    }

private:
    static constexpr uint32_t undefined = UINT32_MAX;
    std::vector<uint32_t> small_;
    std::unordered_map<uint32_t, uint32_t> big_;
};

// Where a file's samples go: straight onto the end of the file's lists, the file's ids turned
// into app indexes. Decoding into a record of its own and copying it over costs several times
// more than the decoding.
struct LoadedOut {
    HistoryLists& lists;
    const IdTable& ids;
    size_t first_id = 0;   // where this sample's started ids begin
    size_t first_app = 0;  // where its entries begin
    size_t started_count = 0;
    HistoryPoint decoded;  // built here and copied in whole: cheaper than clearing it in place;
                           // decoding sets every field the point takes from the record

    HistoryPoint& point() { return decoded; }
    bool index(uint32_t id, uint32_t& app) const { return ids.find(id, app); }
    void started(uint32_t app) {
        lists.ids.push_back(app);
        ++started_count;
    }
    void ended(uint32_t app) { lists.ids.push_back(app); }
    AppPoint& entry(uint32_t app) {
        AppPoint& figures = lists.apps.emplace_back();
        figures.app = app;
        return figures;
    }
    AppPoint& entry_at(size_t position) { return lists.apps[first_app + position]; }
    size_t entries() const { return lists.apps.size() - first_app; }
};

// Points the lists of points, all read from one file in reading order, at their places in that
// file's lists, keeping their lengths.
void place_lists(std::span<HistoryPoint> points, const HistoryLists& lists) {
    const std::span<const uint32_t> ids(lists.ids);
    const std::span<const AppPoint> figures(lists.apps);
    size_t id_at = 0, app_at = 0;
    for (HistoryPoint& point : points) {
        point.started = ids.subspan(id_at, point.started.size());
        id_at += point.started.size();
        point.ended = ids.subspan(id_at, point.ended.size());
        id_at += point.ended.size();
        point.apps = figures.subspan(app_at, point.apps.size());
        app_at += point.apps.size();
    }
}

// How much a file held: room for as much is made before the next one is read, since files
// written one after another mostly hold as much as each other.
struct FileSizes {
    size_t points = 0;
    size_t ids = 0;
    size_t entries = 0;
};

// The definition records a file opened with, and the app each id stood for. Files written one
// after another mostly open with the same records, byte for byte: read again right after, with no
// definition taken in between, a run of definitions leaves every app as it was and each id where
// it stood, so one comparison then stands for reading them one by one.
struct OpeningDefinitions {
    std::string records;                             // checks included
    std::vector<std::pair<uint32_t, uint32_t>> ids;  // id, app, in reading order
    uint64_t defines = 0;                            // AppTable::defines() after the run was read
};

// Decodes one file's records onto the end of loaded, each checked as it is reached: its points
// onto the points, their lists into a block of their own. The first record that is cut off, fails
// its check or does not decode ends the file, and what it added goes. in_order turns false when a
// point comes before the one read ahead of it.
FileSizes read_file_into(std::string_view bytes, AppTable& apps, IdTable& ids, OpeningDefinitions& opening,
                         LoadedHistory& loaded, const FileSizes& expected, bool& in_order) {
    const std::optional<uint64_t> number = HistoryFileReader(bytes).number();
    if (!number) return expected;
    HistoryLists& lists = loaded.lists.emplace_back();
    lists.ids.reserve(expected.ids);
    lists.apps.reserve(expected.entries);
    const size_t id_room = lists.ids.capacity();
    const size_t app_room = lists.apps.capacity();
    const size_t first_point = loaded.points.size();
    ids.clear();
    HistoryDefinition definition;
    bool first = true;
    HistoryFrame frame;
    LoadedOut out{lists, ids, 0, 0, 0, {}};
    size_t at = history_header_size;
    // The opening run of definitions: taken whole when it repeats the last one, else read one by
    // one and kept for the next file.
    const bool same_opening = !opening.records.empty() && opening.defines == apps.defines() &&
                              bytes.substr(at).starts_with(opening.records);
    if (same_opening) {
        for (const auto& [id, app] : opening.ids) ids.set(id, app);
        at += opening.records.size();
    }
    bool in_opening = true;
    std::vector<std::pair<uint32_t, uint32_t>> opening_ids;  // read one by one after any taken whole
    const auto end_opening = [&] {
        in_opening = false;
        if (same_opening && opening_ids.empty()) return;
        if (!same_opening) opening.ids.clear();
        opening.ids.insert(opening.ids.end(), opening_ids.begin(), opening_ids.end());
        opening.records.assign(bytes.substr(history_header_size, at - history_header_size));
        opening.defines = apps.defines();
    };
    for (; bytes.size() - at >= 2 && read_history_frame(bytes, at, frame); at += frame.size) {
        if (frame.tag == history_tag_definition) {
            const std::string_view record = bytes.substr(at, frame.size);
            HistoryFieldCursor id_field(frame.payload);
            const uint32_t id = id_field.u32();
            if (const std::optional<uint32_t> app = apps.repeated(id, record); app && id_field.ok()) {
                ids.set(id, *app);
                if (in_opening) opening_ids.emplace_back(id, *app);
                continue;
            }
            if (!history_frame_checks_out(bytes, at, frame) || !decode_history_definition(frame.payload, definition))
                break;
            const uint32_t app = apps.define(definition, record);
            ids.set(definition.id, app);
            if (in_opening) opening_ids.emplace_back(definition.id, app);
            continue;
        }
        if (in_opening) end_opening();
        if (!history_frame_checks_out(bytes, at, frame)) break;
        if (frame.tag == history_tag_sample) {
            out.first_id = lists.ids.size();
            out.first_app = lists.apps.size();
            out.started_count = 0;
            if (!decode_history_sample(frame.payload, *number, out)) {
                lists.ids.resize(out.first_id);
                lists.apps.resize(out.first_app);
                break;
            }
            if (!loaded.points.empty() && out.decoded.time < loaded.points.back().time) in_order = false;
            HistoryPoint& point = loaded.points.emplace_back(out.decoded);
            point.first_in_file = first;
            first = false;
            const std::span<const uint32_t> list_ids(lists.ids);
            point.started = list_ids.subspan(out.first_id, out.started_count);
            point.ended = list_ids.subspan(out.first_id + out.started_count);
            point.apps = std::span<const AppPoint>(lists.apps).subspan(out.first_app);
        }
    }
    if (in_opening) end_opening();
    // The lists outgrew the room made for them and moved: the views made before point at storage
    // since freed. The room only grows, so it tells a move; the address does not, as storage
    // that moved twice may come back to where it started.
    if (lists.ids.capacity() != id_room || lists.apps.capacity() != app_room)
        place_lists(std::span(loaded.points).subspan(first_point), lists);
    return {loaded.points.size() - first_point, lists.ids.size(), lists.apps.size()};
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
    // The read leaves out a file too large to be one of Varnoke's, by its size once open.
    std::optional<HistoryListing> listing = list_history_folder_names(folder);
    if (!listing) return loaded;
    std::vector<NumberedPath> files;
    while (std::optional<NumberedPath> file = next_history_file_of_kind(*listing, kind, to))
        files.push_back(std::move(*file));
    std::stable_sort(files.begin(), files.end(),
                     [](const NumberedPath& a, const NumberedPath& b) { return a.number < b.number; });

    // Each file is read, checked and decoded in turn, while its bytes are still in the processor's
    // caches; the points keep none of them.
    AppTable apps(loaded.apps);
    IdTable ids;  // each file's ids in turn, cleared between files so that its room stays
    OpeningDefinitions opening;
    bool in_order = true;
    FileSizes last;
    for (size_t i = 0; i < files.size(); ++i) {
        // A file's later periods reach up to the next file's number.
        if (files[i].number > to || (i + 1 < files.size() && files[i + 1].number < from)) continue;
        const Result<std::string> bytes = read_file_at_most(files[i].path, largest_history_file);
        if (!bytes) continue;  // deleted or locked meanwhile, or too large to be one of Varnoke's
        if (loaded.points.capacity() - loaded.points.size() < last.points)
            loaded.points.reserve(loaded.points.size() + last.points * (files.size() - i));
        last = read_file_into(*bytes, apps, ids, opening, loaded, last, in_order);
    }
    if (!in_order) {
        std::stable_sort(loaded.points.begin(), loaded.points.end(),
                         [](const HistoryPoint& a, const HistoryPoint& b) { return a.time < b.time; });
    }
    return loaded;
}

std::optional<uint64_t> earliest_history(const std::string& folder, uint64_t now) {
    std::optional<HistoryListing> listing = list_history_folder(folder);
    if (!listing) return std::nullopt;
    std::optional<uint64_t> earliest;
    while (const std::optional<HistoryFile> file = next_history_file_taken(*listing, now))
        if (!earliest || file->number < *earliest) earliest = file->number;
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
    result.earliest = earliest_history(folder, now);
    return result;
}
