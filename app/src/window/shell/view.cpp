/*
 * Builds the per-page Access records, each of which gathers the View fields and window globals one
 * page's code works on, and the ShellCalls through which pages ask the shell to act. Every Access
 * constructor reads from a single View, and takes each global through global_of, which yields null
 * when the View has no globals. The View constructor fills `shell` with lambdas that hold the
 * View's address, which is why View is neither copied nor moved. The *Globals constructors read
 * straight from a UiGlobalsHolder, so they are built only where one exists. ExpertAccess's
 * speed_running is worked out once, when the record is built, from the speed test's state at that
 * moment.
 */
#include "window/shell/view.h"

#include "window/action_log/action_log_glue.h"
#include "window/expert/expert_glue.h"
#include "window/history/history_choices.h"
#include "window/history/history_glue.h"
#include "window/locked_files/locked_files_glue.h"
#include "window/now/now_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/report/report_glue.h"
#include "window/rules/rules_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shell/navigation.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"
#include "window/system_info/system_info_glue.h"
#include "window/system_info/test_runs_glue.h"
#include "window/windows/windows_glue.h"

namespace {

// The global `get` gives, when the View has globals.
template <class Global>
Global* global_of(View& view, Global& (UiGlobalsHolder::*get)() const) {
    // Applies the holder getter named by `get` and takes the address of what it returns. For
    // example, global_of(view, &UiGlobalsHolder::theme_data) gives &view.globals->theme_data()
    // when a window exists, and nullptr in tests without one, so every Access field filled this
    // way may be null.
    return view.globals ? &(view.globals->*get)() : nullptr;
}

// The main window the same way, and null without globals.
MainWindow* main_of(View& view) { return global_of(view, &UiGlobalsHolder::main_window); }

// What the View's pages ask of the shell, each on this View.
ShellCalls make_shell_calls(View& view) {
    // Each lambda captures this pointer rather than a reference to the local parameter. The calls
    // end up in view.shell, so they live exactly as long as the View they point to.
    View* v = &view;
    ShellCalls calls;
    // Every call forwards to the shell function of the same purpose. Only the View is bound here,
    // and the arguments come from the page at call time.
    calls.switch_page = [v](PageId page) { switch_page(*v, page); };
    calls.refresh = [v](Refresh what) { refresh(*v, what); };
    calls.change_process_list = [v](const ListChange& change) { change_process_list(*v, change); };
    calls.follow_card = [v](const CardFollowUp& follow) { follow_card(*v, follow); };
    // Moving the cursor is two steps, in this order: place it, then rebuild the History moment, so
    // the rebuilt moment matches the new position.
    calls.move_history_cursor = [v](double position) {
        place_history_cursor(v->history, position);
        build_history_moment(*v);
    };
    calls.set_nerd_out = [v](bool on) { set_nerd_out(*v, on); };
    // Only the Settings page's own copy of the flag is updated here, and only while window_live
    // says the window's globals are there. Without them the call does nothing. Changing the View's
    // setting is the job of set_nerd_out above.
    calls.nerd_out_changed = [v](bool on) {
        if (window_live(v->globals)) v->globals->settings_page_data().set_nerd_out(on);
    };
    // Takes no arguments: show_alerted_app works from what the View already holds.
    calls.show_alerted_app = [v] { show_alerted_app(*v); };
    // Unlike the other calls, this one hands back show_tray_balloon's result to the page that
    // asked.
    calls.balloon = [v](const std::string& title, const std::string& text) { return show_tray_balloon(*v, title, text); };
    // Returned by value and stored as View::shell during construction.
    return calls;
}

}  // namespace

// At this point `globals` and the later fields are not set yet. That is harmless, because
// make_shell_calls only stores lambdas and none of them runs until a page calls it, by which time
// the View is complete. Each lambda reads v->globals at the moment of the call, so globals
// attached after construction are seen.
View::View() : shell(make_shell_calls(*this)) {}

// Each page's part of the View, in sections by page.

// Rules.
RulesAccess::RulesAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      latest(view.latest),
      rules(view.rules),
      rule_engine(view.rule_engine),
      rule_choices(view.rule_choices),
      shown_rule_choices(view.shown_rule_choices),
      rule_context(view.rule_context) {}

// Report.
ReportAccess::ReportAccess(View& view)
    : globals(view.globals),
      page_data(global_of(view, &UiGlobalsHolder::report_page_data)),
      report(view.report),
      current_page(view.current_page),
      latest(view.latest),
      latest_has_rates(view.latest_has_rates),
      action_log(view.action_log),
      start(view.start),
      data_folder(view.data_folder),
      history_recorder(view.history_recorder),
      inventory(view.system_info.inventory),
      nerd_out(view.list.nerd_out),
      workers(view.workers),
      file_dialogs(view.file_dialogs),
      launch(view.launch) {}

// Now.
NowAccess::NowAccess(View& view)
    : globals(view.globals),
      charts_data(global_of(view, &UiGlobalsHolder::charts_page_data)),
      main(main_of(view)),
      theme(global_of(view, &UiGlobalsHolder::theme_data)),
      images(global_of(view, &UiGlobalsHolder::chart_images)),
      latest(view.latest),
      live_charts(view.live_charts),
      chart_metric(view.chart_metric),
      chart_marks(view.chart_marks),
      elevated(view.elevated),
      current_page(view.current_page),
      start(view.start),
      shell(view.shell) {}

// Disk and network.
TrafficAccess::TrafficAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      theme(global_of(view, &UiGlobalsHolder::theme_data)),
      images(global_of(view, &UiGlobalsHolder::chart_images)),
      traffic(view.traffic),
      current_page(view.current_page),
      window_hidden(view.window_hidden),
      elevated(view.elevated),
      own_pid(view.own_pid),
      latest(view.latest),
      cards(view.cards),
      program_icons(view.program_icons),
      history_recorder(view.history_recorder),
      workers(view.workers),
      arguments(view.arguments),
      start(view.start),
      quit(view.quit) {}

// Startup.
StartupAccess::StartupAccess(View& view)
    : globals(view.globals),
      startup_page_data(global_of(view, &UiGlobalsHolder::startup_page_data)),
      start(view.start),
      current_page(view.current_page),
      closing(view.closing),
      elevated(view.elevated),
      icon_size(view.icon_size),
      latest(view.latest),
      cards(view.cards),
      workers(view.workers),
      program_icons(view.program_icons),
      action_log(view.action_log),
      startup(view.startup),
      startup_keys(view.startup_keys),
      startup_ops(view.startup_ops),
      shell(view.shell) {}

// Locked files.
LockedFilesAccess::LockedFilesAccess(View& view)
    : globals(view.globals),
      locked_files_page_data(global_of(view, &UiGlobalsHolder::locked_files_page_data)),
      current_page(view.current_page),
      own_pid(view.own_pid),
      latest(view.latest),
      program_icons(view.program_icons),
      workers(view.workers),
      file_dialogs(view.file_dialogs),
      locked(view.locked),
      locked_reader(view.locked_reader),
      shell(view.shell) {}

// Settings and About.
SettingsAccess::SettingsAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      data(global_of(view, &UiGlobalsHolder::settings_page_data)),
      about(global_of(view, &UiGlobalsHolder::about_page_data)),
      prefs(view.prefs),
      data_folder(view.data_folder),
      elevated(view.elevated),
      notification_area(view.notification_area),
      nerd_out(view.list.nerd_out),
      history_recorder(view.history_recorder),
      quit(view.quit),
      shell(view.shell) {}

// Takes the holder itself rather than a View, so its three fields come straight from the getters,
// with no null case as there is with global_of.
SettingsGlobals::SettingsGlobals(UiGlobalsHolder& holder)
    : main(holder.main_window()), data(holder.settings_page_data()), about(holder.about_page_data()) {}

// History.
HistoryAccess::HistoryAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      data(global_of(view, &UiGlobalsHolder::history_page_data)),
      theme(global_of(view, &UiGlobalsHolder::theme_data)),
      images(global_of(view, &UiGlobalsHolder::chart_images)),
      start(view.start),
      current_page(view.current_page),
      settings(view.prefs.settings),
      chart_metric(view.chart_metric),
      action_log(view.action_log),
      program_icons(view.program_icons),
      live_charts(view.live_charts),
      history_recorder(view.history_recorder),
      history(view.history),
      workers(view.workers) {}

// Like SettingsGlobals: the main window and theme taken from a holder that must exist.
HistoryGlobals::HistoryGlobals(UiGlobalsHolder& holder) : main(holder.main_window()), theme(holder.theme_data()) {}

// System info.
SystemInfoAccess::SystemInfoAccess(View& view)
    : globals(view.globals),
      theme(global_of(view, &UiGlobalsHolder::theme_data)),
      images(global_of(view, &UiGlobalsHolder::chart_images)),
      summary(global_of(view, &UiGlobalsHolder::summary_page_data)),
      speed_test(global_of(view, &UiGlobalsHolder::speed_test_page_data)),
      memory_speed(global_of(view, &UiGlobalsHolder::memory_speed_page_data)),
      data_folder(view.data_folder),
      arguments(view.arguments),
      start(view.start),
      current_page(view.current_page),
      system_part(view.system_part),
      system_info(view.system_info),
      elevated(view.elevated),
      workers(view.workers),
      tests(view.tests),
      quit(view.quit),
      shell(view.shell) {}

// The test panels' two page data objects, read straight from the holder.
TestPanelGlobals::TestPanelGlobals(UiGlobalsHolder& globals)
    : speed_test(globals.speed_test_page_data()), memory_speed(globals.memory_speed_page_data()) {}

// Windows.
WindowsAccess::WindowsAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      data(global_of(view, &UiGlobalsHolder::windows_page_data)),
      current_page(view.current_page),
      own_pid(view.own_pid),
      elevated(view.elevated),
      latest(view.latest),
      program_icons(view.program_icons),
      windows_page(view.windows_page),
      list_windows(view.list_windows),
      window_ops(view.window_ops),
      action_log(view.action_log),
      shell(view.shell) {}

// Action log.
ActionLogAccess::ActionLogAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      current_page(view.current_page),
      latest(view.latest),
      action_log(view.action_log),
      log_save_tried(view.action_log_save_tried),
      acting(view) {}

// Acting on processes.
ActingAccess::ActingAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      current_page(view.current_page),
      own_pid(view.own_pid),
      elevated(view.elevated),
      cards(view.cards),
      latest(view.latest),
      sampler(view.sampler),
      pending(view.list.pending),
      last_outcome(view.list.last_outcome),
      action_log(view.action_log),
      actions(view.actions),
      action_ops(view.action_ops),
      action_timers(view.action_timers),
      alert_app_key(view.alert_app_key),
      window_ops(view.window_ops),
      startup_keys(view.startup_keys),
      startup_system(view.startup_ops.system),
      startup_read_at(view.startup.read_at),
      shell(view.shell) {}

// Processes.
ProcessListAccess::ProcessListAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      shell(view.shell),
      latest(view.latest),
      expert(view.expert),
      own_pid(view.own_pid),
      elevated(view.elevated),
      cards(view.cards),
      new_today(view.new_today),
      growing(view.growing),
      action_log(view.action_log),
      program_icons(view.program_icons),
      chart_marks(view.chart_marks),
      list(view.list),
      shown_rows(view.shown_rows),
      file_facts(view.file_facts),
      connections(view.connections),
      connections_read_at(view.connections_read_at),
      workers(view.workers),
      sampler(view.sampler) {}

// Expert view.
ExpertAccess::ExpertAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      expert_view_data(global_of(view, &UiGlobalsHolder::expert_view_data)),
      shell(view.shell),
      workers(view.workers),
      sampler(view.sampler),
      current_page(view.current_page),
      latest(view.latest),
      own_pid(view.own_pid),
      elevated(view.elevated),
      window_hidden(view.window_hidden),
      sampling_slow(view.sampling_slow),
      data_folder(view.data_folder),
      list_windows(view.list_windows),
      expert(view.expert),
      expert_pane(view.expert_pane),
      shown_process(view.shown_process),
      expert_connections(view.expert_connections),
      counter_readings(view.counter_readings),
      action_log(view.action_log),
      rules(view.rules),
      rule_engine(view.rule_engine),
      windows_page(view.windows_page),
      startup(view.startup),
      locked(view.locked),
      list_selected(view.list.selected),
      list_query(view.list.query),
      history_from(view.history.from),
      history_to(view.history.to),
      history_loaded(view.history.loaded),
      hardware_sample(view.system_info.sample),
      monitor_text(view.system_info.monitor_text),
      sensor_history(view.system_info.history),
      shown_part(view.system_info.shown_part),
      speed_last_run(view.tests.speed.last_run),
      speed_running(view.tests.speed.state == TestRunState::Running) {}
