#include "processes/marks.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "base/times.h"
#include "base/unicode.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "sys/localtime.h"

namespace {

constexpr std::string_view header = "# Varnoke: the apps it has seen, with the first and last day. Safe to delete.\n";
constexpr int64_t keep_days = 90;
// A mark's line is about a hundred bytes: this is over a hundred thousand apps seen in 90 days.
constexpr uint64_t largest_seen_file = 16 << 20;
constexpr double save_interval_seconds = 60;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1)
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// Marks the key as seen today, and adds it to the new-today set when it was first seen today, by
// a process that started today, and recording began before today.
void mark_key(SeenMarks& marks, const std::string& key, uint64_t start_time, int64_t today, SeenKeySet& fresh) {
    if (!marks.since) {
        marks.since = today;
        marks.dirty = true;
    }
    const auto [entry, added] = marks.entries.try_emplace(key, SeenDays{today, today});
    if (added) {
        marks.dirty = true;
    } else if (entry->second.last != today) {
        entry->second.last = today;
        marks.dirty = true;
    }
    if (*marks.since < today && entry->second.first == today && start_day(start_time) == today) fresh.insert(key);
}

// Joins the marks of a file read late into the marks made meanwhile: the earlier first day
// and beginning, the later last day.
void take_in_marks(SeenMarks& marks, const SeenMarks& read) {
    if (read.since) marks.since = marks.since ? std::min(*marks.since, *read.since) : *read.since;
    for (const auto& [key, days] : read.entries) {
        const auto [entry, added] = marks.entries.try_emplace(key, days);
        if (added) continue;
        entry->second.first = std::min(entry->second.first, days.first);
        entry->second.last = std::max(entry->second.last, days.last);
    }
}

}  // namespace

std::string service_seen_key(std::string_view display_name) { return "svc:" + unicode_lower(display_name); }

int64_t today_day_number() {
    const uint64_t now = file_time_now();
    if (const std::optional<LocalTime> local = filetime_to_local_time(now)) return day_number(*local);
    // The zone could not be read: the UTC day, floor division for times before 1970.
    const int64_t seconds = file_time_to_unix_seconds(now);
    return seconds >= 0 ? seconds / 86'400 : -((-seconds + 86'399) / 86'400);
}

std::optional<int64_t> start_day(uint64_t start_time) {
    const std::optional<LocalTime> local = filetime_to_local_time(start_time);
    if (!local) return std::nullopt;
    return day_number(*local);
}

std::string seen_marks_text(const SeenMarks& marks) {
    std::string text(header);
    if (marks.since) text += "since\t" + std::to_string(*marks.since) + "\n";
    for (const auto& [key, days] : marks.entries) {
        if (key.find_first_of("\t\n\r") != std::string::npos) continue;
        text += key + "\t" + std::to_string(days.first) + "\t" + std::to_string(days.last) + "\n";
    }
    return text;
}

SeenMarks parse_seen_marks(std::string_view bytes) {
    SeenMarks marks;
    const std::string text = valid_utf8(bytes);
    for (std::string_view line : split(text, '\n')) {
        // Only a carriage return right before the line feed ends the line; the last line has none.
        if (line.ends_with('\r') && line.data() + line.size() < text.data() + text.size()) line.remove_suffix(1);
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields.size() == 2 && fields[0] == "since") {
            if (const std::optional<int64_t> day = parse_whole_number<int64_t>(fields[1])) marks.since = day;
        } else if (fields.size() >= 3 && !fields[0].starts_with('#')) {
            const std::optional<int64_t> first = parse_whole_number<int64_t>(fields[1]);
            const std::optional<int64_t> last = parse_whole_number<int64_t>(fields[2]);
            if (first && last) marks.entries.insert_or_assign(std::string(fields[0]), SeenDays{*first, *last});
        }
    }
    return marks;
}

SeenMarks load_seen_marks(const std::string& path) {
    const Result<std::optional<std::string>> bytes = read_file_if_present(path, largest_seen_file);
    SeenMarks marks = bytes && *bytes ? parse_seen_marks(**bytes) : SeenMarks{};
    marks.path = path;
    marks.unread = !bytes;
    return marks;
}

SeenKeySet mark_seen(SeenMarks& marks, const std::vector<AppGroup>& lines, int64_t today) {
    SeenKeySet fresh;
    for (const AppGroup& line : lines) {
        mark_key(marks, line.key, line.start_time, today, fresh);
        for (const ProcessInfo& member : line.members)
            for (const std::string& service : member.services)
                mark_key(marks, service_seen_key(service), member.start_time, today, fresh);
    }
    return fresh;
}

void trim_seen_marks(SeenMarks& marks, int64_t today) {
    std::erase_if(marks.entries, [&](const auto& entry) {
        const int64_t last = entry.second.last;
        // The difference in unsigned arithmetic is exact when last is before today.
        return last < today && static_cast<uint64_t>(today) - static_cast<uint64_t>(last) > uint64_t(keep_days);
    });
}

Result<void> save_seen_marks(SeenMarks& marks, int64_t today) {
    if (!marks.dirty) return {};
    if (!marks.path) {
        trim_seen_marks(marks, today);
        marks.dirty = false;
        return {};
    }
    if (Result<void> made = create_folders(parent_folder(*marks.path)); !made) return made;
    // Another copy of this data folder saves its marks too: under the file's lock, what it wrote
    // since this copy's read is taken in, never written over.
    const Result<FreshRead> now = read_under_lock(*marks.path, largest_seen_file);
    if (!now)
        return Error{fmt::format("Could not save {}: {}, so it is left as it is.", *marks.path,
                                 lock_refusal_reason(sibling_with_extension(*marks.path, ".lock"), now.error())),
                     now.error().code};
    if (now->unread) return *now->unread;
    if (now->text) take_in_marks(marks, parse_seen_marks(*now->text));
    marks.unread = false;
    trim_seen_marks(marks, today);
    Result<void> written = write_file_within(*marks.path, seen_marks_text(marks), largest_seen_file);
    if (written) marks.dirty = false;
    return written;
}

bool seen_save_due(SeenSaveCadence& cadence, double now_seconds, int64_t today) {
    bool due = !cadence.last_seconds;
    if (!due) {
        // A clock that reads earlier than the previous save counts as no time passed.
        const double passed = std::max(0.0, now_seconds - *cadence.last_seconds);
        due = passed >= save_interval_seconds || today != cadence.last_day;
    }
    if (due) {
        cadence.last_seconds = now_seconds;
        cadence.last_day = today;
    }
    return due;
}

const AppGroup* find_app_by_key(const std::vector<AppGroup>& lines, std::string_view key) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const AppGroup& line) { return line.key == key; });
    return found == lines.end() ? nullptr : &*found;
}

bool seen_contains(const SeenKeySet& keys, std::string_view key) { return keys.find(key) != keys.end(); }

bool has_service_key(const SeenKeySet& keys, const std::vector<std::string>& services) {
    if (keys.empty()) return false;
    return std::any_of(services.begin(), services.end(),
                       [&](const std::string& service) { return seen_contains(keys, service_seen_key(service)); });
}
