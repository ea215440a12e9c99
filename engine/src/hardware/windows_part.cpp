/*
 * Turns the Windows facts into the Windows part's section. The section's name is the product name,
 * corrected by the build number. Rows follow for version, install day, time up with last start,
 * and fast startup, each only when its fact is known. Moments are Windows file times in
 * 100-nanosecond ticks; the LocalClock turns them into local dates, and without its local_time
 * function the dated rows are left out.
 */
#include "hardware/windows_part.h"

#include <fmt/format.h>

#include <limits>
#include <optional>

#include "base/unicode.h"

namespace {

constexpr uint64_t minute_ms = 60'000;
constexpr uint64_t hour_ms = 3'600'000;
constexpr uint64_t day_ms = 86'400'000;
constexpr uint64_t restart_advised_ms = 14 * day_ms;
// Ticks from the file-time epoch, 1601, to the Unix epoch, 1970; install_time is taken as seconds
// from the latter.
constexpr uint64_t epoch_file_time = 116'444'736'000'000'000;
// Row tone that marks a warning, the level part_attention looks for.
constexpr int32_t warn = 2;

constexpr const char* restart_note = "A restart now and then finishes updates and clears out what programs left behind.";

std::string count_piece(uint64_t count, const char* one, const char* many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

std::optional<LocalTime> local_of(const LocalClock& clock, uint64_t file_time) {
    if (!clock.local_time) return std::nullopt;
    return clock.local_time(file_time);
}

std::optional<PartRow> installed_row(const WindowsFacts& facts, const LocalClock& clock) {
    if (!facts.install_time) return std::nullopt;
    const uint64_t seconds = *facts.install_time;
    // Rejects seconds whose conversion to ticks would overflow uint64_t.
    if (seconds > (std::numeric_limits<uint64_t>::max() - epoch_file_time) / 10'000'000) return std::nullopt;
    const std::optional<LocalTime> day = local_of(clock, seconds * 10'000'000 + epoch_file_time);
    if (!day) return std::nullopt;
    return PartRow{"Installed", fmt::format("{} {} {}", day->day, month_name(day->month), day->year),
                   "When this version was put on. A yearly update counts as putting it on again.", 0};
}

}  // namespace

// From a day on, whole days with any whole hours, minutes dropped; below a day, hours and minutes.
// 90,000,000 ms is 25 hours and gives "1 day and 1 hour"; 3,660,000 gives "1 hour and 1 minute";
// under 60,000 gives "Less than a minute".
std::string time_span_text(uint64_t ms) {
    const uint64_t hours = ms / hour_ms % 24;
    const uint64_t minutes = ms / minute_ms % 60;
    if (ms >= day_ms) {
        std::string days = fmt::format("{} {}", ms / day_ms, ms < 2 * day_ms ? "day" : "days");
        if (hours == 0) return days;
        return fmt::format("{} and {}", days, count_piece(hours, "hour", "hours"));
    }
    if (hours == 0 && minutes == 0) return "Less than a minute";
    if (hours == 0) return count_piece(minutes, "minute", "minutes");
    if (minutes == 0) return count_piece(hours, "hour", "hours");
    return fmt::format("{} and {}", count_piece(hours, "hour", "hours"), count_piece(minutes, "minute", "minutes"));
}

std::string windows_name_text(const WindowsFacts& facts) {
    const std::string_view name = trim_white_space(facts.product_name);
    if (name.empty()) return "Windows";
    // A build of 22000 or later that still reports "Windows 10" is renamed, keeping the rest:
    // "Windows 10 Pro" at build 22631 gives "Windows 11 Pro".
    if (facts.build >= 22000 && name.starts_with("Windows 10")) return "Windows 11" + std::string(name.substr(10));
    return std::string(name);
}

// Version "23H2" with build 22631 and revision 4317 gives "23H2, build 22631.4317". A zero
// revision drops the point, and an empty result makes windows_part skip the row.
std::string windows_build_text(const WindowsFacts& facts) {
    std::string build;
    if (facts.build != 0)
        build = facts.update_revision != 0 ? fmt::format("{}.{}", facts.build, facts.update_revision)
                                           : fmt::format("{}", facts.build);
    const std::string_view version = trim_white_space(facts.display_version);
    if (!version.empty() && !build.empty()) return fmt::format("{}, build {}", version, build);
    if (!version.empty()) return std::string(version);
    if (!build.empty()) return "Build " + build;
    return {};
}

PartSection windows_part(const WindowsFacts& facts, uint64_t now_file_time, const LocalClock& clock) {
    PartSection part{"Windows", windows_name_text(facts), {}};
    if (std::string version = windows_build_text(facts); !version.empty())
        part.rows.push_back({"Version", std::move(version),
                             "The first part names the yearly version. The monthly updates raise the number after "
                             "the point.",
                             0});
    if (std::optional<PartRow> row = installed_row(facts, clock)) part.rows.push_back(std::move(*row));
    if (facts.uptime_ms != 0) {
        PartRow up{"Up for", time_span_text(facts.uptime_ms), restart_note, 0};
        // Fourteen days up or more warns; the fast startup note is added only when there is no
        // warning, which keeps restart_note as the row's note.
        if (facts.uptime_ms >= restart_advised_ms)
            up.tone = warn;
        else if (facts.fast_startup == FastStartup::On)
            up.note = "Fast startup is on: shutting down saves Windows' state, so this count carries on. Restart "
                      "starts it afresh.";
        part.rows.push_back(std::move(up));
        // The uptime in ticks must fit and be smaller than now, so the subtraction giving the
        // start moment cannot wrap.
        const bool fits = facts.uptime_ms <= std::numeric_limits<uint64_t>::max() / 10'000;
        if (fits && facts.uptime_ms * 10'000 < now_file_time)
            if (const std::optional<LocalTime> start = local_of(clock, now_file_time - facts.uptime_ms * 10'000))
                part.rows.push_back({"Last start", when_text(*start, clock.today), "", 0});
    }
    if (facts.fast_startup == FastStartup::Off)
        part.rows.push_back({"Fast startup", "Off", "Each shut down ends Windows fully.", 0});
    else if (facts.fast_startup == FastStartup::On)
        part.rows.push_back({"Fast startup", "On", "Windows starts sooner after a shut down. Restart still starts it fully.", 0});
    return part;
}
