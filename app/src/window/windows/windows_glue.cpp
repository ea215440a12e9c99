/*
 * Drives the Windows page. refresh_windows_page builds the rows from the page state, the latest
 * snapshot and the known icons, and writes them to WindowsPageData only while the page is shown
 * and the window is live. The action, selection and show-hidden handlers change the page state and
 * then refresh. The show-program action instead jumps to this window's process line on the Monitor
 * page. connect_windows_page routes each signal through with_view_or_later and installs the
 * desktop lister only if none is set.
 */
#include "window/windows/windows_glue.h"

#include "processes/window_list.h"
#include "sys/clock.h"
#include "sys/winlist.h"
#include "window/shared/glue_basics.h"
#include "window/shared/main_window.h"
#include "window/shared/shell_calls.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"
#include "window/windows/windows_page_data.h"

void refresh_windows_page(WindowsAccess view, bool relist) {
    if (view.current_page != PageId::Windows || !window_live(view.globals)) return;
    // Windows are read again only when asked and when a lister exists; otherwise the stored list
    // is reused.
    if (relist && view.list_windows) {
        std::optional<std::vector<WindowInfo>> listed = view.list_windows();
        // None where there is no desktop to list: "0 on screen." would deny this very window.
        view.windows_page.no_desktop = !listed;
        // A failed listing leaves an empty list, with no_desktop set.
        view.windows_page.windows = std::move(listed).value_or(std::vector<WindowInfo>{});
    }
    const std::optional<WindowsPage> page =
        windows_page_rows(view.windows_page, view.latest ? &*view.latest : nullptr, view.own_pid,
                          [&view](std::string_view icon) { return view.program_icons.count(std::string(icon)) != 0; });
    // With no page built, the window keeps whatever it showed before.
    if (!page) return;
    WindowsPageData& data = *view.data;
    data.windows().rewrite(page->windows);
    // The optional fields are written only when present; otherwise the previous values remain.
    if (page->window_detail) data.set_window_detail(qtext(*page->window_detail));
    if (page->actions) data.actions().replace(*page->actions);
    data.set_hidden_label(qtext(page->hidden_label));
    data.set_counts_text(qtext(page->counts_text));
    if (page->action_message) data.set_action_message(qtext(*page->action_message));
    if (page->action_failed) data.set_action_failed(*page->action_failed);
    data.set_show_hidden(page->show_hidden);
}

void window_action(WindowsAccess view, int32_t code) {
    WindowsPageState& state = view.windows_page;
    if (code == window_show_program) {
        // This needs a snapshot and a selection, and it ignores this program's own window.
        if (!view.latest || !state.selected) return;
        const WindowInfo* window = find_window(state.windows, *state.selected);
        if (!window || window->pid == view.own_pid) return;
        const WindowProgram program = find_window_program(*view.latest, window->pid);
        if (!program.line) return;
        uint32_t pid = 0;
        // A line with two or more members is expanded and the window's pid is selected inside it.
        // A single-member line is selected by its key with pid 0.
        if (program.line->members.size() >= 2) {
            ListChange open;
            open.expand_line = program.line->key;
            view.shell.change_process_list(open);
            pid = window->pid;
        }
        view.shell.switch_page(PageId::Monitor);
        // The monitor tab is set only when a live window exists.
        if (window_live(view.globals)) view.main->set_monitor_tab(0);
        ListChange select;
        select.select = RowTarget{program.line->key, pid};
        view.shell.change_process_list(select);
        view.shell.refresh(Refresh::ProcessList);
        return;
    }
    const std::optional<WindowActionNotice> notice =
        window_action_clicked(code, state, view.own_pid, view.elevated, view.latest ? &*view.latest : nullptr,
                              view.action_log, view.window_ops, file_time_now());
    if (!notice) return;
    // The notice is kept so the refresh shows its message. Relisting picks up any change the
    // action made to the windows.
    state.last_result = notice;
    refresh_windows_page(view, true);
    // The action log is refreshed because window_action_clicked received it.
    view.shell.refresh(Refresh::ActionLog);
}

void window_selected(WindowsAccess view, const std::string& key) {
    WindowsPageState& state = view.windows_page;
    // Clicking the selected key again deselects it, and any change of selection clears the last
    // result.
    if (state.selected == key) state.selected.reset();
    else state.selected = key;
    state.last_result.reset();
    refresh_windows_page(view, false);
}

void show_hidden_windows(WindowsAccess view, bool on) {
    view.windows_page.show_hidden = on;
    refresh_windows_page(view, false);
}

void connect_windows_page(UiThread& ui, WindowsPageData& windows) {
    UiThread* thread = &ui;
    // Wraps a handler into a slot that copies the signal's arguments into a deferred call. For
    // example, window_action(3) later runs f(view, 3).
    const auto later = [thread](auto f) {
        return [thread, f](auto... args) { with_view_or_later(*thread, [f, args...](View& view) { f(view, args...); }); };
    };
    QObject::connect(&windows, &WindowsPageData::window_action, &windows,
                     later([](View& view, int code) { window_action(view, code); }));
    QObject::connect(&windows, &WindowsPageData::window_selected, &windows,
                     later([](View& view, const QString& key) { window_selected(view, key.toStdString()); }));
    QObject::connect(&windows, &WindowsPageData::show_hidden_changed, &windows,
                     later([](View& view, bool on) { show_hidden_windows(view, on); }));
    with_view_or_later(ui, [](View& shell_view) {
        const WindowsAccess view = shell_view;
        // A lister that is already set is kept and not replaced.
        if (view.list_windows) return;
        view.list_windows = []() -> std::optional<std::vector<WindowInfo>> {
            // When the desktop windows cannot be read, the lister returns nullopt and the page
            // sets no_desktop.
            if (!desktop_windows_readable()) return std::nullopt;
            return list_windows();
        };
    });
}
