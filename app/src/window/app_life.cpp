/*
 * Takes each sample from the sampler thread into the View on the UI thread and runs the app's life
 * around it. apply_sample stores the sample, runs the rules, the tray and the log, and then
 * refreshes only the page that is shown, skipping page work while the window is hidden or sampling
 * is slow. switch_page enters and leaves pages, starting and stopping their loaders and threads.
 * start_sampler and start_instance_watcher start threads that only post work to the UI thread;
 * shut_down stops everything in an order that lets no posted work run on a torn-down View.
 */
#include "window/app_life.h"

#include <algorithm>

#include "activity/rule_trace.h"
#include "activity/short_trace.h"
#include "base/times.h"
#include "sys/clock.h"
#include "sys/drive_map.h"
#include "sys/env.h"
#include "sys/files.h"
#include "window/action_glue.h"
#include "window/history_view.h"
#include "window/expert_view.h"
#include "window/main_window.h"
#include "window/locked_glue.h"
#include "window/now_view.h"
#include "window/process_list_glue.h"
#include "window/report_glue.h"
#include "window/settings_glue.h"
#include "window/startup_glue.h"
#include "window/system_info_view.h"
#include "window/traffic_view.h"
#include "window/test_runs_glue.h"
#include "window/tray_qt.h"
#include "window/program_icons.h"
#include "window/rules_view.h"
#include "window/ui_globals_holder.h"
#include "window/window_frame.h"

namespace {

// Keeps only the newest live_series_length values, dropping the oldest first.
void push_value(std::deque<float>& series, float value) {
    series.push_back(value);
    while (series.size() > live_series_length) series.pop_front();
}

// With null globals, as in tests, the window never counts as gone.
bool window_gone(const View& view) { return view.globals && view.globals->window_gone(); }

// A time before 1970 clamps to 0 rather than wrapping in the unsigned cast.
uint64_t unix_now() { return static_cast<uint64_t>(std::max<int64_t>(file_time_to_unix_seconds(file_time_now()), 0)); }

// A firing disk or network rule watches what the app does for a few seconds, then logs it.
void start_short_trace(View& view, const RuleTraceRequest& request) {
    // Without run_later the trace could never be finished, so none is started.
    if (!view.run_later) return;
    const ShortTraceWhen when{view.own_pid, view.elevated, false};
    const TraceStarter start = [](const std::string& name, const TraceOptions& options) {
        return start_trace_session(name, options);
    };
    // Uses *view.latest, so this runs only after apply_sample has stored the sample.
    if (!start_rule_short_trace(view.short_trace, request, view.rules.rules, *view.latest, when, start)) return;
    // The finish reads the View as it is later; its latest sample may be absent by then, hence the
    // null check.
    view.run_later(
        [](View& later) {
            finish_rule_short_trace(later.short_trace, later.action_log, later.latest ? &*later.latest : nullptr,
                                    drive_device_map(), unix_now());
        },
        short_trace_seconds * 1000);
}

// The rules after a sample with rates; the Rules page follows what fired or was put back.
void run_rules(View& view) {
    // With no rules and nothing held there is nothing to evaluate.
    if (view.rules.rules.empty() && view.rule_engine.held.empty()) return;
    view.rule_context.now = unix_now();
    const RuleEvaluation result =
        evaluate_rules(view.rule_engine, view.rules, view.action_log, *view.latest, view.rule_context);
    for (const RuleTraceRequest& request : result.traces) start_short_trace(view, request);
    for (const RuleNotice& notice : result.notices) show_rule_notice(view, notice);
    // When nothing fired or was put back, the sampler and the Rules page are left alone.
    if (!result.changed) return;
    if (view.sampler) view.sampler->wake();
    // The Rules page is built again only when it is shown and the window is visible.
    if (view.current_page == PageId::Rules && !view.window_hidden) show_rules_page(view);
}

// What the current page shows of the live charts: the busy word on the Monitor section's pages,
// the drawn apps' marks before the process list, the Now view.
void refresh_live_pages(View& view) {
    const PageId page = view.current_page;
    // The Monitor section's four pages share the busy indicator; other pages do not show it.
    if (page == PageId::Monitor || page == PageId::History || page == PageId::DiskAndNetwork || page == PageId::Now)
        update_busy_indicator(view);
    if (page == PageId::Monitor) {
        refresh_live_chart_series(view);
        refresh_process_list(view);
    }
    if (page == PageId::Now) build_live_charts_page(view);
    if (page == PageId::History) refresh_history_page(view);
    if (page == PageId::DiskAndNetwork) load_traffic(view);
    if (page == PageId::ActionLog) refresh_action_log(view);
    if (page == PageId::Rules) show_rules_page(view);
    if (page == PageId::Windows) refresh_windows_page(view, true);
    if (page == PageId::Startup) refresh_startup_page(view);
    if (page == PageId::SystemInfo) start_summary_thread(view);
    if (page == PageId::LockedFiles) refresh_locked_page(view);
}

}  // namespace

void apply_sample(View& view, SampleMessage&& message) {
    // A sample arriving after the window went is dropped whole; even latest stays as it was.
    if (window_gone(view)) return;
    refresh_window_frame(view);
    view.new_today = std::move(message.new_today);
    view.growing = std::move(message.growing);
    for (const ProgramIcon& icon : message.icons) {
        const QString address = keep_program_icon(icon.key, icon.pixels, icon.width, icon.height);
        if (!address.isEmpty()) view.program_icons[icon.key] = address.toStdString();
    }
    const Snapshot& snapshot = message.snapshot;
    push_value(view.cpu_series, snapshot.cpu_busy);
    // A zero total gives 0 instead of dividing by zero; 4 GB used of 16 GB gives 0.25.
    push_value(view.memory_series, snapshot.mem_total == 0 ? 0.0f
                                                           : static_cast<float>(static_cast<double>(snapshot.mem_used) /
                                                                                static_cast<double>(snapshot.mem_total)));
    // The series are pushed from the reference first, because this move leaves message.snapshot
    // empty.
    view.latest = std::move(message.snapshot);
    record_applied_sample(view, message);
    note_traffic_sample(view);
    // The first sample has no rates yet, so the rules wait for the second.
    if (message.not_first) run_rules(view);
    settings_sample_step(view);
    refresh_tray(view);
    reload_action_log(view);
    // The live charts skip the first sample (no rates yet) and those taken while hidden.
    if (message.not_first && !message.slow && !view.window_hidden)
        record_live_sample(view.live_charts, *view.latest, monotonic_seconds());
    view.sampling_slow = message.slow;
    // Hidden or slow: the state is kept, nobody sees the pages.
    if (message.slow || view.window_hidden) {
        // Slow sampling keeps the summary thread while the window is visible; only hiding stops
        // it.
        if (view.window_hidden) stop_summary_thread(view);
        stop_expert_loader(view);
        stop_traffic_trace(view);
        schedule_memory_trim(view);
        return;
    }
    // The start page and expert options are applied once, on the first sample that is shown and
    // not slow, so the page opens with data.
    if (!view.start_applied) {
        view.start_applied = true;
        if (view.start.page) {
            view.system_part = view.start.part;
            switch_page(view, *view.start.page);
        }
        apply_expert_start_options(view);
    }
    // Tests without a window skip its load sentence.
    if (view.globals) {
        MainWindow& window = view.globals->main_window();
        window.set_load_sentence(QString::fromStdString(load_sentence(*view.latest, message.not_first)));
        window.set_rows_ready(true);
    }
    refresh_live_pages(view);
    refresh_expert_view(view);
    if (view.sample_applied) view.sample_applied();
}

void switch_page(View& view, PageId page) {
    // Both checks use the page before it changes, so the traffic page's enter and leave run only
    // on a real move between pages.
    if (view.current_page == PageId::DiskAndNetwork && page != PageId::DiskAndNetwork) leave_traffic_page(view);
    if (page == PageId::DiskAndNetwork && view.current_page != PageId::DiskAndNetwork) enter_traffic_page(view);
    view.current_page = page;
    // The summary thread runs only while the System information page is current.
    if (page != PageId::SystemInfo) stop_summary_thread(view);
    if (page == PageId::Rules && !window_gone(view)) show_rules_page(view);
    if (view.globals && !window_gone(view)) show_page_in_window(view.globals->main_window(), page);
    if (page == PageId::History) start_history_loader(view);
    // The Startup page reads its list on entry; every other page shows its live state at once.
    if (page == PageId::Startup) enter_startup_page(view);
    else refresh_live_pages(view);
    if (page == PageId::Settings || page == PageId::About) refresh_settings_and_about(view);
    refresh_expert_view(view);
    if (page == PageId::Report) start_report(view);
    // A page change may leave loaded data unused, so a memory trim is scheduled.
    schedule_memory_trim(view);
}

void show_page_in_window(MainWindow& window, PageId page) {
    window.set_current_page(static_cast<int>(page));
    // The Monitor section's tabs: Processes, Now, History, Disk and network.
    if (page == PageId::Monitor) window.set_monitor_tab(0);
    if (page == PageId::Now) window.set_monitor_tab(1);
    if (page == PageId::History) window.set_monitor_tab(2);
    if (page == PageId::DiskAndNetwork) window.set_monitor_tab(3);
}

void apply_open_request(View& view, const OpenRequest& request) {
    // A takeover request quits this copy and shows nothing.
    if (request.take_over) {
        if (view.quit) view.quit();
        return;
    }
    view.window_hidden = false;
    if (view.show_window) view.show_window();
    if (view.sampler) view.sampler->wake();
    // A locked-files request wins over a named page; an unknown page name still shows the window
    // on the current page.
    if (request.locked) {
        view.locked.pending = request.locked;
        switch_page(view, PageId::LockedFiles);
    } else if (request.page) {
        if (const std::optional<PageId> page = page_id_from_name(*request.page)) switch_page(view, *page);
    }
}

bool update_sampling_rate(SamplerControl& control, bool minimised, bool hidden) {
    // Minimised always means slow sampling and never a switch to fast.
    if (minimised) {
        control.fast = false;
        return false;
    }
    // True only when sampling went from slow to fast while shown: with fast false and hidden
    // false, exchange sets true and returns false, giving true; when already fast, or hidden, it
    // gives false.
    return !control.fast.exchange(!hidden) && !hidden;
}

Result<void> start_sampler(AppLife& life, SamplerSources sources) {
    // The thread captures life by reference, so life must outlive it; shut_down joins it.
    Result<NamedThread> thread =
        start_named_thread("sampler", default_thread_stack, [&life, sources = std::move(sources)] {
            run_sampler(*life.sampler_control, *life.sampler_shared, sources, [&life](SampleMessage&& message) {
                // The message moves into a shared_ptr so the posted closure carries it without a
                // copy.
                auto shared = std::make_shared<SampleMessage>(std::move(message));
                return life.ui.post_to_ui([shared](View& view) { apply_sample(view, std::move(*shared)); },
                                          UiThread::Kind::Sample);
            });
        });
    if (!thread) return thread.error();
    life.sampler_thread = std::move(*thread);
    return {};
}

Result<void> start_instance_watcher(AppLife& life, const CopyStamp& self) {
    // Without a claim no other copy can send requests, so there is nothing to watch and that is
    // not an error.
    if (!life.claim) return {};
    // A request file left from an earlier run is removed before watching starts, so it is not
    // taken as new.
    remove_file(join_path(life.data_folder, open_request_file_name));
    Result<NamedThread> thread = start_named_thread("instance", 256 * 1024, [&life, self] {
        run_instance_watcher(*life.claim, life.data_folder, self, [&life](OpenRequest request) {
            life.ui.post_to_ui([request = std::move(request)](View& view) { apply_open_request(view, request); });
        });
    });
    if (!thread) return thread.error();
    life.watcher_thread = std::move(*thread);
    return {};
}

void shut_down(AppLife& life) {
    // Traffic and actions end while the View still takes work; posting then closes before the
    // sampler is stopped.
    life.ui.with_view(stop_traffic_trace);
    life.ui.with_view(end_actions_at_exit);
    life.ui.close_posting();
    life.ui.with_view([](View& view) {
        view.closing = true;
        stop_update_workers(view);
        join_hardware_readers(view);
        end_test_panels(view);
        remove_tray(view);
    });
    // Stopping the sampler before the join lets the thread leave its loop.
    life.sampler_control->stop();
    life.sampler_thread.join();
    // Runs after the join, when the sampler can post nothing more.
    life.ui.run_leftovers();
    life.ui.with_view(close_history_recorder);
    {
        // The marks are shared with the sampler, so they are saved under its lock.
        std::lock_guard hold(life.sampler_shared->lock);
        save_seen_marks(life.sampler_shared->marks, today_day_number());
    }
    remove_instance_file_if_own(life.data_folder, life.own_pid);
    if (life.claim) {
        // Ends the watcher's wait first, otherwise the join would block.
        life.claim->stop_waiting();
        life.watcher_thread.join();
        life.claim.reset();
    }
}
