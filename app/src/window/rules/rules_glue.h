#pragma once
// The Rules page between the View and the window: its model written to MainWindow, the editor's
// handlers over the rule store, the rule made from a program's card, and the connections.

#include <cstdint>
#include <optional>
#include <string>

#include "actions/rule_engine.h"
#include "actions/rule_edits.h"
#include "processes/snapshot.h"

class MainWindow;
class UiGlobalsParent;
class UiThread;
struct View;

// What the Rules page reaches of the app state: the View's own fields, by the same names. The
// shell makes one from its View wherever a View is handed to the page's functions.
struct RulesAccess {
    RulesAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    MainWindow* main;                // the window's globals, set with `globals`
    const std::optional<Snapshot>& latest;
    RuleStore& rules;
    RuleEngine& rule_engine;
    RuleProgramChoices& rule_choices;
    std::optional<RuleProgramChoices>& shown_rule_choices;
    const RuleContext& rule_context;
};

// Rebuilds the Rules page model and writes it to the window (when there is one); the editor's
// program choices in the View follow the latest sample.
void show_rules_page(RulesAccess view);

// The page's callbacks. Each changes the store through its operation, forgets the changed
// rule's running state and rebuilds the page; a negative id or index counts as 0, an id no
// rule has changes nothing.
void add_new_rule(RulesAccess view);
void add_suggested_rule(RulesAccess view, int32_t index);
void delete_rule(RulesAccess view, int32_t rule_id);
void switch_rule(RulesAccess view, int32_t rule_id, bool on);
void answer_rule_end(RulesAccess view, int32_t rule_id, bool keep);
// setting 0 picks a program from the list the program picker last opened with (kept by
// rule_targets_opened), else from the stored choices.
void edit_rule(RulesAccess view, int32_t rule_id, int32_t setting, int32_t index);
// The program picker is about to show its list: keeps the choices it shows.
void keep_shown_rule_targets(RulesAccess view);

// "Make a rule" on an app's card: a new rule watching that app; the caller then shows the page.
void make_rule_for_app(RulesAccess view, const std::string& key, const std::string& name);

// At shutdown: a change no sample could save, or made while the file could not be read, gets
// one more try, with the whole wait for another copy's lock.
void save_rules_at_exit(RulesAccess view);

// Connects the Rules page's callbacks; each is dropped when the View is busy. Writes the page's
// fixed texts.
void connect_rules_page(UiThread& ui, MainWindow& window);
