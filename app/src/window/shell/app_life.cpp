#include "window/shared/history_recording.h"
#include "window/shared/glue_basics.h"
#include "window/shell/memory_trim.h"
#include "window/shell/navigation.h"
#include "window/shell/app_life.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include "actions/action_checks.h"
#include "activity/rule_trace.h"
#include "activity/short_trace.h"
#include "base/times.h"
#include "base/unicode.h"
#include "history/now_page.h"
#include "settings/admin_options.h"
#include "sys/clock.h"
#include "sys/drive_map.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "window/acting/action_glue.h"
#include "window/action_log/action_log_glue.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/expert/expert_glue.h"
#include "window/expert/expert_view_data.h"
#include "window/history/history_glue.h"
#include "window/locked_files/locked_files_glue.h"
#include "window/now/now_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/report/report_glue.h"
#include "window/rules/rules_glue.h"
#include "window/settings/settings_glue.h"
#include "window/shared/main_window.h"
#include "window/shared/program_icons.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/window_frame.h"
#include "window/startup/startup_glue.h"
#include "window/system_info/system_info_glue.h"
#include "window/system_info/test_runs_glue.h"

namespace {

// A firing disk or network rule watches what the app does for a few seconds, then logs it.
void start_short_trace(View& view, const RuleTraceRequest& request) {
    if (!view.run_later) return;
    // The page's trace is the program's only other kernel session.
    const ShortTraceWhen when{view.own_pid, view.elevated, traffic_trace_running(view)};
    if (!start_rule_short_trace(view.short_trace, request, view.rules.rules, *view.latest, when,
                                view.start_short_trace_session))
        return;
    view.run_later(
        [](View& later) {
            finish_rule_short_trace(later.short_trace, later.action_log, later.latest ? &*later.latest : nullptr,
                                    drive_device_map(), unix_seconds_now());
            refresh_action_log(later);
        },
        short_trace_seconds * 1000);
}

// The rules after a sample with rates; the Rules page follows what fired or was put back, and
// what another copy changed in the file. With no rules this only looks at the file's stamp.
void run_rules(View& view) {
    // The rules act through the same operations and clock as the user's buttons.
    if (!view.action_ops.apply) view.action_ops = system_action_ops();
    view.rule_context.ops = view.action_ops;
    view.rule_context.now = static_cast<uint64_t>(std::max<int64_t>(file_time_to_unix_seconds(view.action_ops.now()), 0));
    const RuleEvaluation result =
        evaluate_rules(view.rule_engine, view.rules, view.action_log, *view.latest, view.rule_context);
    for (const RuleTraceRequest& request : result.traces) start_short_trace(view, request);
    for (const RuleNotice& notice : result.notices) show_rule_notice(view, notice);
    if (!result.changed) return;
    // A pause a rule set ends by the pause timer; the card and the log show what was done.
    arm_pause_timer(view);
    refresh_process_list(view);
    refresh_action_log(view);
    if (view.sampler) view.sampler->wake();
    if (view.current_page == PageId::Rules && !view.window_hidden) show_rules_page(view);
}

// What the current page shows of the live charts: the busy word on the Monitor section's pages,
// the drawn apps' marks before the process list, the Now view.

// The line a wanted name selects: the name or the alternative name equal to it first, then a
// name that begins with it and " (", Varnoke's own line before others.
const AppGroup* line_named(const Snapshot& snapshot, const std::string& wanted, uint32_t own_pid) {
    const AppGroup* best = nullptr;
    int best_rank = 3;
    for (const AppGroup& line : snapshot.apps) {
        const std::string name = unicode_lower(line.name);
        int rank = 3;
        if (name == wanted || (line.subtitle && unicode_lower(*line.subtitle) == wanted)) rank = 0;
        else if (name.rfind(wanted + " (", 0) == 0) {
            const bool own = std::any_of(line.members.begin(), line.members.end(),
                                         [own_pid](const ProcessInfo& p) { return p.pid == own_pid; });
            rank = own ? 1 : 2;
        }
        if (rank < best_rank) {
            best = &line;
            best_rank = rank;
        }
    }
    return best;
}

// The start options, once, at the first shown sample after they were set: the lines to open
// and select, the page entered again with data, the expert view's choices and the selection's
// pending question.
void apply_start_options(View& view) {
    if (!view.pending_start) return;
    const StartOptions start = std::move(*view.pending_start);
    view.pending_start.reset();
    std::optional<RowTarget> target;
    if (view.latest) {
        for (const AppGroup& line : view.latest->apps)
            if (std::find(start.expand.begin(), start.expand.end(), unicode_lower(line.name)) != start.expand.end())
                view.list.expanded_lines.insert(line.key);
        if (start.select)
            if (const AppGroup* line = line_named(*view.latest, *start.select, view.own_pid))
                target = RowTarget{line->key, 0};
        if (start.select_pid) {
            for (const AppGroup& line : view.latest->apps) {
                const bool has = std::any_of(line.members.begin(), line.members.end(),
                                             [&](const ProcessInfo& p) { return p.pid == *start.select_pid; });
                if (!has) continue;
                target = RowTarget{line.key, line.members.size() < 2 ? 0 : *start.select_pid};
                break;
            }
        }
    }
    if (view.current_page != PageId::Monitor) switch_page(view, view.current_page);
    else if (start.page) {
        view.system_part = start.part;
        switch_page(view, *start.page);
    }
    apply_expert_start_options(view, start);
    if (!target) return;
    select_row_key(view.list, *target);
    if (start.strip) view.list.pending = PendingAction{target->key, target->pid, *start.strip, start.again, 0};
    if (start.confirm) refresh_process_list(view);
}

}  // namespace

void apply_sample(View& view, SampleMessage&& message) {
    if (window_gone(view)) return;
    refresh_window_frame(view);
    // Once per run, after the start-up's allocations have settled.
    if (view.samples_applied < UINT32_MAX && ++view.samples_applied == 5) schedule_memory_trim(view);
    for (const ProgramIcon& icon : message.icons) {
        const QString address = keep_program_icon(icon.key, icon.pixels, icon.width, icon.height);
        if (!address.isEmpty()) view.program_icons[icon.key] = address.toStdString();
    }
    view.new_today = std::move(message.new_today);
    view.growing = std::move(message.growing);
    take_logged_pauses(message.snapshot, view.action_log);
    view.latest = std::move(message.snapshot);
    view.latest_has_rates = message.not_first;
    if (message.not_first) run_rules(view);
    refresh_tray(view, message.not_first);
    settings_sample_step(view);
    // Once per run: the files are kept in the held folder, no longer where the user looks.
    if (!view.data_folder_move_said && held_data_folder_moved()) {
        view.data_folder_move_said = true;
        show_notice(ActingAccess(view),
                    Notice{moved_data_folder_sentence(view.data_folder), {}, tone_failed, {}, std::nullopt, true});
    }
    if (message.seen_not_saved && !view.seen_failure_said) {
        view.seen_failure_said = true;
        show_notice(ActingAccess(view), Notice{*message.seen_not_saved, "Varnoke tries again in a minute.", tone_failed,
                                               {}, std::nullopt, true});
    }
    // Also while hidden: a pause written by another copy gets its timer.
    reload_action_log(view);
    // Hidden or slow: nobody sees the pages, and their costly work stops. Their state is kept but
    // for what the Disk and network page traced, since nothing is traced until the window shows.
    const bool was_slow = view.sampling_slow;
    view.sampling_slow = message.slow || view.window_hidden;
    if (view.sampling_slow) {
        leave_traffic_page(view);
        stop_summary_thread(view);
        stop_expert_loader(view);
        if (!was_slow) schedule_memory_trim(view);
        return;
    }
    if (message.not_first) {
        record_live_sample(view.live_charts, *view.latest, monotonic_seconds());
        note_traffic_sample(view);
    }
    if (view.globals) {
        MainWindow& window = view.globals->main_window();
        // The same processor figure as the busy badge beside it: the mean of the last samples.
        const float load = view.live_charts.cpu.empty() ? view.latest->cpu_busy : recent_processor_load(view.live_charts);
        window.set_load_sentence(QString::fromStdString(load_sentence(*view.latest, load, message.not_first)));
    }
    apply_start_options(view);
    refresh_live_pages(view);
    if (view.report.waits_for_rates && view.latest_has_rates) start_report(view);
    refresh_expert_view(view);
    if (view.globals) view.globals->main_window().set_rows_ready(true);
    if (view.sample_applied) view.sample_applied();
}

void apply_open_request(View& view, const OpenRequest& request) {
    if (request.take_over || request.quit) {
        if (view.quit) view.quit();
        return;
    }
    view.window_hidden = false;
    if (view.show_window) view.show_window();
    if (view.sampler) view.sampler->wake();
    // The next shown sample enters the page again with fresh data.
    if (!view.pending_start) view.pending_start = StartOptions{};
    // An elevated copy looks up no other host or device that a handed-over request names, as
    // none that its options name.
    if (request.locked && !(view.elevated && remote_or_device_path(*request.locked))) {
        view.locked.pending = request.locked;
        switch_page(view, PageId::LockedFiles);
    } else if (request.page) {
        if (const std::optional<PageId> page = page_id_from_name(*request.page)) switch_page(view, *page);
    }
}

void quit_event_loop() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool update_sampling_rate(SamplerControl& control, bool minimised, bool hidden) {
    if (minimised) {
        control.fast = false;
        return false;
    }
    return !control.fast.exchange(!hidden) && !hidden;
}

Result<void> start_sampler(AppLife& life, SamplerSources sources) {
    // The sampler records the history that the view's pages and the report read.
    life.ui.with_view([&sources](View& view) {
        if (const std::shared_ptr<SharedHistoryRecorder> recorder = view.history_recorder)
            sources.record = [recorder](const Snapshot& snapshot, uint64_t unix_time, double previous, double start) {
                record_sampled_tick(*recorder, snapshot, unix_time, previous, start);
            };
    });
    Result<NamedThread> thread =
        start_named_thread("sampler", default_thread_stack, [&life, sources = std::move(sources)] {
            run_sampler(*life.sampler_control, *life.sampler_shared, sources, [&life](SampleMessage&& message) {
                auto shared = std::make_shared<SampleMessage>(std::move(message));
                return life.ui.post_to_ui([shared](View& view) { apply_sample(view, std::move(*shared)); },
                                          UiThread::Kind::Sample);
            });
            life.sampler_control->mark_ended();
        });
    if (!thread) return thread.error();
    life.sampler_thread = std::move(*thread);
    return {};
}

Result<void> start_instance_watcher(AppLife& life, const CopyStamp& self) {
    if (!life.claim) return {};
    Result<NamedThread> thread = start_named_thread("instance", 256 * 1024, [&life, self] {
        run_instance_watcher(*life.claim, life.data_folder, self, [&life](OpenRequest request) {
            life.ui.post_to_ui([request = std::move(request)](View& view) { apply_open_request(view, request); });
        });
    });
    if (!thread) return thread.error();
    life.watcher_thread = std::move(*thread);
    return {};
}

void close_for_exit(View& view) {
    view.closing = true;
    join_hardware_readers(view);
    end_test_panels(view);
    // The icon leaves the notification area before a staged update is put in place.
    remove_tray(view);
    stop_update_workers(view);
}

void shut_down(AppLife& life) {
    life.ui.with_view([](View& view) {
        stop_traffic_trace(view);
        stop_summary_thread(view);
        // A rule's short trace still watching stops with its session.
        view.short_trace.reset();
    });
    life.ui.with_view(end_actions_at_exit);
    // What the rules hold is put back and logged, as the timed pauses are.
    life.ui.with_view([](View& view) {
        if (!view.action_ops.apply) view.action_ops = system_action_ops();
        view.rule_context.ops = view.action_ops;
        put_back_held_at_exit(view.rule_engine, view.action_log, view.latest ? &*view.latest : nullptr,
                              view.rule_context);
    });
    // An entry still kept in memory (its write found the lock held) is not lost at exit.
    life.ui.with_view([](View& view) { log_save_unsaved(view.action_log, exit_log_lock_wait); });
    life.ui.with_view(save_rules_at_exit);
    life.ui.close_posting();
    life.ui.with_view(close_for_exit);
    life.sampler_control->stop();
    // A tick in progress may sit in a slow system call (the service list takes seconds under
    // Wine): the files are saved without it.
    if (life.sampler_control->wait_ended(sampler_exit_wait_seconds)) life.sampler_thread.join();
    life.ui.run_leftovers();
    life.ui.with_view(close_history_recorder);
    {
        std::lock_guard hold(life.sampler_shared->lock);
        save_seen_marks(life.sampler_shared->marks, today_day_number());
    }
    remove_instance_file_if_own(life.data_folder, life.own_pid);
    if (life.claim) {
        life.claim->stop_waiting();
        life.watcher_thread.join();
        life.claim.reset();
    }
}
