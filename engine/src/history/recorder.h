#pragma once
// The history recorder: sums each tick into the open period of every kind, writes a sample record
// when a period closes, and appends the buffered records to the kind's file about once a minute.
// Nothing here locks: the caller holds the shared record's lock around every call.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/clock_ahead.h"
#include "history/files.h"

// One app line's figures in a tick.
struct AppSample {
    std::string key;
    std::string name;
    std::optional<std::string> path;
    float cpu = 0;
    uint64_t memory = 0;
    double disk = 0;
    std::optional<float> gpu;
    std::optional<double> net;
};

// One tick's figures.
struct HistorySample {
    uint32_t weight = 1;  // seconds the tick stands for
    float cpu = 0;
    uint64_t memory_used = 0;
    uint64_t memory_total = 0;
    double disk = 0;
    std::optional<float> gpu;
    bool net = false;  // net_down and net_up were measured
    double net_down = 0;
    double net_up = 0;
    std::vector<AppSample> apps;
};

struct HistoryStats {
    double time_spent = 0;  // seconds of history work in this run
    uint64_t bytes_written = 0;
    uint64_t folder_size = 0;  // as measured at start, then as the last prune found it
    bool last_write_failed = false;
    std::string last_write_error;  // why it failed: the system's text, empty when it did not
    std::vector<std::string> left_out;  // the last prune's sentences on files it left out
    std::string clock_jump = {};  // the sentence on the clock's last jump ahead in this run; empty when none
};

struct AppTotals {
    std::string key;
    std::string name;
    std::optional<std::string> path;
    double cpu = 0;
    double memory = 0;
    double disk = 0;
    double gpu = 0;
    bool has_gpu = false;
    double net = 0;
    bool has_net = false;
    double weight = 0;
};

struct PeriodTotals {
    uint64_t start = 0;
    double weight = 0;
    double cpu = 0;
    double memory_used = 0;
    double disk = 0;
    uint64_t memory_total = 0;  // the largest seen
    double gpu = 0;
    bool has_gpu = false;
    double net_down = 0;
    double net_up = 0;
    bool has_net = false;
    std::vector<AppTotals> apps;  // in order of first appearance
    std::unordered_map<std::string, size_t> app_index;
};

struct HistoryCurrentFile {
    std::string path;
    uint64_t number = 0;
    bool written = false;     // made on disk by this writer (never one found there)
    bool header_only = true;  // it holds (or would hold) only the header so far
};

struct HistoryWriter {
    std::string folder;
    HistoryKind kind = HistoryKind::Fine;
    std::string buffer;
    std::optional<HistoryCurrentFile> current;
    std::optional<PeriodTotals> open_period;
    // Per-file tables, cleared whenever a new file starts.
    std::unordered_map<std::string, uint32_t> ids;
    uint32_t ids_given = 0;
    std::vector<uint32_t> previous_ids;  // sorted
    std::unordered_map<uint32_t, double> last_listed_memory;
    uint64_t last_period_start = 0;
};

struct HistoryRecorder {
    std::string folder;
    std::array<HistoryWriter, history_kind_count> writers;
    HistoryStats stats;
    std::optional<uint64_t> last_prune;
    std::optional<double> last_flush;  // monotonic seconds
    // The previous tick's Unix and monotonic times, and how far the system clock jumped ahead
    // of the time that passed since this run began (less what it went back since): history ages
    // by the time it recorded, not by a clock set weeks ahead.
    std::optional<std::pair<uint64_t, double>> last_tick;
    uint64_t clock_ahead = 0;
    // What the folder's note said at start (clock_ahead.h), taken at the first tick.
    std::optional<ClockAhead> clock_noted;
    uint32_t keep_days = 7;
    // The monotonic clock (seconds); tests replace it.
    std::function<double()> monotonic;
};

// Each app's network bytes per second, filled whole by the activity trace, with the monotonic
// time (seconds) of the filling.
struct AppNetworkRates {
    std::optional<double> filled_at;
    std::unordered_map<std::string, double> rates;
};

// The recorder with the lock its users share: the sampler records into it, a report flushes it,
// the Disk and network page hands it the per-app network rates that each tick adds.
struct SharedHistoryRecorder {
    explicit SharedHistoryRecorder(HistoryRecorder made) : recorder(std::move(made)) {}
    std::mutex lock;
    HistoryRecorder recorder;
    AppNetworkRates net_rates;
    bool usable = true;  // false once a holder failed while holding the lock
};

// A recorder writing into folder (created on the first write), taking in how far the folder's
// note says the clock is ahead of the recorded time.
HistoryRecorder make_history_recorder(std::string folder, uint64_t keep_days);

// A system clock that moves more than this (seconds) ahead of the time that passed between two
// ticks jumped.
inline constexpr uint64_t clock_jump_seconds = 86'400;

// The sentence on a jump of the clock by that many seconds, in days to the nearest.
std::string clock_jump_text(uint64_t seconds);

// The per-tick step; now is the tick's Unix time from the system clock. A clock that jumped
// ahead closes the periods open before the jump and starts new files; no file ages by the jump,
// also after a restart: the folder keeps a note of it.
void add_history_tick(HistoryRecorder& recorder, const HistorySample& sample, uint64_t now);

// Closes the writer's open period into its buffer, starting a new file first when needed.
void record_history_sample(HistoryWriter& writer, HistoryStats& stats);

// Appends the writer's buffer to its current file. A failed append leaves the file as it was;
// a file it never wrote to stays the writer's, so that a full disk does not leave a file per try.
void flush_history_file(HistoryWriter& writer, HistoryStats& stats);

// Forgets the current file and its tables and empties the buffer; the open period stays.
void reset_history_writer(HistoryWriter& writer);

// Flushes every writer (for a reader about to read the folder).
void flush_history(HistoryRecorder& recorder);

// At shutdown: writes every unfinished period as it stands and flushes every writer.
void close_history(HistoryRecorder& recorder);

// Prunes the recorder's folder (upkeep.h) with its keep-history choice and stores the size left
// as the folder size. now is Unix seconds.
void prune_history(HistoryRecorder& recorder, uint64_t now);

// A new keep-history choice; the next tick prunes with it when it changed.
void set_history_keep_days(HistoryRecorder& recorder, uint64_t keep_days);

// Seconds a tick stands for: the time since the previous tick started, rounded, 1 to 2^32 - 1;
// 1 without a previous tick.
uint32_t history_tick_weight(std::optional<double> previous_tick_start, double tick_start);
