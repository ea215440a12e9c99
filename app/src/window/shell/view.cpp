#include "window/shell/view.h"

#include "window/expert/expert_glue.h"
#include "window/history/history_choices.h"
#include "window/history/history_glue.h"
#include "window/processes/process_list_glue.h"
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
