#pragma once
// Acting from the window: the detail card's answers, the notice and its buttons, undoing a
// logged action, and the timers of notices, timed pauses and safe stops. Runs on the UI thread
// over the View's part that acting reaches.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "actions/carry_out.h"
#include "actions/log.h"
#include "actions/rule_wording.h"
#include "actions/window_actions.h"
#include "base/ui_rows.h"
#include "cards/cards.h"
#include "processes/sampler.h"
#include "processes/snapshot.h"
#include "startup/startup_items.h"
#include "startup/startup_system.h"

class MainWindow;
class UiGlobalsParent;
class UiThread;
struct ShellCalls;
struct View;

// The timers the window runs for actions; each empty in tests that drive them by hand.
struct ActionTimers {
    std::function<void(bool run)> notice;                       // the 12-second single shot
    std::function<void(std::optional<uint64_t> ms)> pause;     // armed for the next timed pause, or stopped
    std::function<void(bool run)> safe_stop;                    // the 500 ms tick of a safe stop
};

// What acting reaches of the app state: the View's own fields, by the same names, and the
// process list's and Startup page's few fields it changes. The shell makes one from its View
// wherever a View is handed to these functions.
struct ActingAccess {
    ActingAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    MainWindow* main;                // the window's globals, set with `globals`
    const PageId& current_page;
    const uint32_t& own_pid;
    const bool& elevated;
    const std::shared_ptr<const CardLibrary>& cards;
    const std::optional<Snapshot>& latest;
    const std::shared_ptr<SamplerControl>& sampler;
    // The process list's action picked and waiting for its answer, and its last outcome.
    std::optional<PendingAction>& pending;
    std::optional<LastOutcome>& last_outcome;
    ActionLog& action_log;
    ActionState& actions;
    ActionOps& action_ops;
    ActionTimers& action_timers;
    std::optional<std::string>& alert_app_key;
    WindowOperations& window_ops;
    // Undoing a startup change: the keys and what it writes through (the Startup page's
    // `startup_ops.system`), and the page's time of its last read (`startup.read_at`), cleared so
    // the page reads the list again.
    const StartupKeys& startup_keys;
    const StartupSystem& startup_system;
    std::optional<double>& startup_read_at;
    const ShellCalls& shell;
};

// How long a notice that is not persistent stays, in milliseconds.
inline constexpr int notice_timeout_ms = 12'000;

// Shows the notice in the window's notice bar, replacing the one shown; starts the notice
// timer unless it is persistent (or stands for a safe-stop wait, which is always persistent).
void show_notice(ActingAccess view, Notice notice);
void hide_notice(ActingAccess view);
// A rule that tells: keeps the app it names, shows a balloon from the icon and the notice.
void show_rule_notice(ActingAccess view, const RuleNotice& notice);

// A button of the detail card's question (100, 101, 200 + m, 300 + n; anything else cancels).
void detail_answer(ActingAccess view, int32_t code);
// A button of the notice, and its close button.
void notice_choice(ActingAccess view, int32_t code);
void notice_dismissed(ActingAccess view);
// Puts back what the log entry `entry_id` did; a failure shows as a notice.
void undo_logged_action(ActingAccess view, uint64_t entry_id);

// Arms the pause timer for the earliest timed pause still to end, or stops it when none is left.
// Every path that writes or ends a timed pause calls it.
void arm_pause_timer(ActingAccess view);

// The timers' work when they fire.
void notice_timer_fired(ActingAccess view);
void pause_timer_fired(ActingAccess view);
void safe_stop_timer_fired(ActingAccess view);

// At shutdown, in order: the safe-stop timer stopped, timed pauses ended and logged, a safe
// stop still waiting logged as left running; the other timers stopped.
void end_actions_at_exit(ActingAccess view);

// Connects the card's and the notice's callbacks and makes the timers (children of `window`).
void connect_actions(UiThread& ui, MainWindow& window);
