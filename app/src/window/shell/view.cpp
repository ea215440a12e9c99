#include "window/shell/view.h"

#include "window/expert/expert_glue.h"
#include "window/history/history_choices.h"
#include "window/history/history_glue.h"
#include "window/now/now_glue.h"
#include "window/report/report_glue.h"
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
ReportAccess::ReportAccess(View& view)
    : globals(view.globals),
      page_data(view.globals ? &view.globals->report_page_data() : nullptr),
      report(view.report),
      current_page(view.current_page),
      latest(view.latest),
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
      charts_data(view.globals ? &view.globals->charts_page_data() : nullptr),
      main(main_of(view)),
      theme(view.globals ? &view.globals->theme_data() : nullptr),
      images(view.globals ? &view.globals->chart_images() : nullptr),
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
      theme(view.globals ? &view.globals->theme_data() : nullptr),
      images(view.globals ? &view.globals->chart_images() : nullptr),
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

// Locked files.

// Settings and About.

// History.

// System info.

// Windows.

// Action log.

// Acting on processes.

// Processes.

// Expert view.
