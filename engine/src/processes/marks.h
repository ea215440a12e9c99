#pragma once
// The apps-seen marks: the first and last day each app line and each Windows service was seen,
// kept in seen.txt, and from them the keys that are new today. Also the look-ups the window makes
// in the grouped lines and in the new-today set.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "processes/grouping.h"

// Days are counted in local calendar days since 1970-01-01 (day 0), as times.h's day_number.
struct SeenDays {
    int64_t first = 0;
    int64_t last = 0;
    bool operator==(const SeenDays&) const = default;
};

struct SeenMarks {
    std::optional<int64_t> since;     // the day recording began
    std::optional<std::string> path;  // seen.txt; none keeps the marks in memory only
    // By line key or "svc:" key; ordered by key bytes, as the file lists them.
    std::map<std::string, SeenDays, std::less<>> entries;
    bool dirty = false;  // changed since the last successful save
    bool unread = false;  // the file exists but could not be read: never written blind
};

// A set of line keys and "svc:" keys; looked up with string views.
struct SeenKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using SeenKeySet = std::unordered_set<std::string, SeenKeyHash, std::equal_to<>>;

// "svc:" and the service's display name in full Unicode lower case.
std::string service_seen_key(std::string_view display_name);

// Today's day number from the local date.
int64_t today_day_number();

// The local day a process started on (its start time is a file time); 0 or a time that cannot
// be converted gives none.
std::optional<int64_t> start_day(uint64_t start_time);

// The text of seen.txt: the header line, "since" and its day, then one line per entry in key
// order (keys holding a tab, line feed or carriage return are left out).
std::string seen_marks_text(const SeenMarks& marks);

// Reads the text of seen.txt. Invalid UTF-8 becomes U+FFFD; lines that are not marks, or whose
// numbers do not fit in 64 bits, are skipped. No path, not dirty.
SeenMarks parse_seen_marks(std::string_view bytes);

// Reads seen.txt; a file that is missing or cannot be read gives empty marks (unread set for a
// file that exists). Either way the marks keep the path and are not dirty.
SeenMarks load_seen_marks(const std::string& path);

// Marks every line and every service of its members as seen today and gives the keys that are
// new today: first seen today, by a process that started today, on a day after recording began.
SeenKeySet mark_seen(SeenMarks& marks, const std::vector<AppGroup>& lines, int64_t today);

// Drops the entries last seen more than 90 days before today.
void trim_seen_marks(SeenMarks& marks, int64_t today);

// When the marks are dirty: drops the entries last seen more than 90 days before today and,
// when the marks have a path, rewrites the file through a ".tmp" sibling (making its folder when
// missing). The file is read again under its lock (seen.lock, as settings.txt's) and its marks
// taken in first, so that another copy's marks stay; while it cannot be read or another copy
// holds the lock, nothing is written. A failure leaves the old file and the marks dirty, so the
// next save tries again.
Result<void> save_seen_marks(SeenMarks& marks, int64_t today);

// When the sampler offers the marks for saving: on its first pass, then once at least 60
// seconds have passed on the monotonic clock since its previous save or the day has changed.
struct SeenSaveCadence {
    std::optional<double> last_seconds;  // monotonic seconds of the previous save
    int64_t last_day = 0;
};
// Whether to save in this pass; when it is, now and today are remembered, whatever the save gives.
bool seen_save_due(SeenSaveCadence& cadence, double now_seconds, int64_t today);

// ---- Look-ups around the latest sample ----

// The first line with exactly this key, or null.
const AppGroup* find_app_by_key(const std::vector<AppGroup>& lines, std::string_view key);

// Whether the set holds exactly this key.
bool seen_contains(const SeenKeySet& keys, std::string_view key);

// Whether the "svc:" key of one of the services (display names) is in the set.
bool has_service_key(const SeenKeySet& keys, const std::vector<std::string>& services);
