/*
 * Carries the window's acting controls into the action core and back. Each core runs through
 * act(), which moves the process list's pending action and last outcome into the ActionState for
 * the call and then returns them, then brings the notice bar and the safe-stop tick in line with
 * what the core left. The notice functions keep the state, the notice timer and the live window's
 * bar in step. The timers and signals that connect_actions makes reach these functions through
 * with_view_or_later, so they always work on a View on the UI thread. Every action ends with
 * refresh_after_action.
 */
#include "window/acting/action_glue.h"

#include <QTimer>

#include <algorithm>
#include <utility>

#include "actions/pauses.h"
#include "base/when_text.h"
#include "processes/process_card.h"
#include "startup/startup_switch.h"
#include "sys/clock.h"
#include "sys/localtime.h"
#include "window/shared/glue_basics.h"
#include "window/shared/main_window.h"
#include "window/shared/shell_calls.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

// Null once the window's globals report it gone, or in tests without a window; callers then still
// update the state and only skip the window.
MainWindow* live_window(const ActingAccess& view) {
    return window_live(view.globals) ? view.main : nullptr;
}

EndVerdict card_verdict(const std::shared_ptr<const CardLibrary>& library, const AppGroup& line,
                        const ProcessInfo* member) {
    // With no library loaded, the verdict is taken against this empty library rather than failing.
    static const CardLibrary no_cards;
    const CardLibrary& cards = library ? *library : no_cards;
    const LocalClock clock = system_local_clock();
    // With a member the verdict is that process's card; without one it is the whole line's.
    // Signatures are never asked for here.
    return member ? process_card(line, *member, cards, SignatureState::NotAsked, {}, clock).end
                  : line_card(line, cards, SignatureState::NotAsked, {}, clock).end;
}

// The context's callbacks refer to the View's fields themselves, not to the record.
ActionContext context_of(const ActingAccess& view) {
    // The context keeps references into the View, so it must not outlive the View it came from.
    ActionContext context(view.action_log);
    // Points into view.latest, so it is valid only until the next sample replaces it.
    context.snapshot = view.latest ? &*view.latest : nullptr;
    context.own_pid = view.own_pid;
    context.elevated = view.elevated;
    // Filled once and written back into the View, so later contexts and the pause clock use the
    // same ops.
    if (!view.action_ops.apply) view.action_ops = system_action_ops();
    context.ops = view.action_ops;
    // Captures the shared_ptr field by reference, so the verdict uses whatever library the View
    // holds when it is called.
    context.verdict = [&cards = view.cards](const AppGroup& line, const ProcessInfo* member) {
        return card_verdict(cards, line, member);
    };
    context.cards = view.cards.get();
    context.wake_sampler = [&sampler = view.sampler] {
        if (sampler) sampler->wake();
    };
    return context;
}

// Runs an action core over the View's action state; afterwards the notice bar and the safe-stop
// tick follow what the core left.
template <class F>
auto act(const ActingAccess& view, F&& core) {
    // The core works on ActionState alone, so the process list's fields are moved in for the call;
    // restore moves them back and resets the copies.
    ActionState& state = view.actions;
    state.pending = std::move(view.pending);
    state.last = std::move(view.last_outcome);
    // Taken before the core runs, so that restore touches the bar and the tick only when the core
    // changed them.
    const std::optional<Notice> before = state.notice;
    const bool waited = state.wait.has_value();
    ActionContext context = context_of(view);
    const auto restore = [&] {
        view.pending = std::move(state.pending);
        view.last_outcome = std::move(state.last);
        state.pending.reset();
        state.last.reset();
        // An unchanged notice is not shown again; showing it again would restart its 12-second
        // timer.
        if (state.notice != before) {
            if (state.notice) show_notice(view, *state.notice);
            else hide_notice(view);
        }
        // The tick starts when a safe-stop wait began during the core and stops when one ended.
        if (state.wait.has_value() != waited && view.action_timers.safe_stop)
            view.action_timers.safe_stop(state.wait.has_value());
    };
    // A void core just runs; otherwise its result is kept until restore has run, so callers see
    // the bar already updated.
    if constexpr (std::is_void_v<decltype(core(context, state))>) {
        core(context, state);
        restore();
    } else {
        auto result = core(context, state);
        restore();
        return result;
    }
}

// After an action, an undo or a safe stop's end: the pause timer, the card, the log page, and
// a fresh sample so the list shows the change at once.
void refresh_after_action(const ActingAccess& view) {
    // The core may have written or ended timed pauses, so the timer is armed again from the log.
    arm_pause_timer(view);
    view.shell.refresh(Refresh::ProcessList);
    view.shell.refresh(Refresh::ActionLog);
    if (view.sampler) view.sampler->wake();
}

}  // namespace

// Tests without timers get nothing armed.
void arm_pause_timer(ActingAccess view) {
    if (!view.action_timers.pause) return;
    // The clock the pauses were written with, so the timer and the due check agree.
    const uint64_t now = view.action_ops.now ? view.action_ops.now() : file_time_now();
    // A nullopt delay stops the timer; see the pause callback in connect_actions.
    view.action_timers.pause(pause_timer_delay_ms(view.action_log, now));
}

void show_notice(ActingAccess view, Notice notice) {
    // A notice that stands for a safe-stop wait never hides by itself: its end is always logged.
    if (view.actions.wait) notice.persistent = true;
    // A persistent notice passes false, which stops any countdown left from the notice it
    // replaces.
    if (view.action_timers.notice) view.action_timers.notice(!notice.persistent);
    // The state is stored even without a window, so a later hide or timer still finds it.
    if (MainWindow* window = live_window(view)) {
        std::vector<RowAction> choices;
        for (const NoticeButton& button : notice.buttons)
            choices.push_back({button.label, static_cast<int32_t>(button.code), button.primary});
        window->set_safe_stop_headline(qtext(notice.title));
        window->set_safe_stop_detail(qtext(notice.body));
        window->set_safe_stop_style(static_cast<int>(notice.tone));
        window->safe_stop_choices().rewrite(choices);
        window->set_safe_stop_waiting(true);
    }
    view.actions.notice = std::move(notice);
}

void show_rule_notice(ActingAccess view, const RuleNotice& notice) {
    // An empty key or "::pc" clears the kept app key; any other key is kept until the next rule
    // notice. The balloon's result is ignored.
    if (notice.key.empty() || notice.key == "::pc") view.alert_app_key.reset();
    else view.alert_app_key = notice.key;
    (void)view.shell.balloon(notice.title, notice.balloon);
    show_notice(view, rule_notice(notice));
}

void hide_notice(ActingAccess view) {
    // Stops the countdown as well, so a timer that fires late finds no notice and does nothing.
    if (view.action_timers.notice) view.action_timers.notice(false);
    view.actions.notice.reset();
    if (MainWindow* window = live_window(view)) window->set_safe_stop_waiting(false);
}

void detail_answer(ActingAccess view, int32_t code) {
    act(view, [code](ActionContext& context, ActionState& state) {
        // Negative codes become 0 before the unsigned cast: -5 gives 0 rather than 4294967291.
        action_check(context, state, static_cast<uint32_t>(std::max(code, 0)));
    });
    refresh_after_action(view);
}

void notice_choice(ActingAccess view, int32_t code) {
    switch (code) {
        case code_start_again: {
            // The button belongs to a notice, so with none shown it is a stale click.
            if (!view.actions.notice) return;
            const bool undone = act(view, [](ActionContext& context, ActionState& state) {
                return undo_notice_entry(context, state).has_value();
            });
            // When the undo did something, restore has already shown what the core left; only a
            // failed undo leaves the bar to be hidden here.
            if (!undone) hide_notice(view);
            refresh_after_action(view);
            return;
        }
        // Both safe-stop endings go through act so that the bar and the tick follow the wait's
        // end.
        case code_end_now:
            act(view, [](ActionContext& context, ActionState& state) { end_safe_stop_now(context, state); });
            refresh_after_action(view);
            return;
        case code_leave_running:
        case code_stop_waiting:
            act(view, [](ActionContext& context, ActionState& state) { finish_safe_stop(context, state); });
            refresh_after_action(view);
            return;
        // Navigation buttons hide the notice themselves; no action core runs, so no refresh
        // follows.
        case code_action_log:
            hide_notice(view);
            view.shell.switch_page(PageId::ActionLog);
            return;
        case code_show_it:
            hide_notice(view);
            view.shell.show_alerted_app();
            return;
        case code_rules:
            hide_notice(view);
            view.shell.switch_page(PageId::Rules);
            return;
        case code_show_blocker: {
            const std::optional<std::pair<std::string, uint32_t>> blocker =
                act(view, [](ActionContext& context, ActionState& state) {
                    // With no blocker left to show, the wait is finished in the same core, so
                    // restore hides the wait's notice and stops the tick.
                    std::optional<std::pair<std::string, uint32_t>> found = show_safe_stop_blocker(context, state);
                    if (!found) finish_safe_stop(context, state);
                    return found;
                });
            if (blocker) {
                // The blocker is a row of the process list, which only the Monitor page shows.
                if (view.current_page != PageId::Monitor) view.shell.switch_page(PageId::Monitor);
                ListChange select;
                select.select = RowTarget{blocker->first, blocker->second};
                view.shell.change_process_list(select);
            }
            refresh_after_action(view);
            return;
        }
        // Any code not listed, including unknown ones, counts as closing the notice.
        default:
            // Closing the notice of a safe-stop wait leaves the program running, logged.
            notice_dismissed(view);
    }
}

void notice_dismissed(ActingAccess view) {
    // During a safe-stop wait, closing counts as leaving the program running, which the core logs.
    if (view.actions.wait) {
        notice_choice(view, code_leave_running);
        return;
    }
    hide_notice(view);
}

void undo_logged_action(ActingAccess view, uint64_t id) {
    const std::optional<LogEntry> entry = log_find_entry(view.action_log.entries, id);
    // An id that is not in the log does nothing, not even a refresh.
    if (!entry) return;
    if (const auto* change = std::get_if<UndoChange>(&entry->undo)) {
        // An entry already undone is not undone twice.
        if (log_undone_by(view.action_log, id)) return;
        bool done = false;
        // Window and startup changes are undone here directly, not through act, so the bar is not
        // synced by restore.
        if (change->what == "window")
            done = undo_window_pin(view.action_log, id, change->target, view.elevated, view.window_ops.pin_on_top,
                                   file_time_now());
        else if (change->what == "startup") {
            done = undo_startup_change(view.action_log, id, *change, view.startup_keys, view.elevated, file_time_now(),
                                       view.startup_system);
            // The Startup page reads the list again rather than show the state from before.
            view.startup_read_at.reset();
        }
        // A failure shows the newest log entry's text and note as a failed notice; with an empty
        // log nothing shows.
        if (!done && !view.action_log.entries.empty()) {
            const LogEntry& newest = view.action_log.entries.back();
            show_notice(view, Notice{newest.text, newest.note, tone_failed, {}, std::nullopt, false});
        }
        refresh_after_action(view);
        return;
    }
    const std::optional<ActionSummary> summary =
        act(view, [id](ActionContext& context, ActionState&) { return undo_entry(context, id, std::nullopt, false); });
    if (!summary) return;
    if (summary->failed) show_notice(view, Notice{summary->text, summary->note, tone_failed, {}, std::nullopt, false});
    refresh_after_action(view);
}

void notice_timer_fired(ActingAccess view) {
    // A fire left over from an earlier notice, a persistent one or a safe-stop wait does nothing.
    if (!view.actions.notice || view.actions.notice->persistent || view.actions.wait) return;
    // A click on its button never lands on a bar hiding under the pointer: it waits another round.
    if (const MainWindow* window = live_window(view); window && window->notice_hovered()) {
        // Restarts the single shot for another full 12 seconds.
        if (view.action_timers.notice) view.action_timers.notice(true);
        return;
    }
    hide_notice(view);
}

void pause_timer_fired(ActingAccess view) {
    // No act here: the pending action and last outcome are not touched, only the due pauses end.
    ActionContext context = context_of(view);
    end_timed_pauses(context);
    // Arms the timer again for the next pause still waiting, if any.
    refresh_after_action(view);
}

void safe_stop_timer_fired(ActingAccess view) {
    if (!view.actions.wait) {
        // A tick with no wait left stops the repeating timer.
        if (view.action_timers.safe_stop) view.action_timers.safe_stop(false);
        return;
    }
    act(view, [](ActionContext& context, ActionState& state) { safe_stop_tick(context, state); });
    // Refreshes only on the tick that ended the wait; ticks while it waits leave the list alone.
    if (!view.actions.wait) refresh_after_action(view);
}

void end_actions_at_exit(ActingAccess view) {
    if (view.action_timers.safe_stop) view.action_timers.safe_stop(false);
    ActionContext context = context_of(view);
    end_pauses_at_exit(context);
    // Called on view.actions directly rather than through act, so the notice bar is not updated at
    // exit.
    finish_safe_stop(context, view.actions);
    if (view.action_timers.notice) view.action_timers.notice(false);
    if (view.action_timers.pause) view.action_timers.pause(std::nullopt);
}

void connect_actions(UiThread& ui, MainWindow& window) {
    UiThread* thread = &ui;
    // Wraps a View function so a signal's arguments are copied into a closure that runs on the
    // View now or later.
    const auto later = [thread](auto f) {
        return [thread, f](auto... args) { with_view_or_later(*thread, [f, args...](View& view) { f(view, args...); }); };
    };
    const auto timer = [&window](bool single, int interval) {
        // Parented to the window, so Qt deletes the timers with it.
        auto* t = new QTimer(&window);
        t->setSingleShot(single);
        t->setInterval(interval);
        return t;
    };
    QTimer* notice_timer = timer(true, notice_timeout_ms);
    // Interval 0 only until the pause callback starts it with a delay.
    QTimer* pause_timer = timer(true, 0);
    // Repeats every 500 ms while a safe stop waits.
    QTimer* safe_stop_timer = timer(false, 500);
    QObject::connect(notice_timer, &QTimer::timeout, &window, [thread] { with_view_or_later(*thread, notice_timer_fired); });
    QObject::connect(pause_timer, &QTimer::timeout, &window, [thread] { with_view_or_later(*thread, pause_timer_fired); });
    QObject::connect(safe_stop_timer, &QTimer::timeout, &window,
                     [thread] { with_view_or_later(*thread, safe_stop_timer_fired); });

    QObject::connect(&window, &MainWindow::action_requested, &window,
                     later([](View& view, int code) { detail_answer(view, code); }));
    QObject::connect(&window, &MainWindow::safe_stop_choice, &window,
                     later([](View& view, int code) { notice_choice(view, code); }));
    QObject::connect(&window, &MainWindow::safe_stop_dismissed, &window,
                     later([](View& view) { notice_dismissed(view); }));

    with_view_or_later(ui, [notice_timer, pause_timer, safe_stop_timer](View& shell_view) {
        const ActingAccess view = shell_view;
        if (!view.action_ops.apply) view.action_ops = system_action_ops();
        if (!view.window_ops.pin_on_top) view.window_ops = system_window_operations();
        // These callbacks hold the raw timer pointers, which stay valid as long as the window
        // lives.
        view.action_timers.notice = [notice_timer](bool run) {
            if (run) notice_timer->start();
            else notice_timer->stop();
        };
        view.action_timers.pause = [pause_timer](std::optional<uint64_t> ms) {
            if (!ms) {
                pause_timer->stop();
                return;
            }
            // Clamped so the value fits an int: a pause due in three days (259,200,000 ms) arms at
            // 86,400,200 ms, and when it fires nothing is due yet, so the timer is armed again for
            // what remains.
            pause_timer->start(static_cast<int>(std::min<uint64_t>(*ms, 86'400'200)));
        };
        view.action_timers.safe_stop = [safe_stop_timer](bool run) {
            if (run) safe_stop_timer->start();
            else safe_stop_timer->stop();
        };
        // Timed pauses already in the log get their timer as soon as the timers exist.
        arm_pause_timer(view);
    });
}
