/*
 * Builds the memory, drive and stress panels, each as a whole BenchView from its inputs. Every
 * panel first fills its fixed texts and options. While a test runs, it fills the stage, step,
 * progress and live value and returns early. With no results it returns that bare view. Otherwise
 * results.back() becomes the tiles and notes, and every earlier result, newest first, becomes a
 * history row with its time in words.
 */
#include "benchmarks/test_panels.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/numbers.h"
#include "base/text.h"
#include "base/times.h"
#include "hardware/part_sections.h"

namespace {

// Progress bars take a fraction from 0 to 1; anything outside is pinned to the ends.
float clamped(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

std::string gbps_number(const std::optional<double>& rate) { return rate ? format_gbps(*rate).number : "-"; }

std::string drive_speed_or_dash(const std::optional<double>& speed) { return speed ? format_drive_speed(*speed) : "-"; }

// m:ss of whole seconds.
std::string clock_text(double seconds) {
    // Negative input counts as 0 and fractions are dropped: 125.9 s gives 125, shown as "2:05".
    const auto whole = static_cast<uint64_t>(std::max(seconds, 0.0));
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// 3456 MHz gives "3.46".
std::string ghz(double mhz) { return fmt::format("{:.2f}", mhz / 1000); }

}  // namespace

std::string result_when_text(uint64_t time, const LocalClock& clock) {
    // Empty when the clock cannot give local times or the time does not fit a signed 64-bit value.
    if (!clock.local_time || time > static_cast<uint64_t>(INT64_MAX)) return {};
    const std::optional<LocalTime> moment = clock.local_time(unix_seconds_to_file_time(static_cast<int64_t>(time)));
    return moment ? when_text(*moment, clock.today) : std::string();
}

std::string latest_test_text(const std::vector<std::string_view>& parts) {
    const std::string known = join_present(parts, ", ");
    // With nothing known the text stays empty rather than a bare "Latest test: ".
    return known.empty() ? known : "Latest test: " + known;
}

BenchTile gbps_tile(std::string label, std::optional<double> rate, std::string note) {
    if (!rate) return {"", std::move(label), std::move(note), "not measured"};
    return {format_gbps(*rate).number, std::move(label), std::move(note), "GB/s"};
}

BenchView memory_test_panel(const std::vector<MemoryResult>& results, const std::string& notice,
                            const std::optional<MemoryRunState>& run, const std::vector<MemoryStick>* sticks,
                            const ChannelGuess& channels, const LocalClock& clock) {
    BenchView view;
    view.start_text = "Measure memory speed";
    view.description = fmt::format("Reads, writes and copies a 512 MB block on every core, about {} seconds.", 7);
    view.steps = {"Read", "Write", "Copy"};
    view.notice = notice;
    if (run) {
        static constexpr const char* stages[] = {"Reading memory", "Writing memory", "Copying memory"};
        // The phase is clamped to 2 so the stage index stays inside the three-entry array.
        const uint8_t phase = std::min<uint8_t>(run->phase, 2);
        view.stage = stages[phase];
        view.step = phase;
        // The fraction covers all three phases, so times 3 minus the phase gives progress within
        // the current one: fraction 0.5 in phase 1 gives 1.5 − 1 = 0.5.
        view.step_progress = clamped(static_cast<double>(run->fraction) * 3 - phase);
        // Until a positive rate is known the live value shows "...".
        if (run->best > 0) {
            view.live_value = format_gbps(run->best).number;
            view.live_unit = "GB/s";
        } else {
            view.live_value = "...";
        }
        view.running = true;
        return view;
    }
    if (results.empty()) return view;
    const MemoryResult& latest = results.back();
    view.latest = latest_test_text({result_when_text(latest.time, clock)});
    // With no estimate the peak is 0, which turns off the share notes.
    const double peak = latest.estimate ? latest.estimate->peak : 0;
    // A rate of 20 against a peak of 25 gives "80% of the most"; without a rate or a peak the note
    // is empty.
    auto share = [&](const std::optional<double>& rate) {
        return rate && peak > 0 ? fmt::format("{:.0f}% of the most", *rate / peak * 100) : std::string();
    };
    view.tiles.push_back(gbps_tile("READ", latest.read, share(latest.read)));
    view.tiles.push_back(gbps_tile("WRITE", latest.write, share(latest.write)));
    view.tiles.push_back(gbps_tile("COPY", latest.copy, "Reading and writing at once"));
    if (latest.estimate)
        view.tiles.push_back({format_gbps(peak).number, "THE MOST IT CAN MOVE", memory_summary_line(*latest.estimate), "GB/s"});
    else
        view.tiles.push_back({"", "THE MOST IT CAN MOVE", "", "not known"});
    // Advice needs the inventory's sticks, so it is left out while they are not known.
    if (sticks) view.notes = memory_test_advice(*sticks, channels);
    // Starting one past rbegin skips the latest result, already shown as tiles. The non-empty
    // check above keeps this valid.
    for (auto it = results.rbegin() + 1; it != results.rend(); ++it) {
        view.history.push_back({fmt::format("Read {}, write {}, copy {} GB/s", gbps_number(it->read), gbps_number(it->write),
                                             gbps_number(it->copy)),
                                result_when_text(it->time, clock)});
    }
    view.has_result = true;
    return view;
}

BenchView drive_test_panel(const std::vector<DriveResult>& results, const std::string& notice,
                           const std::optional<std::string>& chosen_volume, const std::optional<DriveRunState>& run,
                           const HardwareInfo* inventory, const LocalClock& clock, OwnSystem system) {
    BenchView view;
    view.start_text = "Test the drive speed";
    view.option_label = "Drive";
    view.description =
        fmt::format("CrystalDiskMark's four tests, {} seconds each, on a 1 GB file deleted after. About 30 seconds.", 3);
    view.steps = {"Test file", "Read", "Write"};
    view.notice = notice;
    const std::vector<DriveChoice> choices = drive_test_choices(inventory);
    for (const DriveChoice& choice : choices) view.options.push_back(join_present({choice.volume, choice.model}, " "));
    if (!choices.empty()) {
        // Without a chosen volume the first choice is selected. A chosen volume not among the
        // choices leaves selected as the view's default.
        const std::string& wanted = chosen_volume ? *chosen_volume : choices.front().volume;
        const auto found = std::find_if(choices.begin(), choices.end(), [&](const DriveChoice& c) { return c.volume == wanted; });
        if (found != choices.end()) view.selected = static_cast<int32_t>(found - choices.begin());
    }
    if (run) {
        const DriveProgress& p = run->progress;
        // The whole run counts as 17 parts: 1 for the test file, then 8 for reading and 8 for
        // writing. A fraction of 0.5 is 8.5 parts; during reading that gives (8.5 − 1) / 8 ≈ 0.94.
        const double parts = static_cast<double>(p.fraction) * 17;
        // The test index is clamped to 3, the last of the four kinds.
        const char* name = drive_test_kinds[std::min<size_t>(p.test, 3)].name;
        if (p.stage == DriveStage::TestFile) {
            view.stage = "Writing the 1 GB test file";
            view.step = 0;
            view.step_progress = clamped(parts);
        } else if (p.pass == 0) {
            view.stage = fmt::format("Reading {}", name);
            view.step = 1;
            view.step_progress = clamped((parts - 1) / 8);
        } else {
            view.stage = fmt::format("Writing {}", name);
            view.step = 2;
            view.step_progress = clamped((parts - 9) / 8);
        }
        if (p.rate > 0) {
            view.live_value = format_drive_speed(p.rate);
            view.live_unit = "MB/s";
        } else {
            view.live_value = "...";
        }
        const std::string drive = join_present({run->volume, run->model}, " ");
        // With neither volume nor model known, no "On ." line is shown.
        view.detail = drive.empty() ? std::string() : fmt::format("On {}.", drive);
        view.running = true;
        return view;
    }
    if (results.empty()) return view;
    const DriveResult& latest = results.back();
    view.latest = latest_test_text({result_when_text(latest.time, clock), join_present({latest.volume, latest.model}, " ")});
    // One tile per test kind: its read speed is the tile's value, and its write speed goes in the
    // note above the kind's name.
    for (size_t i = 0; i < drive_test_kinds.size(); ++i) {
        const std::string write = latest.writes[i] ? fmt::format("{} MB/s write", format_drive_speed(*latest.writes[i])) : "";
        view.tiles.push_back({latest.reads[i] ? format_drive_speed(*latest.reads[i]) : "", drive_test_kinds[i].caption,
                              fmt::format("{}\n{}", write, drive_test_kinds[i].name),
                              latest.reads[i] ? "MB/s read" : "not measured"});
    }
    // reads[3] is the fourth kind, which the wording treats as small pieces. A read below
    // hard_drive_small_read_pace earns the hard-drive note, naming the system by OwnSystem.
    if (latest.reads[3] && *latest.reads[3] < hard_drive_small_read_pace)
        view.notes.push_back({fmt::format("Small pieces read at {} MB/s, a hard drive's pace: {} and programs start slowly "
                                          "from it. A solid-state drive would be many times quicker.",
                                          format_drive_speed(*latest.reads[3]),
                                          system == OwnSystem::Linux ? "the system" : "Windows"),
                              2});
    for (auto it = results.rbegin() + 1; it != results.rend(); ++it) {
        // History rows keep only kind 0's read and write and kind 3's read, with "-" for any not
        // measured.
        view.history.push_back({fmt::format("{} large files {} read, {} write; small pieces {} read MB/s", it->volume,
                                             drive_speed_or_dash(it->reads[0]), drive_speed_or_dash(it->writes[0]),
                                             drive_speed_or_dash(it->reads[3])),
                                result_when_text(it->time, clock)});
    }
    view.has_result = true;
    return view;
}

BenchView stress_test_panel(const std::vector<StressResult>& results, const std::string& notice, uint32_t length_choice,
                            const std::optional<StressRunState>& run, uint32_t logical_processors,
                            const std::string& kind_name, const LocalClock& clock, bool modules) {
    BenchView view;
    view.start_text = "Start the stress test";
    view.option_label = "Length";
    view.description = fmt::format("Every thread at full load ({}), every answer checked.", kind_name);
    view.steps = {"Full load"};
    view.notice = notice;
    for (const uint32_t minutes : stress_lengths) view.options.push_back(fmt::format("{} min", minutes));
    // The selection is the choice as given; stress_planned_seconds clamps it when the planned
    // length is worked out.
    view.selected = static_cast<int32_t>(length_choice);
    if (run) {
        const double planned = stress_planned_seconds(length_choice);
        const StressReadings& r = run->readings;
        // The thread count shown follows stress_thread_count: a system reporting 0 logical
        // processors shows 4.
        view.stage = fmt::format("All {} threads at full load, {}", stress_thread_count(logical_processors),
                                 clock_text(run->elapsed));
        // The live value prefers the current temperature, then the current clock in GHz, then
        // "...".
        if (r.temp_now) {
            view.live_value = fmt::format("{:.0f}", *r.temp_now);
            view.live_unit = "°C now";
        } else if (r.clock_now) {
            view.live_value = ghz(*r.clock_now);
            view.live_unit = "GHz now";
        } else {
            view.live_value = "...";
        }
        std::vector<std::string> parts = {fmt::format("{} of {}", clock_text(run->elapsed), clock_text(planned))};
        if (r.clock_now) parts.push_back(fmt::format("clock {} GHz", ghz(*r.clock_now)));
        if (r.temp_max) parts.push_back(fmt::format("{:.0f} °C at most", *r.temp_max));
        if (r.power_max) parts.push_back(fmt::format("{:.0f} W", *r.power_max));
        // The error count is always shown, as "no errors" when none.
        parts.push_back(run->errors > 0 ? fmt::format("{} errors", thousands_text(run->errors)) : "no errors");
        view.detail = fmt::format("{}.", fmt::join(parts, ", "));
        // Planned is at least 60 s, so the division is defined. Elapsed past planned pins the bar
        // at full.
        view.step_progress = clamped(run->elapsed / planned);
        view.running = true;
        return view;
    }
    if (results.empty()) return view;
    const StressResult& latest = results.back();
    // A missing temperature or power reading reads "needs the driver" when the sensor modules are
    // present, otherwise "not read".
    const char* missing_sensor = modules ? "needs the driver" : "not read";
    const std::string duration = stress_duration_text(latest.seconds);
    view.latest = latest_test_text({result_when_text(latest.time, clock), duration});
    // Any error at all marks the run "unstable".
    view.tiles.push_back({thousands_text(latest.errors), "ERRORS", fmt::format("{} threads, {}", latest.threads, latest.kind),
                          latest.errors == 0 ? "stable" : "unstable"});
    if (latest.temp) view.tiles.push_back({fmt::format("{:.0f}", *latest.temp), "HIGHEST TEMPERATURE", "", "°C"});
    else view.tiles.push_back({"", "HIGHEST TEMPERATURE", "", missing_sensor});
    // The clock tile needs both the lowest and the highest sample; the highest is the value shown.
    if (latest.clock_low && latest.clock_high)
        view.tiles.push_back({ghz(*latest.clock_high), "CLOCK UNDER LOAD", "", fmt::format("GHz, lowest {}", ghz(*latest.clock_low))});
    else view.tiles.push_back({"", "CLOCK UNDER LOAD", "", "not read"});
    if (latest.power) view.tiles.push_back({fmt::format("{:.0f}", *latest.power), "MOST POWER", "", "W"});
    else view.tiles.push_back({"", "MOST POWER", "", missing_sensor});
    if (latest.errors > 0)
        view.notes.push_back({fmt::format("{} wrong answers in {}. A stable processor makes none: an overclock or undervolt set "
                                          "too far, or too much heat, can cause this. Programs and games may crash the same way.",
                                          thousands_text(latest.errors), duration),
                              2});
    // Notes are added from 90 °C upward.
    if (latest.temp && *latest.temp >= 90)
        view.notes.push_back(
            {fmt::format("It reached {:.0f} °C. That is hot: check that the cooler sits firmly and its fan spins.", *latest.temp), 2});
    // The slowing note needs at least 120 s and a last-minute mean under 90% of the early mean.
    // With 4000 MHz early and 3500 MHz late, 3600 > 3500, so the note is shown.
    if (latest.seconds >= 120 && latest.clock_first && latest.clock_last && 0.9 * *latest.clock_first > *latest.clock_last)
        view.notes.push_back({fmt::format("The clock fell from {} GHz to {} GHz as it warmed: the processor slowed itself to "
                                          "stay cool. Better cooling would keep it faster.",
                                          ghz(*latest.clock_first), ghz(*latest.clock_last)),
                              2});
    // Earlier results, newest first, show their length, errors and peak temperature when known.
    for (auto it = results.rbegin() + 1; it != results.rend(); ++it) {
        view.history.push_back({fmt::format("{}, {} errors{}", stress_duration_text(it->seconds), thousands_text(it->errors),
                                             it->temp ? fmt::format(", {:.0f} °C at most", *it->temp) : ""),
                                result_when_text(it->time, clock)});
    }
    view.has_result = true;
    return view;
}
