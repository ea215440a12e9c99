#include "window/shell/navigation.h"
#include "window/acting/action_glue.h"

#include <QTimer>

#include <utility>

#include "actions/action_log_page.h"
#include "actions/pauses.h"
#include "base/when_text.h"
#include "processes/process_card.h"
#include "startup/startup_switch.h"
#include "sys/clock.h"
#include "sys/localtime.h"
#include "window/processes/process_list_glue.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/windows/windows_page_data.h"

namespace {

MainWindow* live_window(View& view) {
    if (!view.globals || view.globals->window_gone()) return nullptr;
    return &view.globals->main_window();
}

EndVerdict card_verdict(const View& view, const AppGroup& line, const ProcessInfo* member) {
    static const CardLibrary no_cards;
    const CardLibrary& cards = view.cards ? *view.cards : no_cards;
    const LocalClock clock = system_local_clock();
    return member ? process_card(line, *member, cards, SignatureState::NotAsked, {}, clock).end
                  : line_card(line, cards, SignatureState::NotAsked, {}, clock).end;
}

ActionContext context_of(View& view) {
    ActionContext context(view.action_log);
    context.snapshot = view.latest ? &*view.latest : nullptr;
    context.own_pid = view.own_pid;
    context.elevated = view.elevated;
    if (!view.action_ops.apply) view.action_ops = system_action_ops();
    context.ops = view.action_ops;
    context.verdict = [&view](const AppGroup& line, const ProcessInfo* member) {
        return card_verdict(view, line, member);
    };
    context.cards = view.cards.get();
    context.wake_sampler = [&view] {
        if (view.sampler) view.sampler->wake();
    };
    return context;
}

// Runs an action core over the View's action state; afterwards the notice bar and the safe-stop
// tick follow what the core left.
template <class F>
auto act(View& view, F&& core) {
    ActionState& state = view.actions;
    state.pending = std::move(view.list.pending);
    state.last = std::move(view.list.last_outcome);
    const std::optional<Notice> before = state.notice;
    const bool waited = state.wait.has_value();
    ActionContext context = context_of(view);
    const auto restore = [&] {
        view.list.pending = std::move(state.pending);
        view.list.last_outcome = std::move(state.last);
        state.pending.reset();
        state.last.reset();
        if (state.notice != before) {
            if (state.notice) show_notice(view, *state.notice);
            else hide_notice(view);
        }
        if (state.wait.has_value() != waited && view.action_timers.safe_stop)
            view.action_timers.safe_stop(state.wait.has_value());
    };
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
void refresh_after_action(View& view) {
    arm_pause_timer(view);
    refresh_process_list(view);
    refresh_action_log(view);
    if (view.sampler) view.sampler->wake();
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void arm_pause_timer(View& view) {
    if (!view.action_timers.pause) return;
    // The clock the pauses were written with, so the timer and the due check agree.
    const uint64_t now = view.action_ops.now ? view.action_ops.now() : file_time_now();
    view.action_timers.pause(pause_timer_delay_ms(view.action_log, now));
}

void show_notice(View& view, Notice notice) {
    // A notice that stands for a safe-stop wait never hides by itself: its end is always logged.
    if (view.actions.wait) notice.persistent = true;
    if (view.action_timers.notice) view.action_timers.notice(!notice.persistent);
    if (MainWindow* window = live_window(view)) {
        std::vector<RowAction> choices;
        for (const NoticeButton& button : notice.buttons)
            choices.push_back({button.label, static_cast<int32_t>(button.code), button.primary});
        window->set_safe_stop_headline(qs(notice.title));
        window->set_safe_stop_detail(qs(notice.body));
        window->set_safe_stop_style(static_cast<int>(notice.tone));
        window->safe_stop_choices().rewrite(choices);
        window->set_safe_stop_waiting(true);
    }
    view.actions.notice = std::move(notice);
}

void show_rule_notice(View& view, const RuleNotice& notice) {
    if (notice.key.empty() || notice.key == "::pc") view.alert_app_key.reset();
    else view.alert_app_key = notice.key;
    (void)show_tray_balloon(view, notice.title, notice.balloon);
    show_notice(view, rule_notice(notice));
}

void hide_notice(View& view) {
    if (view.action_timers.notice) view.action_timers.notice(false);
    view.actions.notice.reset();
    if (MainWindow* window = live_window(view)) window->set_safe_stop_waiting(false);
}

void detail_answer(View& view, int32_t code) {
    act(view, [code](ActionContext& context, ActionState& state) {
        action_check(context, state, static_cast<uint32_t>(std::max(code, 0)));
    });
    refresh_after_action(view);
}

void notice_choice(View& view, int32_t code) {
    switch (code) {
        case code_start_again: {
            if (!view.actions.notice) return;
            const bool undone = act(view, [](ActionContext& context, ActionState& state) {
                return undo_notice_entry(context, state).has_value();
            });
            if (!undone) hide_notice(view);
            refresh_after_action(view);
            return;
        }
        case code_end_now:
            act(view, [](ActionContext& context, ActionState& state) { end_safe_stop_now(context, state); });
            refresh_after_action(view);
            return;
        case code_leave_running:
        case code_stop_waiting:
            act(view, [](ActionContext& context, ActionState& state) { finish_safe_stop(context, state); });
            refresh_after_action(view);
            return;
        case code_action_log:
            hide_notice(view);
            switch_page(view, PageId::ActionLog);
            return;
        case code_show_it:
            hide_notice(view);
            show_alerted_app(view);
            return;
        case code_rules:
            hide_notice(view);
            switch_page(view, PageId::Rules);
            return;
        case code_show_blocker: {
            const std::optional<std::pair<std::string, uint32_t>> blocker =
                act(view, [](ActionContext& context, ActionState& state) {
                    std::optional<std::pair<std::string, uint32_t>> found = show_safe_stop_blocker(context, state);
                    if (!found) finish_safe_stop(context, state);
                    return found;
                });
            if (blocker) {
                if (view.current_page != PageId::Monitor) switch_page(view, PageId::Monitor);
                select_row_key(view.list, RowTarget{blocker->first, blocker->second});
            }
            refresh_after_action(view);
            return;
        }
        default:
            // Closing the notice of a safe-stop wait leaves the program running, logged.
            notice_dismissed(view);
    }
}

void notice_dismissed(View& view) {
    if (view.actions.wait) {
        notice_choice(view, code_leave_running);
        return;
    }
    hide_notice(view);
}

void undo_from_log(View& view, int32_t entry_id) {
    const uint64_t id = static_cast<uint64_t>(std::max(entry_id, 0));
    const std::optional<LogEntry> entry = log_find_entry(view.action_log.entries, id);
    if (!entry) return;
    if (const auto* change = std::get_if<UndoChange>(&entry->undo)) {
        if (log_undone_by(view.action_log, id)) return;
        bool done = false;
        if (change->what == "window")
            done = undo_window_pin(view.action_log, id, change->target, view.elevated, view.window_ops.pin_on_top,
                                   file_time_now());
        else if (change->what == "startup") {
            done = undo_startup_change(view.action_log, id, *change, view.startup_keys, view.elevated, file_time_now(),
                                       view.startup_ops.system);
            // The Startup page reads the list again rather than show the state from before.
            view.startup.read_at.reset();
        }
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

void notice_timer_fired(View& view) {
    if (!view.actions.notice || view.actions.notice->persistent || view.actions.wait) return;
    hide_notice(view);
}

void pause_timer_fired(View& view) {
    ActionContext context = context_of(view);
    end_timed_pauses(context);
    refresh_after_action(view);
}

void safe_stop_timer_fired(View& view) {
    if (!view.actions.wait) {
        if (view.action_timers.safe_stop) view.action_timers.safe_stop(false);
        return;
    }
    act(view, [](ActionContext& context, ActionState& state) { safe_stop_tick(context, state); });
    if (!view.actions.wait) refresh_after_action(view);
}

void refresh_action_log(View& view) {
    if (view.current_page == PageId::ActionLog) build_action_log_page(view);
    else if (MainWindow* window = live_window(view))
        window->set_action_log_note(qs(action_log_note(view.action_log.not_saved)));
}

void build_action_log_page(View& view) {
    MainWindow* window = live_window(view);
    if (!window) return;
    window->set_action_log_note(qs(action_log_note(view.action_log.not_saved)));
    window->action_log_rows().rewrite(
        action_log_rows(view.action_log, view.latest ? &*view.latest : nullptr, system_local_clock()));
}

void reload_action_log(View& view) {
    if (log_reload(view.action_log)) {
        refresh_action_log(view);
        arm_pause_timer(view);
    }
}

void refresh_windows_page(View& view, bool relist) {
    if (view.current_page != PageId::Windows || !view.globals || view.globals->window_gone()) return;
    if (relist && view.list_windows) view.windows_page.windows = view.list_windows();
    const std::optional<WindowsPage> page =
        windows_page_rows(view.windows_page, view.latest ? &*view.latest : nullptr, view.own_pid,
                          [&view](std::string_view icon) { return view.program_icons.count(std::string(icon)) != 0; });
    if (!page) return;
    WindowsPageData& data = view.globals->windows_page_data();
    data.windows().rewrite(page->windows);
    if (page->window_detail) data.set_window_detail(qs(*page->window_detail));
    if (page->actions) data.actions().replace(*page->actions);
    data.set_hidden_label(qs(page->hidden_label));
    data.set_counts_text(qs(page->counts_text));
    if (page->action_message) data.set_action_message(qs(*page->action_message));
    if (page->action_failed) data.set_action_failed(*page->action_failed);
    data.set_show_hidden(page->show_hidden);
}

void window_action(View& view, int32_t code) {
    WindowsPageState& state = view.windows_page;
    if (code == window_show_program) {
        if (!view.latest || !state.selected) return;
        const WindowInfo* window = find_window(state.windows, *state.selected);
        if (!window || window->pid == view.own_pid) return;
        const WindowProgram program = find_window_program(*view.latest, window->pid);
        if (!program.line) return;
        uint32_t pid = 0;
        if (program.line->members.size() >= 2) {
            view.list.expanded_lines.insert(program.line->key);
            pid = window->pid;
        }
        switch_page(view, PageId::Monitor);
        if (MainWindow* main = live_window(view)) main->set_monitor_tab(0);
        select_row_key(view.list, RowTarget{program.line->key, pid});
        refresh_process_list(view);
        return;
    }
    const std::optional<WindowActionNotice> notice =
        window_action_clicked(code, state, view.own_pid, view.elevated, view.latest ? &*view.latest : nullptr,
                              view.action_log, view.window_ops, file_time_now());
    if (!notice) return;
    state.last_result = notice;
    refresh_windows_page(view, true);
    refresh_action_log(view);
}

void window_selected(View& view, const std::string& key) {
    WindowsPageState& state = view.windows_page;
    if (state.selected == key) state.selected.reset();
    else state.selected = key;
    state.last_result.reset();
    refresh_windows_page(view, false);
}

void show_hidden_windows(View& view, bool on) {
    view.windows_page.show_hidden = on;
    refresh_windows_page(view, false);
}

void end_actions_at_exit(View& view) {
    if (view.action_timers.safe_stop) view.action_timers.safe_stop(false);
    ActionContext context = context_of(view);
    end_pauses_at_exit(context);
    finish_safe_stop(context, view.actions);
    if (view.action_timers.notice) view.action_timers.notice(false);
    if (view.action_timers.pause) view.action_timers.pause(std::nullopt);
}

void connect_actions(UiThread& ui, MainWindow& window, WindowsPageData& windows) {
    UiThread* thread = &ui;
    const auto later = [thread](auto f) {
        return [thread, f](auto... args) { with_view_or_later(*thread, [f, args...](View& view) { f(view, args...); }); };
    };
    const auto timer = [&window](bool single, int interval) {
        auto* t = new QTimer(&window);
        t->setSingleShot(single);
        t->setInterval(interval);
        return t;
    };
    QTimer* notice_timer = timer(true, notice_timeout_ms);
    QTimer* pause_timer = timer(true, 0);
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
    QObject::connect(&window, &MainWindow::undo_requested, &window,
                     later([](View& view, int id) { undo_from_log(view, id); }));
    QObject::connect(&windows, &WindowsPageData::window_action, &windows,
                     later([](View& view, int code) { window_action(view, code); }));
    QObject::connect(&windows, &WindowsPageData::window_selected, &windows,
                     later([](View& view, const QString& key) { window_selected(view, key.toStdString()); }));
    QObject::connect(&windows, &WindowsPageData::show_hidden_changed, &windows,
                     later([](View& view, bool on) { show_hidden_windows(view, on); }));

    window.set_action_log_empty_text(qs(std::string(action_log_empty_text)));
    with_view_or_later(ui, [notice_timer, pause_timer, safe_stop_timer](View& view) {
        if (!view.action_ops.apply) view.action_ops = system_action_ops();
        if (!view.window_ops.pin_on_top) view.window_ops = system_window_operations();
        if (!view.list_windows) view.list_windows = [] { return list_windows(); };
        view.action_timers.notice = [notice_timer](bool run) {
            if (run) notice_timer->start();
            else notice_timer->stop();
        };
        view.action_timers.pause = [pause_timer](std::optional<uint64_t> ms) {
            if (!ms) {
                pause_timer->stop();
                return;
            }
            pause_timer->start(static_cast<int>(std::min<uint64_t>(*ms, 86'400'200)));
        };
        view.action_timers.safe_stop = [safe_stop_timer](bool run) {
            if (run) safe_stop_timer->start();
            else safe_stop_timer->stop();
        };
        // The log was loaded before the window opened: its page shows it before any sample.
        build_action_log_page(view);
        arm_pause_timer(view);
    });
}
