#pragma once
// The troubleshooting report as a document: one plain-text account of the PC over a span, what
// runs now, what starts by itself, Windows' crash records and what Varnoke did. Built from
// readings handed in; it reads no clock and no Windows state of its own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/log.h"
#include "activity/events.h"
#include "base/times.h"
#include "base/when_text.h"
#include "hardware/inventory.h"
#include "history/loader.h"
#include "processes/snapshot.h"
#include "startup/startup_items.h"
#include "sys/env.h"

// Everything the document is written from; the caller owns what it points to.
struct ReportInputs {
    const LoadedHistory* history = nullptr;      // the history read for the span; none reads as empty
    std::span<const StartupItem> startup_items;  // as the startup list gives them
    bool startup_lists_present = true;           // the system has those lists (not Linux)
    std::span<const ProblemEvent> problems;      // Windows' crash records of the last 7 days, newest first
    const Error* problems_failure = nullptr;     // why a log of them could not be read, if one could not
    bool problems_absent = false;                // the system keeps no such records (Linux)
    OwnSystem system = own_system();             // whose ways of starting Varnoke the texts name
    std::span<const LogEntry> log_entries;       // the action log, oldest first
    std::string_view log_read_error;             // why the action log could not be read; empty when it was
    const LocalClock* clock = nullptr;           // file times to local time; none gives empty times
    std::string version;
    uint64_t span_start = 0;             // Unix seconds
    uint64_t span_end = 0;               // Unix seconds: the moment the report is made
    const Snapshot* snapshot = nullptr;  // the latest sample, when there is one
    const HardwareInfo* hardware = nullptr;  // the inventory, when there is one
    LocalTime made_at;
    uint32_t span_minutes = 0;
};

// The whole document, from its title to "End of the report."; every line ends in one LF.
std::string report_sections(const ReportInputs& inputs);

// ---- The wording every section shares ----

// "the last 30 minutes", "the last 2 hours", "the last day", "the last 3 days".
std::string span_words(uint32_t minutes);

// "5 March 2023" and "09:05".
std::string report_date_text(const LocalTime& time);
std::string report_time_text(const LocalTime& time);

// A name cut to 40 characters ("…" as the 40th when cut) and padded with spaces to 40.
std::string name_cell(std::string_view name);

// text padded on the left with spaces to width characters; a longer text is kept whole.
std::string right_aligned(std::string_view text, size_t width);

// The file time of a Unix moment, the largest file time when it does not fit.
uint64_t report_file_time(uint64_t unix_seconds);
