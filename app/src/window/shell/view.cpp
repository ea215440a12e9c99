#include "window/shell/view.h"

#include "window/expert/expert_glue.h"
#include "window/history/history_choices.h"
#include "window/history/history_glue.h"
#include "window/rules/rules_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shell/navigation.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"

namespace {

MainWindow* main_of(View& view) { return view.globals ? &view.globals->main_window() : nullptr; }

// What the View's pages ask of the shell, each on this View.
ShellCalls make_shell_calls(View& view) {
    View* v = &view;
    ShellCalls calls;
    calls.switch_page = [v](PageId page) { switch_page(*v, page); };
    calls.refresh = [v](Refresh what) { refresh(*v, what); };
    calls.change_process_list = [v](const ListChange& change) { change_process_list(*v, change); };
    calls.follow_card = [v](const CardFollowUp& follow) { follow_card(*v, follow); };
    calls.move_history_cursor = [v](double position) {
        place_history_cursor(v->history, position);
        build_history_moment(*v);
    };
    calls.set_nerd_out = [v](bool on) { set_nerd_out(*v, on); };
    calls.nerd_out_changed = [v](bool on) {
        if (v->globals && !v->globals->window_gone()) v->globals->settings_page_data().set_nerd_out(on);
    };
    calls.show_alerted_app = [v] { show_alerted_app(*v); };
    calls.balloon = [v](const std::string& title, const std::string& text) { return show_tray_balloon(*v, title, text); };
    return calls;
}

}  // namespace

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

// Now.

// Disk and network.

// Startup.

// Locked files.

// Settings and About.

// History.

// System info.

// Windows.

// Action log.

// Acting on processes.

// Processes.

// Expert view.
ExpertAccess::ExpertAccess(View& view)
    : globals(view.globals),
      main(main_of(view)),
      expert_view_data(view.globals ? &view.globals->expert_view_data() : nullptr),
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
