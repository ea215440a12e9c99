/*
 * Connects the expert panel in the window to the expert model and to worker threads.
 * refresh_expert_view collects an ExpertViewInput from the ExpertAccess references, runs
 * expert_view_model, copies a changed table into ExpertViewData and passes the ExpertRequests it
 * returns to carry_out. Each panel handler updates ExpertState through a controller call and
 * passes the returned requests to carry_out in the same way. Slow reads run on detached named
 * threads. Their results come back as continuations posted through the WorkerGate to the UI
 * thread, where they write into the pane state and rebuild. connect_expert_view sends the QML
 * signals to these handlers through with_view_or_later.
 */
#include "window/expert/expert_glue.h"

#include <QCursor>
#include <QQuickWindow>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "actions/log.h"
#include "activity/events.h"
#include "activity/handles.h"
#include "base/text.h"
#include "base/times.h"
#include "console/start_options.h"
#include "expert/controller.h"
#include "expert/costs_pane.h"
#include "expert/loaders.h"
#include "expert/repairs.h"
#include "expert/view_model.h"
#include "expert/whole_pc.h"
#include "hardware/driver_library.h"
#include "hardware/driver_status_rows.h"
#include "hardware/part_lines.h"
#include "processes/sampler.h"
#include "sys/clock.h"
#include "sys/connections.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/localtime.h"
#include "sys/own_usage.h"
#include "sys/power_tool.h"
#include "sys/process_deep.h"
#include "sys/process_facts.h"
#include "sys/threads.h"
#include "sys/window_details.h"
#include "window/expert/expert_view_data.h"
#include "window/shared/main_window.h"
#include "window/shared/main_window_handle.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

// Null when window_live reports no live window, so callers skip every write to the panel and still
// update the state.
ExpertViewData* live_data(const ExpertAccess& view) {
    return window_live(view.globals) ? view.expert_view_data : nullptr;
}

// The PageId's underlying value, which is the page index the controller calls take.
int32_t page_number(const ExpertAccess& view) { return static_cast<int32_t>(view.current_page); }

// The most handles the pane's Handles section lists.
constexpr size_t expert_handle_limit = 20'000;

// Runs `job` on a thread of its own; its continuation reaches the UI thread through the gate
// and waits there for a busy View rather than being dropped. False when no thread started.
template <class Job>
bool start_worker(const std::shared_ptr<WorkerGate>& gate, const char* name, Job job) {
    // The job runs on the worker thread. The gate's lock is held while gate->ui is checked and the
    // continuation is posted. When gate->ui is null, the continuation is discarded.
    Result<NamedThread> thread = start_named_thread(name, default_thread_stack, [gate, job = std::move(job)]() mutable {
        std::function<void(View&)> then = job();
        std::lock_guard hold(gate->lock);
        if (gate->ui) gate->ui->post_to_ui(std::move(then));
    });
    // When the thread could not start, the job never runs, and the caller learns this from the
    // false result.
    if (!thread) return false;
    // The thread is never joined, so its only way back is the continuation posted through the
    // gate.
    thread->detach();
    return true;
}

// The sample's file name of a process (not its label); empty when the sample lacks it.
std::string process_file_name(const ExpertAccess& view, uint32_t pid) {
    // Searches every member of every app group, and the first pid match decides the result. A
    // match without facts also gives an empty name.
    if (view.latest)
        for (const AppGroup& line : view.latest->apps)
            for (const ProcessInfo& p : line.members)
                if (p.pid == pid) return p.facts ? p.facts->name : std::string();
    return {};
}

// "nerd-read": one read of the shown process, stored under its pid.
bool start_process_read(const ExpertAccess& view, const std::string& kind, uint32_t pid) {
    // Copied out here because the worker lambda captures only kind, pid, elevated and name by
    // value, so it reads no View field.
    const bool elevated = view.elevated;
    const std::string name = process_file_name(view, pid);
    return start_worker(view.workers, "nerd-read", [kind, pid, elevated, name]() -> std::function<void(View&)> {
        // Modules and handles have their own reads. Any other kind falls through to the deep read
        // below.
        if (kind == read_modules) {
            // Held in a shared_ptr so the continuation stays copyable, as std::function requires,
            // whatever the listing's own type.
            auto listing = std::make_shared<ModuleListing>(list_loaded_modules(pid, elevated));
            return [pid, listing](View& app) {
                ExpertAccess v = app;
                // The result is stored with its pid so the pane can tell which process it
                // describes. deep_read_done then marks this kind of read as finished for that pid.
                v.expert_pane.modules = std::pair{pid, std::move(*listing)};
                deep_read_done(v.expert_pane, read_modules, pid);
                refresh_expert_view(v);
            };
        }
        if (kind == read_handles) {
            // The listing is capped at expert_handle_limit entries.
            auto answer = std::make_shared<HandlesAnswer>(list_open_handles(pid, expert_handle_limit));
            return [pid, answer](View& app) {
                ExpertAccess v = app;
                v.expert_pane.handles = std::pair{pid, std::move(*answer)};
                deep_read_done(v.expert_pane, read_handles, pid);
                refresh_expert_view(v);
            };
        }
        auto deep = std::make_shared<ProcessDeepDetails>(read_process_deep_details(pid));
        // The problem events are matched by the file name taken from the sample before the thread
        // started.
        const std::optional<uint64_t> crashes = problems_of_program(system_problem_events(30), name);
        return [pid, deep, crashes](View& app) {
            ExpertAccess v = app;
            v.expert_pane.deep = std::pair{pid, std::move(*deep)};
            // A missing count clears any earlier one, so the count of a previously shown process
            // does not linger.
            if (crashes) v.expert_pane.crashes = std::pair{pid, *crashes};
            else v.expert_pane.crashes.reset();
            deep_read_done(v.expert_pane, read_deep, pid);
            refresh_expert_view(v);
        };
    });
}

// "nerd-counters": posts a reading about every 2 s until its flag is set; a reading that
// arrives after the flag was set is dropped.
bool start_counters(const ExpertAccess& view, StopFlag stop, CounterChoice choice) {
    const std::shared_ptr<WorkerGate> gate = view.workers;
    Result<NamedThread> thread = start_named_thread("nerd-counters", default_thread_stack, [gate, stop, choice] {
        // Returns false when the gate has no UI. Otherwise it returns what post_to_ui returns.
        const CountersPost post = [gate](CounterReadings readings, StopFlag flag) {
            std::lock_guard hold(gate->lock);
            if (!gate->ui) return false;
            auto shared = std::make_shared<CounterReadings>(std::move(readings));
            return gate->ui->post_to_ui([shared, flag](View& app) {
                ExpertAccess v = app;
                // keep_counter_readings decides from the flag whether this reading is still
                // wanted. A reading that is not wanted leaves the stored readings untouched.
                if (!keep_counter_readings(v.expert, flag)) return;
                v.counter_readings = std::move(*shared);
                refresh_expert_view(v);
            });
        };
        // Sleeping is handed in as a callable, so counters_worker paces itself through it rather
        // than sleeping directly.
        counters_worker(stop, choice, system_counter_source(), post,
                        [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
    });
    if (!thread) return false;
    thread->detach();
    return true;
}

// "nerd-events": Windows' events of the History span merged with the program's own.
bool start_events(const ExpertAccess& view, std::vector<TimelineEvent> seeded, uint64_t start, uint64_t end) {
    return start_worker(view.workers, "nerd-events",
                        [seeded = std::move(seeded), start, end]() mutable -> std::function<void(View&)> {
                            // The seeded events and the span are moved into the read. System
                            // events come from a callable, so read_timeline itself calls no system
                            // API.
                            auto read = std::make_shared<TimelineRead>(read_timeline(
                                std::move(seeded), start, end,
                                [](uint64_t from, uint64_t to) { return read_system_events(from, to); }));
                            return [read](View& app) {
                                ExpertAccess v = app;
                                events_done(v.expert, std::move(*read));
                                refresh_expert_view(v);
                            };
                        });
}

// "nerd-awake": what keeps the PC awake.
bool start_awake(const ExpertAccess& view) {
    const bool elevated = view.elevated;
    return start_worker(view.workers, "nerd-awake", [elevated]() -> std::function<void(View&)> {
        // The power-request tool runner is handed in, so the read runs it through that callable.
        auto lines = std::make_shared<AwakeLines>(read_power_requests(elevated, run_power_requests_tool));
        return [lines](View& app) {
            ExpertAccess v = app;
            v.expert.awake_lines = std::move(*lines);
            refresh_expert_view(v);
        };
    });
}

// The repair's end: the notice, its log entry, the Action log page and the pane.
void finish_repair(ExpertAccess view, const RepairOutcome& outcome) {
    // Order: the notice goes into the state first, then the log entry stamped with the current
    // file time, then the Action log page refresh, and the pane rebuild comes last so it sees the
    // new notice.
    repair_done(view.expert, outcome.message);
    log_append(view.action_log, repair_log_entry(outcome, file_time_now()));
    view.shell.refresh(Refresh::ActionLog);
    refresh_expert_view(view);
}

// "nerd-control": carries out a confirmed repair.
bool start_repair(const ExpertAccess& view, uint8_t tool) {
    const bool elevated = view.elevated;
    return start_worker(view.workers, "nerd-control", [elevated, tool]() -> std::function<void(View&)> {
                            // run_repair runs on the worker. Only the outcome, copied, crosses
                            // into the continuation that finishes on the UI thread.
                            const RepairOutcome outcome = run_repair(elevated, tool, system_repair_calls());
                            return [outcome](View& v) { finish_repair(v, outcome); };
                        });
}

// None when the process list has no selected row. Otherwise the row's key and pid.
std::optional<ProcessSelection> list_selection(const ExpertAccess& view) {
    if (!view.list_selected) return std::nullopt;
    return ProcessSelection{view.list_selected->key, view.list_selected->pid};
}

// The callbacks hold `view`: the access is for the call at hand only.
ProcessPaneAccess pane_access(ExpertAccess& view) {
    ProcessPaneAccess access;
    access.shown.keep = [&view](uint32_t pid, uint64_t start) {
        // Replaces any held handle with one opened for this pid and start time, and reports
        // whether it opened.
        view.shown_process = open_process_started_at(pid, start);
        return static_cast<bool>(view.shown_process);
    };
    access.shown.exit_code = [&view]() -> std::optional<uint32_t> {
        // No exit code when no handle is held.
        return view.shown_process ? process_exit_code(view.shown_process) : std::nullopt;
    };
    access.shown.drop = [&view] { view.shown_process.reset(); };
    access.shown.now = file_time_now;
    access.start_read = [&view](const std::string& kind, uint32_t pid) { return start_process_read(view, kind, pid); };
    access.start_addresses = thread_start_addresses;
    access.service_tags = thread_service_tags;
    return access;
}

// Steps run in a fixed order. The list's selection is cleared before the pane forgets its process,
// and the search is reparsed before the list refresh. The rebuild runs last so it sees every
// change. The rebuild calls refresh_expert_view, which calls this again with rebuild cleared, so
// the recursion goes one level deep.
void carry_out(ExpertAccess& view, const ExpertRequests& requests) {
    if (requests.forget_selection) {
        ListChange clear;
        clear.clear_selection = true;
        view.shell.change_process_list(clear);
        // forget_shown gets the shown callbacks so it can drop the held process handle.
        forget_shown(view.expert_pane, pane_access(view).shown);
    }
    if (requests.forget_process) read_again(view.expert_pane);
    if (requests.reparse_search) {
        ListChange search;
        search.nerd_out = view.expert.nerd_out;
        view.shell.change_process_list(search);
    }
    if (requests.forget_counter_readings) view.counter_readings.reset();
    // A rebuilt row set and a reparsed search share one list refresh.
    if (requests.rebuild_rows || requests.reparse_search) view.shell.refresh(Refresh::ProcessList);
    // Waking needs a sampler, so in tests without one the request is ignored.
    if (requests.wake_sampler && view.sampler) view.sampler->wake();
    if (requests.rebuild) refresh_expert_view(view);
}

void write_panel_height(const ExpertAccess& view) {
    // Without a live window or a QQuickWindow the panel keeps its current height.
    if (!window_live(view.globals)) return;
    const QQuickWindow* window = view.globals->window();
    if (!window) return;
    // The logical size and pixel ratio are turned into the panel height and the narrow flag by
    // nerd_pane_size.
    const PaneSize size = nerd_pane_size(window->width(), window->height(), window->devicePixelRatio());
    view.main->set_nerd_panel_height(size.height);
    view.main->set_narrow(size.narrow);
}

// The System info pane's own inputs: the driver's lines and the sensor rows from the window's
// hardware reader, and the internet speed test's last run (its sub-tab offered on the Network part).
HardwarePaneInput expert_hardware_input(const ExpertAccess& view) {
    HardwarePaneInput hardware;
    // The driver rows combine the latest hardware sample, the monitor text and the driver modules
    // built into the program.
    hardware.driver_lines = driver_status_rows(view.hardware_sample, view.monitor_text, driver_modules_built_in());
    hardware.sensor_rows = collect_sensor_rows(view.sensor_history);
    // A pointer into the View's optional, valid only while the build runs. It is null before any
    // speed test has run.
    hardware.speed_result = view.speed_last_run ? &*view.speed_last_run : nullptr;
    // The speed sub-tab is offered only while the Network part is shown.
    hardware.speed_tab = view.shown_part == part_key(PartKind::Network);
    hardware.speed_running = view.speed_running;
    return hardware;
}

// A picked window's process on the Monitor page: its line opened when the choice asks, the page
// shown, then the row selected.
void show_picked(const ExpertAccess& view, const PickedWindowChoice& choice) {
    // Precondition: choice.line_key holds a value, because it is dereferenced without a check.
    // Both callers test it first.
    ListChange expand;
    expand.expand_line = *choice.line_key;
    // The line is expanded only when the choice asks. The Monitor page is switched to before the
    // selection so the row is selected on the page that shows it.
    if (choice.expand) view.shell.change_process_list(expand);
    view.shell.switch_page(PageId::Monitor);
    ListChange select;
    select.select = RowTarget{*choice.line_key, choice.pid};
    view.shell.change_process_list(select);
    view.shell.refresh(Refresh::ProcessList);
}

void empty_filter(ExpertAccess& view) {
    // Clears both the state's filter and the panel's text so the two agree. The panel write is
    // skipped without a live window.
    view.expert.expert_filter.clear();
    if (ExpertViewData* data = live_data(view)) data->set_filter_text(QString());
}

}  // namespace

PaneSize nerd_pane_size(double logical_width, double logical_height, double pixel_ratio) {
    // A non-finite ratio counts as 1.0, and anything below 0.5 counts as 0.5. For example, a
    // 1000×800 logical window at ratio 1.5 is passed on as 1500×1200 with scale 1.5.
    const double scale = std::isfinite(pixel_ratio) ? std::max(pixel_ratio, 0.5) : 1.0;
    return expert_pane_size(logical_width * scale, logical_height * scale, scale);
}

void write_expert_table(ExpertViewData& data, const ExpertTable& table) {
    data.sub_tabs().rewrite(table.sub_tabs);
    // Clamped so it fits the int property. A sub-tab index of 5,000,000,000 would arrive as
    // 2147483647.
    data.set_sub_tab(static_cast<int>(std::min<uint64_t>(table.sub_tab, INT32_MAX)));
    data.set_table_caption(QString::fromStdString(table.title));
    data.set_table_note(QString::fromStdString(table.lead));
    data.columns().rewrite(table.columns);
    // The widths are copied into a vector of doubles because the column_widths model holds
    // doubles.
    data.column_widths().rewrite(std::vector<double>(table.widths.begin(), table.widths.end()));
    data.rows().rewrite(table.rows);
    // split_facts divides the facts between the left and right columns of the panel.
    const FactColumns facts = split_facts(table.facts);
    data.facts_left().rewrite(facts.left);
    data.facts_right().rewrite(facts.right);
    data.buttons().rewrite(table.buttons);
    data.set_summary(QString::fromStdString(table.summary));
    data.set_empty_text(QString::fromStdString(table.empty_text));
    data.set_filtered(table.filtered);
    data.set_idle(table.idle);
}

// The input holds pointers into the View and lambdas capturing `view` by reference. They are valid
// only during this call, and the build is expected not to keep them.
void refresh_expert_view(ExpertAccess view) {
    write_panel_height(view);
    const LocalClock clock = system_local_clock();
    ExpertViewInput input;
    input.page = page_number(view);
    input.sample = view.latest ? &*view.latest : nullptr;
    input.own_pid = view.own_pid;
    input.elevated = view.elevated;
    // A slow sampling pace is treated like a hidden window.
    input.hidden = view.window_hidden || view.sampling_slow;
    input.clock = clock;
    input.selection = list_selection(view);
    input.search_filters = view.list_query.filters.size();
    input.process = pane_access(view);
    // These starters capture `view` by reference and build their workers from it when the model
    // calls them during the build.
    input.start_events = [&view](std::vector<TimelineEvent> seeded, uint64_t start, uint64_t end) {
        return start_events(view, std::move(seeded), start, end);
    };
    input.start_awake = [&view] { return start_awake(view); };
    input.now_seconds = monotonic_seconds();
    input.list_connections = list_connections;
    input.start_counters = [&view](StopFlag stop, CounterChoice choice) { return start_counters(view, stop, choice); };
    input.counter_readings = view.counter_readings ? &*view.counter_readings : nullptr;
    input.log_entries = &view.action_log.entries;
    input.error_text = system_error_text;
    input.windows = &view.windows_page.windows;
    input.selected_window_key = view.windows_page.selected;
    input.window_details = [](uint64_t window) { return read_window_details(window); };
    input.history_start = view.history_from;
    input.history_end = view.history_to;
    input.seed_events = [&view] {
        return seed_timeline_events(view.history_loaded.get(), view.action_log.entries, view.history_from,
                                    view.history_to);
    };
    // Stays empty except on the Rules page. It lives until the end of the call because input.rules
    // points at it.
    std::vector<RuleStateRow> rules;
    if (view.current_page == PageId::Rules) {
        rules = rule_rows(view.rules, view.rule_engine, view.latest ? &*view.latest : nullptr);
        // Clamped at 0 before the cast, so a file time before 1970 gives 0 rather than wrapping to
        // a huge unsigned value. For example, −5 becomes 0.
        input.unix_now = static_cast<uint64_t>(std::max<int64_t>(file_time_to_unix_seconds(file_time_now()), 0));
    }
    input.rules = &rules;
    input.startup_items = &view.startup.items;
    input.locked = view.locked.result ? &*view.locked.result : nullptr;
    // The hardware figures are gathered only for the System info page.
    if (view.current_page == PageId::SystemInfo) input.hardware = expert_hardware_input(view);
    if (view.current_page == PageId::About || view.current_page == PageId::Settings) {
        input.own_usage = own_resource_use();
        // An empty data folder is passed as none.
        input.data_folder = view.data_folder.empty() ? std::nullopt : std::optional<std::string>(view.data_folder);
        input.build_line = build_line(fmt::format("Qt {}", qVersion()), env_var("VARNOKE_RENDERER"));
    }

    const ExpertViewBuild build = expert_view_model(view.expert, view.expert_pane, view.expert_connections, input);
    // The sampler gets the options after every build, because the build may change
    // view.expert.sampler_options.
    if (view.sampler) view.sampler->set_options(view.expert.sampler_options);
    // The panel is written only when the build reports a change, a table exists and the window is
    // live.
    if (build.changed && view.expert.last_expert_table)
        if (ExpertViewData* data = live_data(view)) write_expert_table(*data, *view.expert.last_expert_table);
    ExpertRequests requests = build.requests;
    requests.rebuild = false;  // the build has just run
    carry_out(view, requests);
}

void set_nerd_out(ExpertAccess view, bool on) {
    // The panel and the shell hear of the switch only with a live window. The state below changes
    // either way.
    if (ExpertViewData* data = live_data(view)) {
        data->set_nerd_out(on);
        view.shell.nerd_out_changed(on);
    }
    const ExpertRequests requests = set_nerd_out(view.expert, on);
    // Turning off clears the filter in both the state and the panel before the shown process and
    // the connections are forgotten.
    if (!on) {
        empty_filter(view);
        // Off forgets the shown process (its handle closes) with all it read, and the connections.
        forget_shown(view.expert_pane, pane_access(view).shown);
        view.expert_connections.reset();
    }
    carry_out(view, requests);
    // A saved report carries the expert detail while the view is open: the shown one follows.
    if (view.current_page == PageId::Report) view.shell.refresh(Refresh::Report);
}

void expert_tab(ExpertAccess view, int index) {
    // A negative index from the panel counts as 0.
    ExpertRequests requests = pick_sub_tab(view.expert, page_number(view), std::max(index, 0));
    empty_filter(view);
    carry_out(view, requests);
}

void expert_command(ExpertAccess view, int code) {
    // The repair starter is passed in, so a repair thread starts only when expert_action calls it.
    // The bool passed says whether a process is shown in the pane.
    const ExpertRequests requests = expert_action(
        view.expert, code, view.latest ? &*view.latest : nullptr, view.expert_pane.shown.has_value(),
        [&view](uint8_t tool) { return start_repair(view, tool); });
    carry_out(view, requests);
}

void expert_filter_changed(ExpertAccess view, const std::string& text) {
    carry_out(view, set_expert_filter(view.expert, text));
}

void expert_row_chosen(ExpertAccess view, const std::string& key) {
    const PageId page = view.current_page;
    if (page == PageId::History) {
        // A timeline line's key is its time: the History cursor moves there (past the end: the present).
        const std::optional<float> fraction = history_event_fraction(key, view.history_from, view.history_to);
        // A key that is not a whole number leaves the cursor where it is.
        if (!fraction) return;
        view.shell.move_history_cursor(*fraction);
    } else if (page == PageId::Monitor || page == PageId::Now) {
        const std::optional<uint32_t> pid = chosen_process_id(key);
        if (!pid) return;
        // The chosen pid becomes the pane's sticky process. After the rebuild, the sampler is
        // woken so a fresh sample follows.
        view.expert_pane.sticky = *pid;
        refresh_expert_view(view);
        if (view.sampler) view.sampler->wake();
    }
}

void expert_sort_chosen(ExpertAccess view, int column) {
    carry_out(view, choose_expert_sort(view.expert, page_number(view), column));
}

void pick_window(ExpertAccess view) {
    std::optional<PointedWindow> pointed;
    // When the cursor is over this app's own visible window, that window's handle and own pid are
    // used. Otherwise the window under the pointer is asked for.
    const QQuickWindow* own = window_live(view.globals) ? view.globals->window() : nullptr;
    if (own && own->isVisible() && own->frameGeometry().contains(QCursor::pos()))
        pointed = PointedWindow{main_window_hwnd(view.globals).value_or(0), view.own_pid};
    else
        pointed = window_under_pointer();
    // Nothing happens when no window was found or its pid is 0.
    if (!pointed || pointed->pid == 0) return;
    const PickedWindowChoice choice = identify_picked_window(view.expert, view.latest ? &*view.latest : nullptr,
                                                             pointed->window, pointed->pid, view.own_pid,
                                                             main_window_hwnd(view.globals).value_or(0));
    // The process is shown only when a line was identified. The choice's requests are carried out
    // either way.
    if (choice.line_key) show_picked(view, choice);
    carry_out(view, choice.requests);
}

void stop_expert_loader(ExpertAccess view) {
    // The counters loader is cancelled first. Then the sampler options are reset to their defaults
    // and handed to the sampler.
    carry_out(view, cancel_counters_loader(view.expert));
    view.expert.sampler_options = {};
    if (view.sampler) view.sampler->set_options(view.expert.sampler_options);
}

void apply_expert_start_options(ExpertAccess view, const StartOptions& start) {
    // Turned on only when off, so an already open view is not switched again.
    if (start.nerd && !view.expert.nerd_out) set_nerd_out(view, true);
    apply_nerd_options(view.expert, page_number(view), start.nerd_tab, start.nerd_filter);
    if (start.nerd_filter)
        if (ExpertViewData* data = live_data(view)) data->set_filter_text(QString::fromStdString(*start.nerd_filter));
    if (start.point_window && view.list_windows) {
        // A list_windows result of none counts as an empty list. The first window whose title
        // contains the text ends the search, whether or not a line was identified for it.
        for (const WindowInfo& window : view.list_windows().value_or(std::vector<WindowInfo>{})) {
            if (window.title.find(*start.point_window) == std::string::npos) continue;
            const PickedWindowChoice choice = identify_picked_window(
                view.expert, view.latest ? &*view.latest : nullptr, window.hwnd, window.pid, view.own_pid,
                main_window_hwnd(view.globals).value_or(0));
            if (choice.line_key) show_picked(view, choice);
            break;
        }
    }
    // One rebuild at the end covers every change above.
    refresh_expert_view(view);
}

std::optional<uint32_t> chosen_process_id(std::string_view key) { return parse_whole_number<uint32_t>(key); }

std::optional<float> history_event_fraction(std::string_view key, uint64_t start, uint64_t end) {
    // Example with start 100 and end 200: key "150" gives 50/100 = 0.5, key "50" is raised to 100
    // and gives 0, and key "250" gives 1.5, capped at 1. With end = start = 100, key "105" gives
    // 5/1, capped at 1.
    const std::optional<uint64_t> time = parse_whole_number<uint64_t>(key);
    if (!time) return std::nullopt;
    const float from = static_cast<float>(std::max(*time, start) - start);
    const float span = end > start ? static_cast<float>(end - start) : 1.0f;
    return std::min(from / span, 1.0f);
}

void connect_expert_view(UiThread& ui, ExpertViewData& data) {
    // Each handler's arguments are copied, with each QString converted to std::string, into a
    // continuation handed to with_view_or_later. The UiThread pointer is captured, so the UiThread
    // must outlive these connections.
    UiThread* thread = &ui;
    const auto later = [thread](std::function<void(View&)> f) { with_view_or_later(*thread, std::move(f)); };
    // With `data` as the context object, Qt removes these connections when `data` is destroyed.
    QObject::connect(&data, &ExpertViewData::expert_tab, &data,
                     [later](int index) { later([index](View& v) { expert_tab(v, index); }); });
    QObject::connect(&data, &ExpertViewData::expert_command, &data,
                     [later](int code) { later([code](View& v) { expert_command(v, code); }); });
    QObject::connect(&data, &ExpertViewData::expert_filter_changed, &data, [later](const QString& text) {
        later([text = text.toStdString()](View& v) { expert_filter_changed(v, text); });
    });
    QObject::connect(&data, &ExpertViewData::expert_row_chosen, &data, [later](const QString& key) {
        later([key = key.toStdString()](View& v) { expert_row_chosen(v, key); });
    });
    QObject::connect(&data, &ExpertViewData::expert_sort_chosen, &data,
                     [later](int column) { later([column](View& v) { expert_sort_chosen(v, column); }); });
    QObject::connect(&data, &ExpertViewData::pick_window, &data, [later] { later([](View& v) { pick_window(v); }); });
}
