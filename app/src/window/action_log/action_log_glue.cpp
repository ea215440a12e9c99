#include "window/action_log/action_log_glue.h"

#include <algorithm>
#include <string>

#include "actions/action_log_page.h"
#include "startup/startup_switch.h"
#include "sys/clock.h"
#include "sys/localtime.h"
#include "window/shared/glue_basics.h"
#include "window/shared/main_window.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

MainWindow* live_window(const ActionLogAccess& view) {
    return window_live(view.globals) ? view.main : nullptr;
}

}  // namespace

void refresh_action_log(ActionLogAccess view) {
    if (view.current_page == PageId::ActionLog) build_action_log_page(view);
    else if (MainWindow* window = live_window(view))
        window->set_action_log_note(qtext(action_log_note(view.action_log)));
}

void build_action_log_page(ActionLogAccess view) {
    MainWindow* window = live_window(view);
    if (!window) return;
    window->set_action_log_note(qtext(action_log_note(view.action_log)));
    window->set_action_log_empty_text(qtext(action_log_empty(view.action_log)));
    const auto undo_refused = [&](const LogEntry& entry) {
        const auto* change = std::get_if<UndoChange>(&entry.undo);
        return change && startup_undo_refused(view.action_log, entry.id, *change, view.acting.elevated);
    };
    window->action_log_rows().rewrite(action_log_rows(view.action_log, view.latest ? &*view.latest : nullptr,
                                                      system_local_clock(), undo_refused));
}

void undo_from_log(ActionLogAccess view, int32_t entry_id) {
    undo_logged_action(view.acting, static_cast<uint64_t>(std::max(entry_id, 0)));
}

void reload_action_log(ActionLogAccess view) {
    // Entries that a held lock, a full disk or a folder that takes no file kept in memory go into
    // the file once they can: one try a minute, not at every sample, and one try of the lock, so
    // that the window never waits here. The write that failed was the first try.
    bool tried = false;
    if (view.action_log.unsaved_ids.empty()) {
        view.log_save_tried = 0;
    } else {
        const uint64_t now = view.acting.action_ops.now ? view.acting.action_ops.now() : file_time_now();
        if (view.log_save_tried == 0) {
            view.log_save_tried = now;
        } else if (log_save_retry_due(now, view.log_save_tried)) {
            view.log_save_tried = now;
            log_save_unsaved(view.action_log, LogLockWait{0, 0});
            tried = true;
        }
    }
    if (log_reload(view.action_log) || tried) {
        refresh_action_log(view);
        arm_pause_timer(view.acting);
    }
}

void connect_action_log_page(UiThread& ui, MainWindow& window) {
    UiThread* thread = &ui;
    QObject::connect(&window, &MainWindow::undo_requested, &window, [thread](int id) {
        with_view_or_later(*thread, [id](View& view) { undo_from_log(view, id); });
    });
    // The log was loaded before the window opened: its page shows it before any sample.
    with_view_or_later(ui, build_action_log_page);
}
