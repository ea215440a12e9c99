#include "window/shell/view.h"

#include "window/expert/expert_glue.h"
#include "window/history/history_choices.h"
#include "window/history/history_glue.h"
#include "window/rules/rules_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shell/navigation.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"
#include "window/system_info/system_info_glue.h"
#include "window/system_info/test_runs_glue.h"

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
SystemInfoAccess::SystemInfoAccess(View& view)
    : globals(view.globals),
      theme(view.globals ? &view.globals->theme_data() : nullptr),
      images(view.globals ? &view.globals->chart_images() : nullptr),
      summary(view.globals ? &view.globals->summary_page_data() : nullptr),
      speed_test(view.globals ? &view.globals->speed_test_page_data() : nullptr),
      memory_speed(view.globals ? &view.globals->memory_speed_page_data() : nullptr),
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

TestPanelGlobals::TestPanelGlobals(UiGlobalsHolder& globals)
    : speed_test(globals.speed_test_page_data()), memory_speed(globals.memory_speed_page_data()) {}

// Windows.

// Action log.

// Acting on processes.

// Processes.

// Expert view.
