#pragma once
// The expert view's controller as plain functions over the state it keeps (`ExpertState`,
// owned by the window's view) and explicit inputs. What reaches beyond that state (rebuilding
// the process rows, forgetting the selection, waking the sampler) comes back as requests that
// the caller carries out; starting a worker is a function the caller gives, which says whether
// the thread started.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/events.h"
#include "expert/counters.h"
#include "expert/expert_table.h"
#include "processes/sampler_options.h"
#include "processes/snapshot.h"

// Pages of the main window.
inline constexpr int32_t page_monitor = 0;
inline constexpr int32_t page_history = 1;
inline constexpr int32_t page_disk_network = 2;
inline constexpr int32_t page_system_info = 7;
inline constexpr int32_t page_now = 12;

// Action codes of the expert view's buttons.
inline constexpr int32_t action_freeze = 1;
inline constexpr int32_t action_ask_repair = 10;  // 10, 11, 12: the three repairs
inline constexpr int32_t action_go_ahead = 20;
inline constexpr int32_t action_cancel = 21;

// The counter sets a counters worker reads.
struct CounterChoice {
    bool processor = false;
    bool memory = false;
    bool disk = false;
    bool any() const { return processor || memory || disk; }
    bool operator==(const CounterChoice&) const = default;
};

// The counters worker's stop flag, shared with the worker.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

// One event of the History page's timeline: Windows' worded events and the program's own (kind
// 0 a program started, 1 one ended, 14 an action-log entry), in Unix seconds.
using TimelineEvent = SystemEvent;

// The last timeline read: the range it covers (Unix seconds), its events, and why Windows' logs
// could not all be read, if they could not.
struct TimelineRead {
    uint64_t start = 0;
    uint64_t end = 0;
    std::vector<TimelineEvent> events;
    std::optional<Error> failure;
};

// What keeps the PC awake: one text per thing, or one message on why the list cannot be shown.
struct AwakeLines {
    std::vector<std::string> lines;
    std::optional<std::string> message;
};

// The column the user sorted a table by: the page and sub-tab name say which table.
struct ExpertSort {
    int32_t page = 0;
    std::string tab;
    uint32_t column = 0;
    bool descending = false;
    bool operator==(const ExpertSort&) const = default;
};

struct ExpertState {
    bool nerd_out = false;
    std::map<int32_t, std::string> expert_tabs;  // chosen sub-tab per page; page 12 kept as 0
    std::string expert_filter;
    std::optional<ExpertSort> sort;
    std::optional<ExpertTable> last_expert_table;
    std::map<uint32_t, std::string> error_texts;  // Windows' message per error code, for the run
    std::optional<uint8_t> pending_tool;          // 0 Explorer, 1 audio service, 2 graphics driver
    bool tool_running = false;
    std::string notice;
    std::optional<Snapshot> frozen;  // the sample the process list shows while frozen
    // The counters worker.
    StopFlag counters_loader;
    CounterChoice counters_wanted;
    bool counter_readings_present = false;  // the caller keeps the readings themselves
    SamplerOptions sampler_options;
    // The timeline and the awake list.
    bool events_busy = false;
    std::optional<TimelineRead> events;
    std::optional<AwakeLines> awake_lines;  // absent until first asked; kept when the view turns off
};

// What the caller does after a controller call.
struct ExpertRequests {
    bool rebuild = false;           // run the expert view's build again
    bool rebuild_rows = false;      // rebuild the process list's rows
    bool forget_selection = false;  // the process list's selection and the shown process
    bool forget_process = false;    // the shown process's lists and thread caches (read again)
    bool wake_sampler = false;      // take a sample now
    bool reparse_search = false;    // read the search box again (filters on, or plain words)
    bool forget_counter_readings = false;
    bool operator==(const ExpertRequests&) const = default;
};

// ---- Size of the pane ----

struct PaneSize {
    float height = 300;  // logical pixels
    bool narrow = false;
};

// 0.4 of the window's height in logical pixels, within 220..380; narrow below 1,080 logical
// pixels wide. The scale counts as 0.5 when below it.
PaneSize expert_pane_size(double width_px, double height_px, double scale);

// ---- Sub-tabs and filter ----

// The sub-tabs a page offers, the default first; empty for pages without them.
std::vector<std::string_view> page_sub_tabs(int32_t page);

// The sub-tab stored for the page, else `fallback`.
std::string chosen_expert_tab(const ExpertState& state, int32_t page, std::string_view fallback);

// A sub-tab was picked on the shown table: stores its name for the page when the index is one
// of the table's; always empties the filter and wakes the sampler.
ExpertRequests pick_sub_tab(ExpertState& state, int32_t page, int64_t index);

ExpertRequests set_expert_filter(ExpertState& state, std::string text);

// The test options `--nerd-tab` (a sub-tab of the page, any case) and `--nerd-filter`.
void apply_nerd_options(ExpertState& state, int32_t page, const std::optional<std::string>& tab,
                        const std::optional<std::string>& filter);

// ---- Sorting ----

// A column was chosen on the shown table: a number outside its columns (12 among them) counts as
// 0; the same column of the same table again turns the order round. Empties the notice.
ExpertRequests choose_expert_sort(ExpertState& state, int32_t page, int64_t column);

// Sorts the table's rows when a sort was chosen for this page and the table's sub-tab.
void apply_expert_sort(const ExpertState& state, int32_t page, ExpertTable& table);

// ---- Showing a table ----

// Keeps the table as the one shown; false when it equals the one already shown, so the window
// is left alone.
bool show_expert_table(ExpertState& state, ExpertTable table);

// ---- Turning the view on and off ----

// Off forgets the shown table, its sort, the pending repair, the frozen list, the counters worker and the
// sampler options; the error texts stay.
ExpertRequests set_nerd_out(ExpertState& state, bool on);

// ---- Buttons ----

// Starts a repair's thread; false when the thread could not be started.
using RepairStarter = std::function<bool(uint8_t tool)>;

// The action callback. `latest` is the latest sample (null when none), which freezing copies;
// `process_shown` says whether the process pane shows a process.
ExpertRequests expert_action(ExpertState& state, int32_t code, const Snapshot* latest, bool process_shown,
                             const RepairStarter& start_repair);

// A repair's thread ended: its outcome becomes the notice.
void repair_done(ExpertState& state, std::string outcome);

// ---- The counters worker ----

// The sets the pane wants: page 7's Cores, Memory or Disks sub-tab, page 2's Disks sub-tab.
CounterChoice counters_for_pane(int32_t page, std::string_view sub_tab);

// Starts a counters worker; false when the thread could not be started.
using CountersStarter = std::function<bool(StopFlag stop, CounterChoice choice)>;

// Keeps the worker in step with the pane: none while hidden or sampling slowly, the same one for
// the same sets, else the old one cancelled and a new one started.
ExpertRequests follow_counters(ExpertState& state, CounterChoice wanted, bool hidden, const CountersStarter& start);

// Sets the running worker's stop flag and forgets it and its readings.
ExpertRequests cancel_counters_loader(ExpertState& state);

// The readings that a worker posted are kept only when its flag was not set meanwhile.
bool keep_counter_readings(ExpertState& state, const StopFlag& flag);

// ---- The timeline and the awake list ----

// Starts the events worker with the seeded events and the range; false when it did not start.
using EventsStarter = std::function<bool(std::vector<TimelineEvent> seeded, uint64_t start, uint64_t end)>;

// Reads the timeline when due: not while a read runs, and not again for the same start until the
// end has moved a minute. `seed` gives the events the program saw itself, asked only when due.
void start_events_loader(ExpertState& state, uint64_t start, uint64_t end,
                         const std::function<std::vector<TimelineEvent>()>& seed, const EventsStarter& starter);

// The events worker's answer.
void events_done(ExpertState& state, TimelineRead read);

// Starts the awake worker: the list reads "Asking Windows." until it answers; a worker that did
// not start leaves the list absent, so a later build asks again.
void start_awake_loader(ExpertState& state, const std::function<bool()>& starter);

// ---- The sampler's options per pane ----

// Page 7's GPU sub-tabs ask for the GPU lists; the process pane sets its own.
SamplerOptions sampler_options_for_pane(int32_t page, std::string_view sub_tab);

// ---- Error texts of the action log ----

// Fills the cache for every code not in it yet, with `lookup` (Windows' message).
void fill_error_texts(ExpertState& state, const std::vector<uint32_t>& codes,
                      const std::function<std::string(uint32_t)>& lookup);

// The repairs' "in progress" notices.
std::string_view repair_notice(uint8_t tool);

// ---- The counters worker's job ----

// Where the worker's readings come from: opening the chosen sets (false when none opened) and
// one collection of every open set.
struct CounterSource {
    std::function<bool(CounterChoice)> open;
    std::function<CounterReadings()> read;
};

// The PC's counter sets: `open` opens the chosen ones, `read` collects them and builds a reading.
CounterSource system_counter_source();

// Hands one reading to the window's queue (tests call back directly); false when the post
// failed, which ends the worker.
using CountersPost = std::function<bool(CounterReadings readings, StopFlag flag)>;

// The "nerd-counters" thread body: opens the sets, waits 400 ms, then posts a reading about
// every 2 s, checking the stop flag every 100 ms; ends when stopped, when no set opened, or
// when a post fails.
void counters_worker(const StopFlag& stop, CounterChoice choice, const CounterSource& source, const CountersPost& post,
                     const std::function<void(std::chrono::milliseconds)>& sleep);
