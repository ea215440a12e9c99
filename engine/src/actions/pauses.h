#pragma once
// Actions that outlive the moment: timed pauses, resumed when they are due or when the program
// exits, and the safe stop, which asks a program's windows to close and waits for it. The
// window's timers call these; everything here is a function of the log, the state and the clocks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "actions/action_records.h"

inline constexpr std::string_view pause_over_note = "The pause was over.";
inline constexpr std::string_view closing_note = "Varnoke was closing. A timed pause cannot outlast it.";
inline constexpr std::string_view no_recovery_notes =
    "Varnoke has no notes on whether it keeps unsaved work. Many programs keep nothing.";

// The pause timer's delay in milliseconds for the earliest pending timed pause: 200 ms after it
// is due, at most a day and 200 ms; none when no timed pause is pending.
std::optional<uint64_t> pause_timer_delay_ms(const ActionLog& log, uint64_t now);

// Undoes every timed pause that is due, forced, with "The pause was over."; gives how many.
// The caller re-arms the pause timer.
size_t end_timed_pauses(ActionContext& context);

// At exit: undoes every pending timed pause, due or not, forced, with the closing note.
void end_pauses_at_exit(ActionContext& context);

// The card's recovery text for the file name, or the sentence for a program without notes.
std::string recovery_text(const CardLibrary* cards, std::string_view image);

// Starts a safe stop on the line (pid 0) or one of its members.
void request_close(ActionContext& context, ActionState& state, std::string_view key, uint32_t pid);

// The 500 ms tick of the wait: ends it as closed once nothing runs; after 10 whole seconds
// shows the prompt once.
void safe_stop_tick(ActionContext& context, ActionState& state);

// "Stop waiting", "Leave it running" or a dismissed notice: logs that it still runs.
void finish_safe_stop(ActionContext& context, ActionState& state);

// "End it now": ends what still runs as an ordinary end.
void end_safe_stop_now(ActionContext& context, ActionState& state);

// "Show {}": leaves it running, then gives the blocker's line key and pid to select.
std::optional<std::pair<std::string, uint32_t>> show_safe_stop_blocker(ActionContext& context, ActionState& state);

// Writes the safe stop's entry and gives its summary.
ActionSummary log_safe_stop_outcome(ActionContext& context, const std::string& label, const std::string& image,
                                    const std::vector<ProcessId>& targets, bool closed,
                                    const std::optional<RestartFacts>& restart_facts);
