#pragma once
// The Report page's model: the state the app keeps, the values the page shows, starting a
// build on a thread of its own, taking its result, the saved notice and opening the saved file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/times.h"
#include "report/report_build.h"

// What the app keeps for the Report page.
struct ReportPageState {
    std::string report_text;  // empty until a report arrived
    std::string notice;       // "Saved as …" or "It could not be saved there. …"
    std::optional<std::string> saved_path;
    uint64_t generation = 0;  // raised by every start; only its result is taken
    int32_t span = 0;         // 1: 2 hours, 2: a day, any other: 30 minutes
    bool busy = false;
    // A build asked for before a sample with rates: it starts with the first such sample.
    bool waits_for_rates = false;
};

// The page's values, named as the page names them.
struct ReportPageValues {
    int32_t span = 0;
    bool busy = false;
    std::string report_text;
    std::string notice;
    bool saved = false;  // the saved-file row shows
    bool operator==(const ReportPageValues&) const = default;
};
ReportPageValues report_page_values(const ReportPageState& state);

// 120 for span 1, 1,440 for span 2, otherwise 30.
uint32_t report_span_minutes(int32_t span);

// The folder the last report of this run was saved in, where the save dialog opens next; empty
// before one was saved. A drive's root keeps its separator ("C:\\").
std::string saved_report_folder(const ReportPageState& state);

// The name the save dialog suggests: "Varnoke report 2024-03-05 0907.txt".
std::string suggested_report_name(const LocalTime& time);

// One build for the "report" thread.
struct ReportBuildJob {
    uint32_t minutes = 0;
    ReportRequest request;
    uint64_t generation = 0;
};
// Starts the thread; false when it could not be started.
using ReportThreadStart = std::function<bool(ReportBuildJob)>;

// A thread named "report" that runs run_report_build and posts through `post`.
ReportThreadStart report_thread_start(ReportPost post);

// Raises the generation, marks the page busy and starts the build over the copies in
// `request`; a thread that cannot start leaves the page idle with its earlier text.
void start_report_build(ReportPageState& state, ReportRequest request, const ReportThreadStart& start);

// Takes a result of the current generation (busy ends, the text replaces the old one, the saved
// notice goes); drops an older one. True when it was taken, so the page needs showing again.
bool finish_report_build(ReportPageState& state, ReportResult result);

// After a save: no path changes nothing; a path without an error is the saved file; with an
// error the notice tells it and the saved file is forgotten.
void set_saved_notice(ReportPageState& state, const std::optional<std::string>& path,
                      const std::optional<std::string>& error);

// After an open of the saved file: the notice says where it was saved and, when the open failed,
// why ("Saved as {}. It did not open: {} (error {}).").
void set_open_notice(ReportPageState& state, const Result<uint32_t>& opened);

// Opens the saved file, or shows it selected in its folder; nothing without a saved file.
using ShellOpen = std::function<void(const std::string& path, bool select_in_folder)>;
void show_in_explorer(const ReportPageState& state, bool select_in_folder, const ShellOpen& open);
