#pragma once
// The history loader: reads the files of one kind that can hold a time range and decodes them
// into the apps met and one point per recorded period. Never fails: what cannot be read is left
// out, without a message.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/files.h"
#include "history/recorder.h"

// The History page's range choice.
enum class HistoryRange : uint8_t { Hour = 0, Day = 1, Week = 2, KeptDays = 3 };

// Seconds the range spans (the kept days from keep_days, 0 read as 1, above 30 as 30).
uint64_t history_range_span(HistoryRange range, uint64_t keep_days);
// The kind of file the range reads: fine, minute, five, five.
HistoryKind history_range_kind(HistoryRange range);

struct HistoryApp {
    std::string key;
    std::string name;  // from the last definition read
    std::optional<std::string> path;
};

struct AppPoint {
    uint32_t app = 0;  // index into LoadedHistory::apps
    float cpu = 0;
    uint64_t memory = 0;
    double disk = 0;
    std::optional<float> gpu;
    std::optional<double> net;
};

// One sample record: one period of the kind read. Its lists view the storage of the
// LoadedHistory that holds it.
struct HistoryPoint {
    uint64_t time = 0;  // Unix seconds at which the period starts
    uint64_t memory_used = 0;
    uint64_t memory_total = 0;
    double disk = 0;
    double net_down = 0;
    double net_up = 0;
    uint32_t seconds = 0;  // the seconds its ticks stood for
    float cpu = 0;
    std::optional<float> gpu;
    std::span<const uint32_t> started;  // indexes into apps
    std::span<const uint32_t> ended;
    std::span<const AppPoint> apps;
    bool net = false;  // net_down and net_up are figures
    bool first_in_file = false;
};

// The lists of the points read from one file: what their started, ended and apps view.
struct HistoryLists {
    std::vector<uint32_t> ids;  // started and ended
    std::vector<AppPoint> apps;
};

// An app present in a point's file without an AppPoint was idle, with the memory of its last
// AppPoint in the same file; the present set restarts at each first_in_file point.
//
// The points' lists live in one block per file rather than in lists of their own, which keeps a
// month of points in a few allocations. Moving keeps the views valid; a copy would not, so
// there is none.
struct LoadedHistory {
    std::vector<HistoryApp> apps;      // in order of first definition
    std::vector<HistoryPoint> points;  // by time, reading order kept for equal times
    std::vector<HistoryLists> lists;   // what the points' lists view

    LoadedHistory() = default;
    LoadedHistory(LoadedHistory&&) = default;
    LoadedHistory& operator=(LoadedHistory&&) = default;
    LoadedHistory(const LoadedHistory&) = delete;
    LoadedHistory& operator=(const LoadedHistory&) = delete;
};

// Reads the files of kind that can hold part of [from, to], of those taken against to as now
// (next_history_file_taken).
LoadedHistory load_history(const std::string& folder, HistoryKind kind, uint64_t from, uint64_t to);

// The smallest number among the history files of any kind in folder that loading takes (not
// left out against now, Unix seconds); none when there are none or the folder cannot be listed.
std::optional<uint64_t> earliest_history(const std::string& folder, uint64_t now);

// What the "history" worker hands to the UI thread.
struct HistoryLoadResult {
    std::optional<uint64_t> earliest;
    std::shared_ptr<const LoadedHistory> history;
    uint64_t from = 0;
    uint64_t to = 0;
    HistoryRange range = HistoryRange::Hour;
};

// The load job in its two halves. Under the caller's lock: flush the recorder and give the folder
// path. Then, without the lock: load the span before now (Unix seconds) and find the earliest.
std::string history_load_locked_part(HistoryRecorder& recorder);
HistoryLoadResult history_load_unlocked_part(const std::string& folder, HistoryRange range, uint64_t span,
                                             uint64_t now);
