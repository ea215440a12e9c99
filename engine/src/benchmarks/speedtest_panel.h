#pragma once
// The internet speed test panel as a plain record, and the step that turns a finished run
// into a kept result or a notice (the window and the console both use it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/ui_rows.h"
#include "base/when_text.h"
#include "benchmarks/speedtest_run.h"
#include "benchmarks/speedtest_results.h"

// The running test as the panel sees it.
struct SpeedRunState {
    std::vector<double> live_rates;  // the running phase's rates, about one a second
    SpeedProgress progress;          // the last report
};

// The panel's texts. The latest result's fields are filled only when has_result is true.
struct SpeedPanel {
    std::string start_text;
    std::string duration_text;  // the description
    std::string latest_summary;  // the notice
    bool test_running = false;
    int32_t phase = 0;
    float progress = 0;
    std::string phase_text;
    std::string live_text;
    std::string live_unit;
    std::string live_chart;  // empty until the chart drawing exists
    std::string data_used_text;
    std::string running_status;  // the running test in one line; empty otherwise
    bool has_result = false;
    std::string latest_text;
    std::string download_value, download_detail, download_range, download_chart;
    std::string upload_value, upload_detail, upload_range, upload_chart;
    std::string delay_value;
    std::string delay_note;
    std::string servers_text;
    std::vector<SpeedVerdictRow> notes;
    std::string fitness_text;  // the latest result's fitness lines as one paragraph
    std::vector<SpeedResultRow> earlier_results;  // newest first
};

// The panel for the kept results (oldest first), the notice and the running test, with times
// in words against the local clock.
SpeedPanel speed_test_panel(const std::vector<SpeedResult>& results, const std::string& notice,
                            const std::optional<SpeedRunState>& running, const LocalClock& clock);

// One earlier result as a row.
SpeedResultRow speed_result_row(const SpeedResult& result, const LocalClock& clock);

// How a finished run ended.
enum class SpeedRunEndKind : uint8_t { Failed, Stopped, NothingMeasured, Kept, NotKept };

struct SpeedRunEnd {
    SpeedRunEndKind kind = SpeedRunEndKind::Failed;
    std::string notice;                // the panel's notice; empty when the result was kept
    std::optional<SpeedResult> result;  // the figures of a measured run
    std::optional<Error> keep_error;    // why a measured result could not be kept
};

// Turns a finished run into figures, keeps them in the results file and the in-memory list
// (which stays the file's on success, or gains the result when the file could not be written).
SpeedRunEnd finish_speed_run(const SpeedOutcome& outcome, const std::string& results_path,
                             std::vector<SpeedResult>& results, uint64_t now, uint64_t link, bool wifi);
