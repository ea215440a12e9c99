#pragma once
// Acting from the window: the detail card's answers, the notice and its buttons, the undo from
// the Action log page, the timers of notices, timed pauses and safe stops, and the Windows
// page with its window actions. Runs on the UI thread over the View.

#include <cstdint>

#include "actions/carry_out.h"
#include "actions/rule_wording.h"
#include "window/shell/view.h"

class MainWindow;
class UiThread;
class WindowsPageData;

// How long a notice that is not persistent stays, in milliseconds.
inline constexpr int notice_timeout_ms = 12'000;

// Shows the notice in the window's notice bar, replacing the one shown; starts the notice
// timer unless it is persistent (or stands for a safe-stop wait, which is always persistent).
void show_notice(View& view, Notice notice);
void hide_notice(View& view);
// A rule that tells: keeps the app it names, shows a balloon from the icon and the notice.
void show_rule_notice(View& view, const RuleNotice& notice);

// A button of the detail card's question (100, 101, 200 + m, 300 + n; anything else cancels).
void detail_answer(View& view, int32_t code);
// A button of the notice, and its close button.
void notice_choice(View& view, int32_t code);
void notice_dismissed(View& view);
// The undo button of an Action log entry.
void undo_from_log(View& view, int32_t entry_id);

// Arms the pause timer for the earliest timed pause still to end, or stops it when none is left.
// Every path that writes or ends a timed pause calls it.
void arm_pause_timer(View& view);

// The timers' work when they fire.
void notice_timer_fired(View& view);
void pause_timer_fired(View& view);
void safe_stop_timer_fired(View& view);

// The Action log page: its note always, its rows while it is shown.
void refresh_action_log(View& view);
// The Action log page's note and rows, shown or not (at start).
void build_action_log_page(View& view);
// The Windows page while it is shown; `relist` reads the windows again first.
void refresh_windows_page(View& view, bool relist);
// The Windows page's callbacks.
void window_action(View& view, int32_t code);
void window_selected(View& view, const std::string& key);
void show_hidden_windows(View& view, bool on);

// Re-reads actions.log when another copy wrote to it; refreshes what shows it.
void reload_action_log(View& view);

// At shutdown, in order: the safe-stop timer stopped, timed pauses ended and logged, a safe
// stop still waiting logged as left running; the other timers stopped.
void end_actions_at_exit(View& view);

// Connects the window's callbacks and makes the timers (children of `window`).
void connect_actions(UiThread& ui, MainWindow& window, WindowsPageData& windows);
