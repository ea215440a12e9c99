#pragma once
// The Rules page between the View and the window: its model written to MainWindow, the editor's
// handlers over the rule store, the rule made from a program's card, and the connections.

#include <cstdint>
#include <string>

class MainWindow;
class UiThread;
struct View;

// Rebuilds the Rules page model and writes it to the window (when there is one); the editor's
// program choices in the View follow the latest sample.
void show_rules_page(View& view);

// The page's callbacks. Each changes the store through its operation, forgets the changed
// rule's running state and rebuilds the page; a negative id or index counts as 0, an id no
// rule has changes nothing.
void add_new_rule(View& view);
void add_suggested_rule(View& view, int32_t index);
void delete_rule(View& view, int32_t rule_id);
void switch_rule(View& view, int32_t rule_id, bool on);
void answer_rule_end(View& view, int32_t rule_id, bool keep);
// setting 0 picks a program from the list the program picker last opened with (kept by
// rule_targets_opened), else from the stored choices.
void edit_rule(View& view, int32_t rule_id, int32_t setting, int32_t index);
// The program picker is about to show its list: keeps the choices it shows.
void keep_shown_rule_targets(View& view);

// "Make a rule" on an app's card: a new rule watching that app; the caller then shows the page.
void make_rule_for_app(View& view, const std::string& key, const std::string& name);

// Connects the Rules page's callbacks; each is dropped when the View is busy. Writes the page's
// fixed texts.
void connect_rules_page(UiThread& ui, MainWindow& window);
