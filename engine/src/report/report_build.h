#pragma once
// Gathering the troubleshooting report, its expert detail, the "report" worker and saving the
// file that users send.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/log.h"
#include "base/result.h"
#include "base/when_text.h"
#include "expert/counters.h"
#include "expert/expert_detail.h"
#include "hardware/inventory.h"
#include "history/recorder.h"
#include "processes/snapshot.h"
#include "report/report_text.h"
#include "startup/startup_items.h"

// Copies of what a report is made from; moved into build_report.
struct ReportRequest {
    std::optional<Snapshot> snapshot;  // the latest sample; none before the first
    std::vector<LogEntry> log_entries;  // the action log, oldest first
    std::string log_read_error;         // why the action log could not be read (ActionLog::read_error)
    StartupKeys startup_keys;           // the real keys or a test key
    std::optional<std::string> history_folder;  // read for the span when there is no recorder
    std::optional<HardwareInfo> hardware;       // the inventory the app already holds
    std::shared_ptr<SharedHistoryRecorder> recorder;  // the running recorder, flushed before its folder is read
    bool expert = false;  // the expert view is open: add the expert detail
};

// Where build_report reads the moment, the local clock, the startup list and Windows' crash
// records.
struct ReportSources {
    std::function<uint64_t()> now;  // file time
    LocalClock clock;
    std::function<std::vector<StartupItem>(const StartupKeys&)> startup_items;
    bool startup_lists_present = true;  // the system has the lists startup_items reads (not Linux)
    std::function<RecentProblems()> problems;  // the last 7 days, newest first
    std::function<HardwareInfo()> hardware;                // a new inventory; none leaves the section out
    // The expert detail's memory figures, given the compressed memory; none when no counter opened.
    std::function<std::optional<MemoryFigures>(std::optional<uint64_t> compressed)> memory_figures;
};
ReportSources system_report_sources();

// The report over the last `minutes`, with the expert detail when asked. Never fails: a source
// that cannot be read is told in words or leaves its section out. The history folder is read at
// the fine resolution for spans up to 60 minutes and at the minute resolution beyond.
std::string build_report(uint32_t minutes, ReportRequest request, const ReportSources& sources = system_report_sources());

// The lines of a text: separated by LF, a last line without one counts, an empty last piece not.
size_t report_line_count(std::string_view text);

// Writes the report as users send it: a UTF-8 byte-order mark, every LF written as CR LF. The
// file is replaced whole through a sibling made for this write, so a failed write leaves an
// earlier file as it was and no other file is touched; an elevated copy writes only where the
// user's own rights reach, checked as it writes (write_file_within_user_rights).
Result<void> join_crlf(const std::string& path, std::string_view text);

// The sentence the window shows for a failed save, from the code of join_crlf's error.
std::string windows_save_error_sentence(uint32_t windows_error);
std::string posix_save_error_sentence(int error_number);
std::string save_error_sentence(const Error& error);  // by the platform the program runs on

// ---- The "report" worker ----

struct ReportResult {
    std::string text;
    uint64_t generation = 0;
};

// Hands a result to the UI thread; false when it could not be posted (the text is dropped).
using ReportPost = std::function<bool(ReportResult)>;

// The thread body: builds the report and posts it with its generation.
void run_report_build(uint32_t minutes, ReportRequest request, uint64_t generation, const ReportPost& post,
                      const ReportSources& sources = system_report_sources());
