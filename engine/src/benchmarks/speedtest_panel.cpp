/*
 * Builds the speed test panel's texts from the kept results, the current notice and, while a test
 * runs, the last progress report. The panel fills either the running test's fields or the newest
 * result's fields, never both, and lists the remaining results newest first. finish_speed_run
 * turns a finished run into a stored result. It separates out failures, stops and runs that
 * measured nothing, appends the rest through the results file, and brings the caller's list into
 * line with the outcome.
 */
#include "benchmarks/speedtest_panel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "base/times.h"
#include "base/unicode.h"
#include "benchmarks/result_file.h"
#include "benchmarks/speedtest_figures.h"
#include "benchmarks/speedtest_services.h"
#include "benchmarks/speedtest_wording.h"
#include "benchmarks/test_panels.h"

namespace {

std::pair<std::string, std::string> value_parts(std::optional<double> speed) {
    // An unmeasured phase shows an empty value, with "not measured" as its detail.
    if (!speed) return {"", "not measured"};
    return format_mbps(*speed);
}

constexpr std::string_view phase_names[] = {"Measuring the delay", "Measuring the download", "Measuring the upload"};

}  // namespace

SpeedResultRow speed_result_row(const SpeedResult& r, const LocalClock& clock) {
    SpeedResultRow row;
    row.when = result_when_text(r.time, clock);
    row.download = speed_result_text("Download", "down", r.down, r.down_low);
    row.upload = speed_result_text("Upload", "up", r.up, r.up_low);
    row.delay = r.delay ? fmt::format("{} delay", format_ms(*r.delay)) : std::string();
    return row;
}

SpeedPanel speed_test_panel(const std::vector<SpeedResult>& results, const std::string& notice,
                            const std::optional<SpeedRunState>& running, const LocalClock& clock) {
    SpeedPanel p;
    p.start_text = "Test the internet speed (goes online)";
    p.duration_text = fmt::format(
        "The delay, then {} each of download and upload, with {} nearest you, or with {} or {} when they do not "
        "answer. About 4 GB at 500 Mbps; {} GB at most.",
        "a minute", netflix_label, file_servers_label, given_host_label, 10);
    p.latest_summary = notice;
    p.test_running = running.has_value();
    size_t earlier = results.size();
    if (running) {
        const SpeedProgress& progress = running->progress;
        // The phase is capped at 2 so phase_names is never read past its three entries.
        const uint8_t phase = std::min<uint8_t>(progress.phase, 2);
        p.phase = phase;
        // std::clamp would pass NaN straight through, so NaN is replaced with 0 first.
        p.progress = std::isnan(progress.fraction) ? 0.0f : std::clamp(progress.fraction, 0.0f, 1.0f);
        p.phase_text = phase_names[phase];
        const double v = progress.value;
        // Transfer phases show a rate once any byte has moved or the rate is positive. The delay
        // phase shows milliseconds only for a positive value, and !(v > 0) also catches NaN.
        if (phase != 0) {
            if (v > 0 || progress.bytes != 0) {
                const auto [number, unit] = format_mbps(v);
                p.live_text = number;
                p.live_unit = fmt::format("{} now", unit);
            } else {
                p.live_text = "...";
            }
        } else if (!(v > 0)) {
            p.live_text = "...";
        } else {
            // A delay under 1 ms reads "under 1" rather than rounding to "0".
            p.live_text = v < 1 ? std::string("under 1") : fmt::format("{:.0f}", v);
            p.live_unit = "ms now";
        }
        p.data_used_text =
            progress.bytes != 0 ? fmt::format("{} so far.", format_data_used(progress.bytes)) : "Nothing used yet.";
        // With no live figure the status leaves it out, for example "Measuring the upload. Nothing
        // used yet.".
        p.running_status = p.live_text == "..." ? fmt::format("{}. {}", p.phase_text, p.data_used_text)
                                                : fmt::format("{}: {} {}. {}", p.phase_text, p.live_text,
                                                              p.live_unit, p.data_used_text);
    } else if (!results.empty()) {
        const SpeedResult& r = results.back();
        // The newest result is shown in full, so the earlier list starts one below it.
        earlier = results.size() - 1;
        p.has_result = true;
        p.latest_text = latest_test_text({result_when_text(r.time, clock)});
        std::tie(p.download_value, p.download_detail) = value_parts(r.down);
        std::tie(p.upload_value, p.upload_detail) = value_parts(r.up);
        p.download_range = speed_range_text(r.down_low, r.down_high);
        p.upload_range = speed_range_text(r.up_low, r.up_high);
        if (r.delay) {
            p.delay_value = format_ms(*r.delay);
            // The panel's delay value is format_ms's text with its last three characters cut off.
            // The earlier rows keep that text whole.
            p.delay_value.resize(p.delay_value.size() - 3);
        }
        p.delay_note = delay_note_text(r.delay_low, r.delay_high, r.jitter);
        p.servers_text = where_measured_text(r);
        p.notes = speed_verdicts(r);
        for (const SpeedVerdictRow& line : speed_fitness_lines(r))
            p.fitness_text += (p.fitness_text.empty() ? "" : " ") + line.text;
    }
    // Walks backwards from earlier, so rows run newest first. While a test runs, earlier is the
    // full count and every result is listed.
    for (size_t i = earlier; i-- > 0;) p.earlier_results.push_back(speed_result_row(results[i], clock));
    return p;
}

SpeedRunEnd finish_speed_run(const SpeedOutcome& outcome, const std::string& results_path,
                             std::vector<SpeedResult>& results, uint64_t now, uint64_t link, bool wifi) {
    SpeedRunEnd end;
    // A failed run leaves kind as Failed and the results list untouched.
    if (const auto* failure = std::get_if<SpeedFailure>(&outcome)) {
        end.notice = speed_error_sentence(failure->host, failure->text);
        return end;
    }
    const SpeedRun& run = std::get<SpeedRun>(outcome);
    // A stopped run is never scored or saved, even if it measured something.
    if (run.stopped) {
        end.kind = SpeedRunEndKind::Stopped;
        end.notice = "Stopped. Nothing was kept.";
        return end;
    }
    SpeedResult result = speed_statistics(run, now, link, wifi);
    // A run is saved when at least one phase has an average. When both are missing, nothing is
    // written but the figures still come back in end.result.
    if (!result.down && !result.up) {
        end.kind = SpeedRunEndKind::NothingMeasured;
        end.notice = speed_failure_text(run.download.workers);
        end.result = std::move(result);
        return end;
    }
    // On success the caller's list becomes the list as written to the file, with the notice left
    // empty.
    Result<std::vector<SpeedResult>> kept = append_speed_result(results_path, result);
    if (kept) {
        end.kind = SpeedRunEndKind::Kept;
        results = std::move(*kept);
    } else {
        end.kind = SpeedRunEndKind::NotKept;
        end.keep_error = kept.error();
        end.notice = fmt::format("The result could not be kept: {}.", result_error_text(kept.error()));
        // When writing failed, the result is still shown. It is appended in memory and the list is
        // trimmed to the last ten, like the file would be.
        results.push_back(result);
        keep_last_results(results);
    }
    end.result = std::move(result);
    return end;
}
