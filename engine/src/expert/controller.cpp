/*
 * Plain functions that move the expert view's state in answer to button presses, test options and
 * worker results, handing follow-up work back as ExpertRequests. Sub-tab choices are kept per
 * page, with page_now stored under page_monitor. The counters worker is tracked by a shared stop
 * flag: a new one cancels the old, and readings are kept only while the posting flag is still the
 * current one. Repair, timeline and awake workers start through caller-given functions whose false
 * return undoes the busy state set just before.
 */
#include "expert/controller.h"

#include <algorithm>

#include "base/unicode.h"

PaneSize expert_pane_size(double width_px, double height_px, double scale) {
    // The floor keeps a zero or tiny scale from inflating the division; e.g. 1000 px high at scale
    // 2 gives 0.4 × 500 = 200, clamped up to 220.
    const double s = std::max(scale, 0.5);
    PaneSize size;
    size.height = static_cast<float>(std::clamp(0.4 * height_px / s, 220.0, 380.0));
    // Compares logical width: 2000 px at scale 2 is 1000, below 1080, so narrow.
    size.narrow = width_px / s < 1080;
    return size;
}

std::vector<std::string_view> page_sub_tabs(int32_t page) {
    switch (page) {
        case page_monitor:
        case page_now: return {"Process", "Threads", "Modules", "Handles", "Services", "Processes"};
        case page_history: return {"Events", "Awake"};
        case page_disk_network: return {"Listening", "Connections", "Disks"};
        case page_system_info: return {"Sensors", "Cores", "Memory", "Disks", "GPU engines", "GPU programs"};
        default: return {};
    }
}

namespace {

// Lets page_now and page_monitor share one stored sub-tab and one sort.
int32_t stored_page(int32_t page) { return page == page_now ? page_monitor : page; }

}  // namespace

std::string chosen_expert_tab(const ExpertState& state, int32_t page, std::string_view fallback) {
    const auto found = state.expert_tabs.find(stored_page(page));
    return found != state.expert_tabs.end() ? found->second : std::string(fallback);
}

ExpertRequests pick_sub_tab(ExpertState& state, int32_t page, int64_t index) {
    if (state.last_expert_table) {
        const std::vector<std::string>& tabs = state.last_expert_table->sub_tabs;
        // A negative index reads as 0; one past the table's tabs stores nothing, yet the filter is
        // still emptied below.
        const uint64_t i = index < 0 ? 0 : static_cast<uint64_t>(index);
        if (i < tabs.size()) state.expert_tabs[stored_page(page)] = tabs[i];
    }
    state.expert_filter.clear();
    ExpertRequests requests;
    requests.rebuild = true;
    requests.wake_sampler = true;
    return requests;
}

ExpertRequests set_expert_filter(ExpertState& state, std::string text) {
    state.expert_filter = std::move(text);
    ExpertRequests requests;
    requests.rebuild = true;
    return requests;
}

void apply_nerd_options(ExpertState& state, int32_t page, const std::optional<std::string>& tab,
                        const std::optional<std::string>& filter) {
    if (tab) {
        // Only a name the page offers is stored, in the page's own spelling; an unknown name is
        // ignored.
        for (std::string_view name : page_sub_tabs(page))
            if (ascii_iequals(name, *tab)) {
                state.expert_tabs[stored_page(page)] = std::string(name);
                break;
            }
    }
    if (filter) state.expert_filter = *filter;
}

namespace {

std::string shown_tab(const ExpertTable& table) {
    // An out-of-range sub_tab index gives an empty name, which then keys the sort like any other.
    return table.sub_tab < table.sub_tabs.size() ? table.sub_tabs[table.sub_tab] : std::string();
}

}  // namespace

ExpertRequests choose_expert_sort(ExpertState& state, int32_t page, int64_t column) {
    state.notice.clear();
    ExpertRequests requests;
    requests.rebuild = true;
    // With no table shown, the notice is still cleared but no sort is recorded.
    if (!state.last_expert_table) return requests;
    const ExpertTable& table = *state.last_expert_table;
    // The column falls back to 0 when out of range; e.g. with 5 columns, 12 becomes 0.
    ExpertSort chosen{page == page_now ? page_monitor : page, shown_tab(table),
                      column >= 0 && static_cast<uint64_t>(column) < table.columns.size() ? static_cast<uint32_t>(column) : 0,
                      false};
    // Only the same page, tab and column flips the direction; any other choice starts ascending.
    if (state.sort && state.sort->page == chosen.page && state.sort->tab == chosen.tab &&
        state.sort->column == chosen.column)
        chosen.descending = !state.sort->descending;
    state.sort = std::move(chosen);
    return requests;
}

void apply_expert_sort(const ExpertState& state, int32_t page, ExpertTable& table) {
    if (!state.sort || state.sort->page != page || state.sort->tab != shown_tab(table)) return;
    // A column beyond this table's columns leaves the rows in their order.
    if (state.sort->column < table.columns.size()) sort_expert_rows(table.rows, state.sort->column, state.sort->descending);
}

bool show_expert_table(ExpertState& state, ExpertTable table) {
    // Comparing the whole table lets an unchanged rebuild skip updating the window.
    if (state.last_expert_table && *state.last_expert_table == table) return false;
    state.last_expert_table = std::move(table);
    return true;
}

ExpertRequests set_nerd_out(ExpertState& state, bool on) {
    state.nerd_out = on;
    ExpertRequests requests;
    if (!on) {
        state.frozen.reset();
        state.pending_tool.reset();
        state.last_expert_table.reset();
        state.sort.reset();
        // The cancel's requests, which may ask to forget readings, become the base that the flags
        // below add to.
        requests = cancel_counters_loader(state);
        state.sampler_options = {};
        state.events.reset();
        requests.forget_process = true;
    }
    // Both turning on and off re-read the search, rebuild the rows and the view, and take a
    // sample.
    requests.reparse_search = true;
    requests.rebuild_rows = true;
    requests.rebuild = true;
    requests.wake_sampler = true;
    return requests;
}

std::string_view repair_notice(uint8_t tool) {
    switch (tool) {
        case 0: return "Restarting Explorer.";
        case 1: return "Restarting the audio service.";
        default: return "Resetting the graphics driver.";
    }
}

ExpertRequests expert_action(ExpertState& state, int32_t code, const Snapshot* latest, bool process_shown,
                             const RepairStarter& start_repair) {
    ExpertRequests requests;
    switch (code) {
        case action_freeze:
            // Toggles; with no latest sample, freezing does nothing but still rebuilds the rows.
            if (state.frozen)
                state.frozen.reset();
            else if (latest)
                state.frozen = *latest;
            requests.rebuild_rows = true;
            break;
        case action_ask_repair:
        case action_ask_repair + 1:
        case action_ask_repair + 2:
            // Codes 10..12 map to tools 0..2; a new ask replaces any pending one.
            state.pending_tool = static_cast<uint8_t>(code - action_ask_repair);
            state.notice.clear();
            break;
        case action_go_ahead: {
            const std::optional<uint8_t> tool = state.pending_tool;
            state.pending_tool.reset();
            // The pending tool is used up even when nothing starts; confirming while a repair runs
            // does nothing.
            if (!tool || state.tool_running) break;
            state.tool_running = true;
            state.notice = repair_notice(*tool);
            // tool_running is set before the starter runs and undone when it is missing or fails,
            // leaving repair_done to clear it otherwise.
            if (!start_repair || !start_repair(*tool)) {
                state.tool_running = false;
                state.notice = "Varnoke could not start it.";
            }
            break;
        }
        case action_cancel: state.pending_tool.reset(); break;
        case 30:  // read the shown process's lists again
            requests.forget_process = process_shown;
            break;
        case 40:  // back to the whole PC
            requests.forget_selection = true;
            requests.rebuild_rows = true;
            break;
        default: break;
    }
    // Every code, unknown ones included, asks for a rebuild and a sample.
    requests.rebuild = true;
    requests.wake_sampler = true;
    return requests;
}

void repair_done(ExpertState& state, std::string outcome) {
    state.tool_running = false;
    state.notice = std::move(outcome);
}

CounterChoice counters_for_pane(int32_t page, std::string_view sub_tab) {
    CounterChoice choice;
    if (page == page_disk_network) {
        // Other pages and sub-tabs want no sets, which follow_counters treats as a cancel.
        choice.disk = sub_tab == "Disks";
    } else if (page == page_system_info) {
        choice.processor = sub_tab == "Cores";
        choice.memory = sub_tab == "Memory";
        choice.disk = sub_tab == "Disks";
    }
    return choice;
}

ExpertRequests cancel_counters_loader(ExpertState& state) {
    ExpertRequests requests;
    if (state.counters_loader) {
        // The set flag tells the worker to stop; once it is dropped here, keep_counter_readings
        // rejects that worker's later posts.
        state.counters_loader->store(true);
        state.counters_loader.reset();
    }
    state.counters_wanted = {};
    // Asks to forget readings only when some were kept.
    if (state.counter_readings_present) requests.forget_counter_readings = true;
    state.counter_readings_present = false;
    return requests;
}

ExpertRequests follow_counters(ExpertState& state, CounterChoice wanted, bool hidden, const CountersStarter& start) {
    if (!wanted.any()) return cancel_counters_loader(state);
    // While hidden, a running worker is kept but none is started.
    if (hidden) return {};
    if (state.counters_loader && state.counters_wanted == wanted) return {};
    ExpertRequests requests = cancel_counters_loader(state);
    state.counters_wanted = wanted;
    // A fresh flag per worker lets keep_counter_readings tell this worker's posts from an older
    // one's.
    state.counters_loader = std::make_shared<std::atomic<bool>>(false);
    // A missing or failed start leaves no worker and no wanted sets, so the next call tries again.
    if (!start || !start(state.counters_loader, wanted)) {
        state.counters_loader.reset();
        state.counters_wanted = {};
    }
    return requests;
}

bool keep_counter_readings(ExpertState& state, const StopFlag& flag) {
    if (!flag || flag->load() || flag != state.counters_loader) return false;
    state.counter_readings_present = true;
    return true;
}

void start_events_loader(ExpertState& state, uint64_t start, uint64_t end,
                         const std::function<std::vector<TimelineEvent>()>& seed, const EventsStarter& starter) {
    // Zero bounds mean no range yet, and a read already running blocks another.
    if (start == 0 || end == 0 || state.events_busy) return;
    // e.g. last read ended at 1000: a new end of 1059 is skipped, 1060 reads again.
    if (state.events && state.events->start == start && end < state.events->end + 60) return;
    state.events_busy = true;
    // seed is called only once a read is due; a failed start clears busy so a later call retries.
    if (!starter || !starter(seed ? seed() : std::vector<TimelineEvent>{}, start, end)) state.events_busy = false;
}

void events_done(ExpertState& state, TimelineRead read) {
    state.events = std::move(read);
    state.events_busy = false;
}

void start_awake_loader(ExpertState& state, const std::function<bool()>& starter) {
    // The placeholder is set before starting, so the worker's answer cannot be overwritten by it.
    state.awake_lines = AwakeLines{{"Asking Windows."}, std::nullopt};
    if (!starter || !starter()) state.awake_lines.reset();
}

SamplerOptions sampler_options_for_pane(int32_t page, std::string_view sub_tab) {
    SamplerOptions options;
    options.gpu_detail = page == page_system_info && (sub_tab == "GPU engines" || sub_tab == "GPU programs");
    return options;
}

void fill_error_texts(ExpertState& state, const std::vector<uint32_t>& codes,
                      const std::function<std::string(uint32_t)>& lookup) {
    // Cached codes are not looked up again; with no lookup an empty text is cached.
    for (uint32_t code : codes)
        if (!state.error_texts.contains(code)) state.error_texts[code] = lookup ? lookup(code) : std::string();
}

void counters_worker(const StopFlag& stop, CounterChoice choice, const CounterSource& source, const CountersPost& post,
                     const std::function<void(std::chrono::milliseconds)>& sleep) {
    if (!source.open || !source.open(choice)) return;
    sleep(std::chrono::milliseconds(400));
    if (stop->load()) return;
    for (;;) {
        // Each round posts, then sleeps 20 × 100 ms (about 2 s), checking the flag after each step
        // so a stop is seen within 100 ms.
        if (!post(source.read(), stop)) return;
        for (int i = 0; i < 20; ++i) {
            sleep(std::chrono::milliseconds(100));
            if (stop->load()) return;
        }
    }
}

CounterSource system_counter_source() {
    // The opened sets live in an optional shared by both lambdas, so read uses what open made;
    // before a successful open, read gives empty readings.
    auto counters = std::make_shared<std::optional<ExpertCounters>>();
    CounterSource source;
    source.open = [counters](CounterChoice choice) {
        *counters = open_expert_counters(choice.processor, choice.memory, choice.disk);
        return counters->has_value();
    };
    source.read = [counters] { return *counters ? read_counter_readings(**counters) : CounterReadings{}; };
    return source;
}
