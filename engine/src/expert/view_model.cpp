/*
 * Builds the expert view's pane for the current page and keeps the view's side state in step with
 * it. expert_view_model switches on the page, and each branch may start loaders or readers through
 * the caller's hooks and name the counters and sampler options it wants. The table is then sorted
 * and stored, and the build reports whether it changed. The monitor page goes through
 * process_pane_model, which follows the selection and passes on only cached reads whose pid
 * matches the shown process.
 */
#include "expert/view_model.h"

#include <fmt/format.h>

#include "actions/carry_out.h"
#include "base/wording.h"
#include "expert/expert_detail.h"
#include "expert/holders_pane.h"
#include "expert/log_pane.h"
#include "expert/ports_pane.h"
#include "expert/process_pane.h"
#include "expert/timeline_pane.h"
#include "sys/env.h"
#include "expert/whole_pc.h"

std::vector<ExpertStartupRow> expert_startup_rows(const std::vector<StartupItem>& items) {
    std::vector<ExpertStartupRow> rows;
    rows.reserve(items.size());
    for (const StartupItem& item : items) rows.push_back({item.name, item.id, item.command, item.on});
    return rows;
}

// Formats each handle as signed decimal text and compares it with the key, returning the first
// match. A missing key or no match gives null.
const WindowInfo* selected_window(const std::vector<WindowInfo>& windows, const std::optional<std::string>& key) {
    if (!key) return nullptr;
    for (const WindowInfo& w : windows)
        if (int_text(static_cast<int64_t>(w.hwnd)) == *key) return &w;
    return nullptr;
}

PickedWindow picked_window_of(const WindowInfo& w) {
    PickedWindow picked;
    picked.title = w.title;
    picked.class_name = w.class_name;
    picked.owner_title = w.owner_title;
    picked.handle = w.hwnd;
    picked.owner = w.owner;
    picked.frame_pid = w.frame_pid;
    picked.app_pid = w.pid;
    picked.left = w.x;
    picked.top = w.y;
    picked.width = w.width;
    picked.height = w.height;
    picked.cloaked = w.cloaked;
    return picked;
}

namespace {

// Searches every member of every app group and returns the first with the pid, or null when the
// process is not in this sample.
const ProcessInfo* process_in(const Snapshot& sample, uint32_t pid) {
    for (const AppGroup& line : sample.apps)
        for (const ProcessInfo& p : line.members)
            if (p.pid == pid) return &p;
    return nullptr;
}

// The threads of the measured process not asked yet: their start addresses, and their services
// when the process hosts any.
void ask_new_threads(ProcessPaneState& pane, const ProcessDetail& measured, const ProcessInfo& process,
                     const ProcessPaneAccess& access) {
    // Only thread ids not yet in asked_threads are looked up. All of them are marked asked even
    // when a hook is absent or returns nothing for some, so each thread is asked once. merge
    // leaves entries already present in place.
    std::vector<uint32_t> fresh;
    for (const ThreadRow& t : measured.threads)
        if (!pane.asked_threads.contains(t.tid)) fresh.push_back(t.tid);
    if (fresh.empty()) return;
    if (access.start_addresses) pane.start_addresses.merge(access.start_addresses(fresh));
    if (!process.services.empty() && access.service_tags)
        pane.thread_services.merge(access.service_tags(measured.pid, fresh));
    pane.asked_threads.insert(fresh.begin(), fresh.end());
}

}  // namespace

PaneBuild process_pane_model(ProcessPaneState& pane, const ExpertState& state, const Snapshot& sample,
                             const std::optional<ProcessSelection>& selection, uint32_t own_pid, uint64_t search_filters,
                             const LocalClock& clock, const ProcessPaneAccess& access) {
    // Following the selection comes first because it sets pane.shown. With nothing shown, the
    // whole-PC card is returned with default sampler options.
    follow_selection(pane, selection, sample, access.shown, access.start_read);
    if (!pane.shown)
        return {whole_pc_card(sample, state, own_pid, search_filters, own_system() == OwnSystem::Windows), {}};

    const uint32_t pid = pane.shown->pid;
    const std::string tab = chosen_expert_tab(state, page_monitor, "Process");
    SamplerOptions options;
    // Sampler options and reads are set only while the process is still in the sample, so an ended
    // process gets default options and no new reads. GPU detail is asked only on the Process
    // sub-tab.
    if (const ProcessInfo* process = process_in(sample, pid)) {
        options.process_id = pid;
        options.gpu_detail = tab == "Process";
        if (tab == "Modules" || tab == "Threads") start_deep_read(pane, read_modules, pid, access.start_read);
        if (tab == "Handles") start_deep_read(pane, read_handles, pid, access.start_read);
        // New threads are asked only when the sample's measured detail is for this pid, since
        // process_detail may describe another process.
        if ((tab == "Threads" || tab == "Services") && sample.process_detail && sample.process_detail->pid == pid)
            ask_new_threads(pane, *sample.process_detail, *process, access);
    }

    ProcessPaneInput input;
    input.exit = pane.exit;
    // Crash counts, deep details, modules and handles are each kept with the pid they were read
    // for. Each is passed only when that pid is the shown one, so a read of a previously shown
    // process never reaches the pane.
    if (pane.crashes && pane.crashes->first == pid) input.crashes = pane.crashes->second;
    input.snapshot = &sample;
    input.start_addresses = pane.start_addresses;
    input.thread_services = pane.thread_services;
    input.filter_text = state.expert_filter;
    input.tab = tab;
    input.local_time = clock.local_time;
    input.line_key = pane.shown->key;
    if (sample.process_detail) input.measured = &*sample.process_detail;
    if (pane.deep && pane.deep->first == pid) input.deep = &pane.deep->second;
    if (pane.modules && pane.modules->first == pid) input.modules = &pane.modules->second;
    if (pane.handles && pane.handles->first == pid) input.handles = &pane.handles->second;
    if (sample.gpu_detail) input.gpu = &*sample.gpu_detail;
    input.pid = pid;
    input.own_pid = own_pid;
    return {build_process_pane(input), options};
}

namespace {

// The own process's thread count for the costs pane, or none when the own pid is not in the
// sample.
std::optional<uint32_t> own_threads(const Snapshot& sample, uint32_t own_pid) {
    const ProcessInfo* own = process_in(sample, own_pid);
    return own ? std::optional<uint32_t>(own->threads) : std::nullopt;
}

}  // namespace

ExpertViewBuild expert_view_model(ExpertState& state, ProcessPaneState& pane,
                                  std::optional<ConnectionsRead>& connections, const ExpertViewInput& input) {
    ExpertViewBuild build;
    // Nothing is built while the expert view is off or before the first sample: the default build
    // returns and no state is touched.
    if (!state.nerd_out || !input.sample) return build;
    const Snapshot& sample = *input.sample;
    // page_now is shown with the monitor's process pane.
    const int32_t page = input.page == page_now ? page_monitor : input.page;
    SamplerOptions options;
    CounterChoice wanted;
    ExpertTable table;
    const LocalTimeOf local_time = input.clock.local_time;

    switch (page) {
        case page_monitor: {
            PaneBuild built = process_pane_model(pane, state, sample, input.selection, input.own_pid,
                                                 input.search_filters, input.clock, input.process);
            table = std::move(built.table);
            options = built.options;
            break;
        }
        case page_history: {
            const std::string tab = chosen_expert_tab(state, page, "Events");
            // The events loader is called on every build with the History range. The awake loader
            // is called only on the Awake sub-tab, and only until its lines are stored.
            start_events_loader(state, input.history_start, input.history_end, input.seed_events, input.start_events);
            if (tab == "Awake" && !state.awake_lines) start_awake_loader(state, input.start_awake);
            table = build_timeline_pane(tab, state.events ? &state.events->events : nullptr, state.expert_filter,
                                        input.clock, state.awake_lines ? &*state.awake_lines : nullptr,
                                        state.events && state.events->failure ? &*state.events->failure : nullptr);
            break;
        }
        case page_disk_network: {
            const std::string tab = chosen_expert_tab(state, page, "Listening");
            wanted = counters_for_pane(page, tab);
            // The connection table is reread only when the tab wants no counters, and at most
            // every 2 s on the caller's clock. For example, after a read at 10.0, a build at 11.5
            // reuses it and one at 12.0 reads again. A failed read keeps the previous table.
            if (!wanted.any() && input.list_connections && (!connections || input.now_seconds - connections->at >= 2))
                if (auto table_read = input.list_connections())
                    connections = ConnectionsRead{input.now_seconds, std::move(*table_read)};
            table = build_ports_pane(sample, connections ? &connections->table : nullptr,
                                     input.counter_readings ? &input.counter_readings->disks : nullptr, tab,
                                     state.expert_filter);
            break;
        }
        case 3: {
            static const std::vector<RuleStateRow> none;
            table = build_rules_pane(input.rules ? *input.rules : none, input.unix_now, input.clock);
            break;
        }
        case 4: {
            static const std::vector<LogEntry> none;
            const std::vector<LogEntry>& entries = input.log_entries ? *input.log_entries : none;
            // Error texts for the logged codes are put into the state first so the lookup can find
            // them. A code without a text gives the empty string.
            fill_error_texts(state, logged_error_codes(entries), input.error_text);
            const auto message = [&state](uint32_t code) {
                const auto found = state.error_texts.find(code);
                return found != state.error_texts.end() ? found->second : std::string();
            };
            table = build_log_pane(entries, state.expert_filter, message, local_time);
            break;
        }
        case 5: {
            static const std::vector<WindowInfo> none;
            const std::vector<WindowInfo>& windows = input.windows ? *input.windows : none;
            const WindowInfo* chosen = selected_window(windows, input.selected_window_key);
            std::optional<WindowDetails> details;
            if (chosen && input.window_details) details = input.window_details(chosen->hwnd);
            uint64_t hidden = 0;
            // Counts windows that are invisible or cloaked once each, even when both hold, since
            // the bool adds 0 or 1.
            for (const WindowInfo& w : windows) hidden += !w.visible || w.cloaked;
            table = build_window_pane(chosen ? std::optional<PickedWindow>(picked_window_of(*chosen)) : std::nullopt,
                                      details, windows.size(), hidden);
            break;
        }
        case 6:
            table = build_startup_pane(
                input.startup_items ? expert_startup_rows(*input.startup_items) : std::vector<ExpertStartupRow>{},
                state.expert_filter);
            break;
        case page_system_info: {
            const std::string tab = chosen_expert_tab(state, page, "Sensors");
            wanted = counters_for_pane(page, tab);
            options = sampler_options_for_pane(page, tab);
            HardwarePaneInput hardware = input.hardware;
            hardware.snapshot = &sample;
            if (input.counter_readings) {
                hardware.cores = &input.counter_readings->cores;
                hardware.disks = &input.counter_readings->disks;
                // The counters leave compressed memory out: it is the Memory Compression process's.
                MemoryFigures memory = input.counter_readings->memory;
                const ProcessInfo* compression = find_memory_compression(sample.apps);
                memory.compressed = compression ? std::optional(compression->private_bytes) : std::nullopt;
                hardware.memory_rows = memory_breakdown_rows(memory);
            }
            hardware.gpu = sample.gpu_detail ? &*sample.gpu_detail : nullptr;
            table = build_hardware_pane(hardware, tab);
            break;
        }
        case 8: table = build_holders_pane(input.locked, local_time); break;
        case 9: table = build_report_sections_pane(expert_section_notes()); break;
        // Every page not named above gets the costs pane, with the data folder's sizes read from
        // the optional path.
        default:
            table = build_costs_pane(input.own_usage, input.own_pid, own_threads(sample, input.own_pid), input.elevated,
                                     input.build_line, input.data_folder.value_or(""),
                                     data_folder_sizes(input.data_folder));
            break;
    }

    // After the switch, the counters are set to what this page wanted, which is none for branches
    // that set no counters. The sampler options are replaced, and the table is sorted before
    // show_expert_table compares it with the shown one.
    build.requests = follow_counters(state, wanted, input.hidden, input.start_counters);
    state.sampler_options = options;
    apply_expert_sort(state, page, table);
    build.changed = show_expert_table(state, std::move(table));
    return build;
}
