#include "window/rules/rules_glue.h"

#include <algorithm>

#include "actions/rule_wording.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/localtime.h"
#include "window/shared/main_window.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

constexpr const char* no_rules_text = "No rules yet.";
constexpr const char* rules_footer_text =
    "A rule fires when its condition holds the whole time, then waits 30 minutes before firing again for the "
    "same program. It never touches Varnoke or what Windows needs.";
constexpr const char* rules_footer_linux_text =
    "A rule fires when its condition holds the whole time, then waits 30 minutes before firing again for the "
    "same program. It never touches Varnoke or what the system needs.";

uint64_t id_of(int32_t rule_id) { return static_cast<uint64_t>(std::max(rule_id, 0)); }

}  // namespace

void show_rules_page(RulesAccess view) {
    const RulesPageModel model = rules_page_model(view.rules, view.latest ? &*view.latest : nullptr,
                                                  view.rule_context.own_pid, view.rule_choices, system_local_clock());
    if (!window_live(view.globals)) return;
    MainWindow& window = *view.main;
    window.rule_rows().rewrite(model.rows);
    window.rule_suggestions().rewrite(model.suggestions);
    window.rule_targets().rewrite(model.targets);
    window.set_rules_note(QString::fromStdString(model.note));
}

void add_new_rule(RulesAccess view) {
    add_rule(view.rules, starting_rule(RuleWho{}));
    show_rules_page(view);
}

void add_suggested_rule(RulesAccess view, int32_t index) {
    add_ready_rule(view.rules, index);
    show_rules_page(view);
}

void delete_rule(RulesAccess view, int32_t rule_id) {
    remove_rule(view.rules, id_of(rule_id));
    // A rule added next may take the freed id; it must not inherit anything of the removed rule.
    forget_removed_rule(view.rule_engine, id_of(rule_id));
    show_rules_page(view);
}

void switch_rule(RulesAccess view, int32_t rule_id, bool on) {
    if (set_rule_on(view.rules, id_of(rule_id), on)) {
        forget_rule_state(view.rule_engine, id_of(rule_id));
        if (!on) let_go_rule_actions(view.rule_engine, id_of(rule_id), HeldRelease::RuleSwitchedOff);
    }
    show_rules_page(view);
}

void answer_rule_end(RulesAccess view, int32_t rule_id, bool keep) {
    if (answer_end_question(view.rules, id_of(rule_id), keep)) forget_rule_state(view.rule_engine, id_of(rule_id));
    show_rules_page(view);
}

void edit_rule(RulesAccess view, int32_t rule_id, int32_t setting, int32_t index) {
    const RuleProgramChoices& choices =
        setting == 0 && view.shown_rule_choices ? *view.shown_rule_choices : view.rule_choices;
    if (change_rule_field(view.rules, id_of(rule_id), setting, index, choices)) {
        forget_rule_state(view.rule_engine, id_of(rule_id));
        let_go_rule_actions(view.rule_engine, id_of(rule_id), HeldRelease::RuleChanged);
    }
    show_rules_page(view);
}

void keep_shown_rule_targets(RulesAccess view) { view.shown_rule_choices = view.rule_choices; }

void make_rule_for_app(RulesAccess view, const std::string& key, const std::string& name) {
    add_rule(view.rules, starting_rule(RuleWho{RuleWho::App, key, name}));
}

void save_rules_at_exit(RulesAccess view) { (void)retry_rules_save(view.rules, 20); }

void connect_rules_page(UiThread& ui, MainWindow& window) {
    UiThread* thread = &ui;
    // A callback that finds the View busy is dropped: the page still shows what is stored.
    const auto now_or_drop = [thread](auto f) {
        return [thread, f](auto... args) { thread->with_view([&](View& view) { f(view, args...); }); };
    };
    QObject::connect(&window, &MainWindow::new_rule, &window, now_or_drop([](View& view) { add_new_rule(view); }));
    QObject::connect(&window, &MainWindow::suggestion_added, &window,
                     now_or_drop([](View& view, int index) { add_suggested_rule(view, index); }));
    QObject::connect(&window, &MainWindow::rule_deleted, &window,
                     now_or_drop([](View& view, int id) { delete_rule(view, id); }));
    QObject::connect(&window, &MainWindow::rule_switched, &window,
                     now_or_drop([](View& view, int id, bool on) { switch_rule(view, id, on); }));
    QObject::connect(&window, &MainWindow::rule_end_answered, &window,
                     now_or_drop([](View& view, int id, bool yes) { answer_rule_end(view, id, yes); }));
    QObject::connect(&window, &MainWindow::rule_edited, &window,
                     now_or_drop([](View& view, int id, int setting, int index) { edit_rule(view, id, setting, index); }));
    window.set_rule_targets_handler([thread] { return thread->with_view(keep_shown_rule_targets); });
    window.set_no_rules_title(QString::fromUtf8(no_rules_text));
    window.set_rules_explanation(
        QString::fromUtf8(own_system() == OwnSystem::Linux ? rules_footer_linux_text : rules_footer_text));
    // The rules were read before the window opened: the page shows them before any sample.
    with_view_or_later(ui, show_rules_page);
}
