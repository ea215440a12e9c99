/*
 * Routes the shell's page changes and refresh requests to the pages' glue, keeping
 * View::current_page and the main window in step. switch_page is the hub: it clears the expert
 * filter on a real change, enters or leaves Disk and network on transitions, stops the summary
 * thread off System info, arms a trim after a heavy page, then refreshes the new page. Calls that
 * touch the MainWindow first check window_gone.
 */
#include "window/shell/navigation.h"

#include <algorithm>

#include "window/action_log/action_log_glue.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/expert/expert_glue.h"
#include "window/expert/expert_view_data.h"
#include "window/history/history_choices.h"
#include "window/history/history_glue.h"
#include "window/locked_files/locked_files_glue.h"
#include "window/now/now_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/report/report_glue.h"
#include "window/rules/rules_glue.h"
#include "window/settings/settings_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/main_window.h"
#include "window/shell/memory_trim.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"
#include "window/startup/startup_glue.h"
#include "window/system_info/system_info_glue.h"
#include "window/windows/windows_glue.h"

bool window_gone(const View& view) { return view.globals && view.globals->window_gone(); }

namespace {

// Null without globals or once the window is gone, so callers touch the window only while it
// lives.
MainWindow* live_main(View& view) { return view.globals && !window_gone(view) ? &view.globals->main_window() : nullptr; }

// The pages whose data is worth giving back to Windows when the user leaves them.
bool heavy_page(PageId page) {
    switch (page) {
        case PageId::History:
        case PageId::DiskAndNetwork:
        case PageId::Windows:
        case PageId::Startup:
        case PageId::SystemInfo:
        case PageId::LockedFiles:
        case PageId::Report:
            return true;
        default:
            return false;
    }
}

}  // namespace

// One rebuild per Refresh value; Report starts a new report rather than redrawing the old one.
void refresh(View& view, Refresh what) {
    switch (what) {
        case Refresh::ProcessList: refresh_process_list(view); break;
        case Refresh::ActionLog: refresh_action_log(view); break;
        case Refresh::ExpertView: refresh_expert_view(view); break;
        case Refresh::HistoryChart: build_history(view); break;
        case Refresh::HistoryHeader: refresh_history_header(view); break;
        case Refresh::HistoryKeepDays: history_keep_days_changed(view); break;
        case Refresh::Report: start_report(view); break;
    }
}

void refresh_live_pages(View& view) {
    const PageId page = view.current_page;
    // The busy indicator runs on the Monitor section's four pages; a page no branch names, such as
    // Settings, gets no refresh here.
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

void switch_page(View& view, PageId page) {
    const PageId old = view.current_page;
    // Only a real change clears the filter; switching to the current page keeps it yet still
    // reruns the refresh below, which is how a page is entered again with fresh data.
    if (old != page) {
        // A filter typed on one page never filters the next.
        view.expert.expert_filter.clear();
        view.expert.pending_tool.reset();
        if (view.globals && !window_gone(view)) view.globals->expert_view_data().set_filter_text(QString());
    }
    // Enter and leave run only on a transition, so a repeated switch to Disk and network does not
    // enter it twice.
    if (old == PageId::DiskAndNetwork && page != PageId::DiskAndNetwork) leave_traffic_page(view);
    if (page == PageId::DiskAndNetwork && old != PageId::DiskAndNetwork) enter_traffic_page(view);
    view.current_page = page;
    if (page != PageId::SystemInfo) stop_summary_thread(view);
    // History to Monitor arms a trim; History to Report does not, nor does Monitor to History.
    if (heavy_page(old) && !heavy_page(page)) schedule_memory_trim(view);
    if (page == PageId::Rules && !window_gone(view)) show_rules_page(view);
    if (view.globals && !window_gone(view)) show_page_in_window(view.globals->main_window(), page);
    if (page == PageId::History) start_history_loader(view);
    if (page == PageId::LockedFiles && old != page) enter_locked_files(view);
    // The Startup page's entry replaces the live refresh there; every other page gets
    // refresh_live_pages.
    if (page == PageId::Startup) enter_startup_page(view);
    else refresh_live_pages(view);
    if (page == PageId::Settings || page == PageId::About) refresh_settings_and_about(view);
    refresh_expert_view(view);
    if (page == PageId::Report) start_report(view);
}

void show_page_in_window(MainWindow& window, PageId page) {
    // The window's page index is PageId's numeric value, so the enum's order must match the
    // window's pages.
    window.set_current_page(static_cast<int>(page));
    // The Monitor section's tabs: Processes, Now, History, Disk and network.
    if (page == PageId::Monitor) window.set_monitor_tab(0);
    if (page == PageId::Now) window.set_monitor_tab(1);
    if (page == PageId::History) window.set_monitor_tab(2);
    if (page == PageId::DiskAndNetwork) window.set_monitor_tab(3);
}

void show_main_window(View& view) {
    view.window_hidden = false;
    if (view.show_window) view.show_window();
    if (view.sampler) view.sampler->wake();
}

void show_alerted_app(View& view) {
    show_main_window(view);
    // Copied before switch_page runs, so the selection uses the app named when the call began.
    const std::optional<std::string> key = view.alert_app_key;
    switch_page(view, PageId::Monitor);
    if (!key || !view.latest) return;
    const auto& lines = view.latest->apps;
    // An app missing from the latest sample gets no selection, and the list is not refreshed.
    if (std::none_of(lines.begin(), lines.end(), [&](const AppGroup& line) { return line.key == *key; })) return;
    select_row_key(view.list, RowTarget{*key, 0});
    refresh_process_list(view);
}

void change_process_list(View& view, const ListChange& change) {
    if (change.expand_line) view.list.expanded_lines.insert(*change.expand_line);
    if (change.select) {
        // The search is cleared only when it would hide the row to select, in the list state and
        // in the window's search box alike.
        if (change.clear_hiding_search && view.latest && search_hides(view.list, *view.latest, *change.select)) {
            search_changed(view.list, std::string());
            if (MainWindow* main = live_main(view)) main->set_search_text(QString());
        }
        select_row_key(view.list, *change.select);
        if (change.action != 0) select_process(view.list, *change.select, change.action);
    }
    // Clearing comes after selecting, so a change asking for both ends with no selection.
    if (change.clear_selection) clear_selection(view.list);
    if (change.nerd_out) set_list_nerd_out(view.list, *change.nerd_out);
}

void follow_card(View& view, const CardFollowUp& follow) {
    if (follow.traffic_app) {
        view.traffic.state.tab = TrafficTab::Files;
        view.traffic.state.selected_app = *follow.traffic_app;
        if (MainWindow* main = live_main(view)) main->set_traffic_view(0);
    }
    if (follow.rule_for) make_rule_for_app(view, follow.rule_for->key, follow.rule_name);
    // The switch comes last, so entering the Disk and network page finds the Files tab and
    // selected app already set.
    if (follow.page) switch_page(view, *follow.page);
}
