/*
 * Connects the process list's plain handlers to the View and the window. Each MainWindow callback
 * runs its handler on the View, at once or later through with_view_or_later, and apply_effect
 * turns the returned ListEffect into a rebuild, a scroll or a sampler wake. refresh_process_list
 * builds the page from the frozen expert sample or the latest one, writes it to a live window,
 * keeps the rows in shown_rows and then rebuilds the detail card. The card reads those shown_rows,
 * a connection table cached for 2 seconds and file checks that come back from worker threads
 * through the WorkerGate.
 */
#include "window/processes/process_list_glue.h"

#include <QTimer>

#include "base/unicode.h"
#include "cards/signature.h"
#include "sys/clock.h"
#include "sys/localtime.h"
#include "sys/threads.h"
#include "window/shared/main_window.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

// Gives the window only while window_live reports its globals live, else null; callers then skip
// the window but still update the View's state.
MainWindow* live_window(const ProcessListAccess& view) {
    return window_live(view.globals) ? view.main : nullptr;
}

// The sort column and direction come from the list state, not the page. Both timers are parented
// to the window, so Qt drops them if the window is destroyed first; follow_selection is switched
// off again 900 ms after it was set.
void write_page(const ProcessListAccess& view, MainWindow& window, const ProcessListPage& page) {
    window.set_list_summary(QString::fromStdString(page.list_summary));
    window.set_no_match_text(QString::fromStdString(page.no_match_text));
    window.set_sort_column(static_cast<int>(view.list.sort_column));
    window.set_sort_descending(view.list.sort_descending);
    window.process_rows().rewrite(page.rows);
    window.set_has_selection(view.list.selected.has_value());
    if (!page.scroll) return;
    window.set_follow_selection(true);
    const ScrollBand band = *page.scroll;
    // band is captured by value because page is only a reference for this call.
    QTimer::singleShot(40, &window, [&window, band] { emit window.clamp_scroll_offset(band.top, band.height); });
    QTimer::singleShot(900, &window, [&window] { window.set_follow_selection(false); });
}

// The rebuild runs before the scroll so focus_band measures the fresh shown_rows; each list
// rebuild also refreshes the expert view.
void apply_effect(ProcessListAccess view, const ListEffect& effect) {
    if (effect.rebuild) {
        refresh_process_list(view);
        view.shell.refresh(Refresh::ExpertView);
    }
    // Scrolls only with a live window and a focused row among shown_rows; the detail line's height
    // is read from the window.
    if (effect.scroll_focus)
        if (MainWindow* window = live_window(view))
            if (const std::optional<ScrollBand> band = focus_band(view.list, view.shown_rows, window->detail_height()))
                emit window->clamp_scroll_offset(band->top, band->height);
    // The sampler may be null, in which case no wake is sent.
    if (effect.wake_sampler && view.sampler) view.sampler->wake();
}

// A program file's check came back: kept, and the card shown again with it.
void file_checked(ProcessListAccess view, const std::string& key, const SignatureCheck& check) {
    // The key is the lower-cased path made by start_file_check; the entry is overwritten as Done
    // and only the detail card is redrawn, not the list.
    view.file_facts[key] = FileFactsEntry{FileFactsEntry::State::Done, check};
    refresh_process_detail(view);
}

// Reads a program file's signature on a "file-check" thread; its result comes back as a
// continuation that waits for a busy View rather than being dropped.
bool start_file_check(const std::shared_ptr<WorkerGate>& gate, const std::string& path) {
    // The thread owns copies of gate and path; it posts only while gate->ui is set, checked under
    // gate->lock, otherwise the result is discarded.
    Result<NamedThread> thread = start_named_thread("file-check", default_thread_stack, [gate, path] {
        const SignatureCheck check = file_facts(path);
        std::lock_guard hold(gate->lock);
        if (!gate->ui) return;
        gate->ui->post_to_ui([key = unicode_lower(path), check](View& view) { file_checked(view, key, check); });
    });
    // False tells the caller no check is running because the thread could not start.
    if (!thread) return false;
    thread->detach();
    return true;
}

// The connection table for the Network fact, read again once it is 2 seconds old.
const ConnectionTable* fresh_connections(const ProcessListAccess& view) {
    const double now = monotonic_seconds();
    // A failed read stores an empty table and still updates the read time, so it is retried only
    // after 2 s. Example: read at 10.0 s, a call at 11.5 s reuses it, a call at 12.0 s reads
    // again.
    if (!view.connections || now - view.connections_read_at >= 2.0) {
        view.connections = list_connections().value_or(ConnectionTable{});
        view.connections_read_at = now;
    }
    // Points into view.connections, valid until the next reread replaces it.
    return &*view.connections;
}

}  // namespace

void refresh_process_list(ProcessListAccess view) {
    // The held-action sets are locals, so the inputs' pointers to them are valid only during
    // build_process_list.
    const std::set<ProcessId> lowered = log_held_processes(view.action_log, ActionKind::LowerPriority);
    const std::set<ProcessId> limited = log_held_processes(view.action_log, ActionKind::LimitCores);
    ProcessListInputs in;
    // While the expert view holds the list still, it shows the frozen sample.
    in.snapshot = view.expert.frozen ? &*view.expert.frozen : view.latest ? &*view.latest : nullptr;
    in.own_pid = view.own_pid;
    in.new_today = &view.new_today;
    in.growing = &view.growing;
    in.lowered = &lowered;
    in.limited = &limited;
    in.icons = &view.program_icons;
    in.chart_marks = &view.chart_marks;
    std::optional<ProcessListPage> page = build_process_list(view.list, in);
    // With no snapshot nothing is written and the detail card is not refreshed either.
    if (!page) return;
    if (MainWindow* window = live_window(view)) write_page(view, *window, *page);
    // Rows are kept even without a window, since the key handler and focus_band read shown_rows.
    view.shown_rows = std::move(page->rows);
    refresh_process_detail(view);
}

void refresh_process_detail(ProcessListAccess view) {
    MainWindow* window = live_window(view);
    // The card always reads view.latest, not the frozen expert sample the list may be showing.
    if (!window || !view.latest) return;
    if (!view.list.selected) {
        window->set_has_selection(false);
        return;
    }
    const LocalClock clock = system_local_clock();
    DetailInputs in;
    in.snapshot = &*view.latest;
    in.cards = view.cards.get();
    in.log = &view.action_log;
    in.own_pid = view.own_pid;
    in.elevated = view.elevated;
    in.new_today = &view.new_today;
    in.growing = &view.growing;
    in.clock = &clock;
    in.now = file_time_now();
    in.file_facts = &view.file_facts;
    // Each check the model asks for gets a worker that holds the gate, not the View.
    in.start_file_check = [gate = view.workers](const std::string& path) { return start_file_check(gate, path); };
    in.connections = fresh_connections(view);
    const std::optional<DetailModel> model = process_detail_model(view.list, in);
    // Without a model the card is left as it was.
    if (!model) return;
    window->set_process_detail(model->panel);
    window->detail_lines().rewrite(model->facts);
    window->detail_actions_a().replace(model->actions);
    window->detail_actions_b().replace(model->buttons);
    window->set_has_selection(true);
    // A change of the card's size rewrites its line, so the list measures it again.
    if (model->summary == view.list.detail_summary) return;
    view.list.detail_summary = model->summary;
    // The detail line is the row of kind 3; only its note changes, and the whole row set is
    // rewritten once. If no such row is shown, the new summary is still stored.
    for (size_t i = 0; i < view.shown_rows.size(); ++i) {
        if (view.shown_rows[i].kind != 3) continue;
        view.shown_rows[i].note = model->summary;
        window->process_rows().rewrite(view.shown_rows);
        break;
    }
}

void connect_process_list_handlers(UiThread& ui, MainWindow& window) {
    UiThread* thread = &ui;
    // Wraps a handler taking (view, args...) so its arguments are copied into a call that runs
    // with the View now or later, then applies the effect it returns.
    const auto on_view = [thread](auto handler) {
        return [thread, handler](auto... args) {
            with_view_or_later(*thread, [handler, args...](View& view) { apply_effect(view, handler(view, args...)); });
        };
    };
    QObject::connect(&window, &MainWindow::search_changed, &window,
                     on_view([](ProcessListAccess view, const QString& text) {
                         return search_changed(view.list, text.toStdString());
                     }));
    QObject::connect(&window, &MainWindow::sort_by, &window,
                     on_view([](ProcessListAccess view, int column) { return sort_by(view.list, column); }));
    QObject::connect(&window, &MainWindow::line_selected, &window,
                     on_view([](ProcessListAccess view, const QString& key, int pid) {
                         // A negative pid becomes 0, which targets the line itself rather than a
                         // process in it.
                         const RowTarget target{key.toStdString(), static_cast<uint32_t>(std::max(pid, 0))};
                         return change_selection(view.list, target);
                     }));
    QObject::connect(&window, &MainWindow::detail_tab_opened, &window,
                     on_view([](ProcessListAccess view, const QString& key, int pid, int tab) {
                         const RowTarget target{key.toStdString(), static_cast<uint32_t>(std::max(pid, 0))};
                         return select_process(view.list, target, tab);
                     }));
    QObject::connect(&window, &MainWindow::group_toggled, &window,
                     on_view([](ProcessListAccess view, const QString& key) {
                         return toggle_group_expanded(view.list, view.latest ? &*view.latest : nullptr,
                                                      key.toStdString());
                     }));
    QObject::connect(&window, &MainWindow::clear_selection, &window,
                     on_view([](ProcessListAccess view) { return clear_selection(view.list); }));
    // Every command result goes to the shell's follow_card, even one that asks for nothing beyond
    // the list; a missing rule name is passed as an empty string.
    QObject::connect(&window, &MainWindow::detail_command, &window, on_view([](ProcessListAccess view, int code) {
        const DetailCommandResult result = detail_command(view.list, view.latest ? &*view.latest : nullptr, code);
        view.shell.follow_card(
            CardFollowUp{result.traffic_app, result.rule_for, result.rule_name.value_or(""), result.page});
        return result.effect;
    }));
    // Runs at once through with_view, not later, because the window needs the answer now; handled
    // stays false when the lambda does not run.
    window.set_list_key_handler([thread](const QString& key) {
        bool handled = false;
        thread->with_view([&](View& v) {
            ProcessListAccess view(v);
            const ListEffect effect = list_key_pressed(view.list, view.shown_rows,
                                                       view.latest ? &*view.latest : nullptr, key.toStdString());
            handled = effect.handled;
            apply_effect(view, effect);
        });
        return handled;
    });
}
