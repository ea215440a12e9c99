#pragma once
// The records that acting passes around: an action's summary, the rule it runs for, the system
// calls and clocks it uses (ActionOps), the notice and its buttons, and the state the window
// keeps (the pending action, the last outcome, the safe stop in progress) with the context the
// cores act in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "actions/operations.h"
#include "cards/cards.h"
#include "processes/snapshot.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/token_rights.h"

// What an action, an undo or a safe stop's outcome gives back.
struct ActionSummary {
    UndoData undo;
    std::string text;     // the entry's headline
    std::string note;     // how it went
    uint64_t id = 0;      // the new entry's id
    size_t done = 0;      // the processes reached
    bool failed = false;  // a failure that is not Gone; for an undo also when nothing was done
    bool operator==(const ActionSummary&) const = default;
};

// The rule on whose behalf an action runs.
struct RuleRef {
    std::string name;
    uint64_t id = 0;
    std::string remark;  // a sentence the entry says before naming the rule; empty for none
};

// The system calls and clocks the cores use; system_action_ops() gives the real ones.
struct ActionOps {
    std::function<ProcessOpResult(ActionKind, uint32_t, const std::vector<ProcessId>&, std::optional<ProcessId>,
                                  uint32_t own_pid)>
        apply;
    // Open the process by identity and set its priority class or its affinity mask.
    std::function<std::optional<ControlFailure>(const ProcessId&, uint32_t)> set_priority;
    std::function<std::optional<ControlFailure>(const ProcessId&, uint64_t)> set_cores;
    // Start the program of a Start undo again in the folder (start_again).
    std::function<StartAgainOutcome(const UndoStart&, const std::optional<std::string>& folder, bool this_run)> start;
    std::function<PathKind(const std::string&)> path_kind;
    std::function<std::vector<ProcessId>(const std::vector<ProcessId>&)> still_running;
    std::function<CloseRequestResult(const std::vector<ProcessId>&, uint32_t own_pid)> ask_to_close;
    std::function<std::optional<RestartFacts>(const ProcessId&)> restart_facts;
    // Whether the user's own rights reach the process: rules act on nothing beyond them.
    std::function<Reach(const ProcessId&)> reach;
    std::function<uint64_t()> now;         // system time as a file time
    std::function<double()> monotonic;     // seconds
};

// Tones of a notice.
inline constexpr uint32_t tone_done = 1;
inline constexpr uint32_t tone_waiting = 2;
inline constexpr uint32_t tone_failed = 3;

// Codes of the notice's buttons.
inline constexpr uint32_t code_start_again = 2;
inline constexpr uint32_t code_end_now = 3;
inline constexpr uint32_t code_leave_running = 4;
inline constexpr uint32_t code_action_log = 5;
inline constexpr uint32_t code_stop_waiting = 6;
inline constexpr uint32_t code_show_blocker = 9;

struct NoticeButton {
    std::string label;
    uint32_t code = 0;
    bool primary = false;
    bool operator==(const NoticeButton&) const = default;
};

// One notice; a new one replaces the old. One that is not persistent hides after 12 seconds.
struct Notice {
    std::string title;
    std::string body;  // may be empty
    uint32_t tone = tone_done;
    std::vector<NoticeButton> buttons;
    std::optional<uint64_t> entry;  // the entry that "Start again" undoes; read it through log_current_id
    bool persistent = false;
    bool operator==(const Notice&) const = default;
};

// The action picked in a row's menu, waiting for a button of the detail panel.
struct PendingAction {
    std::string key;  // the app line
    uint32_t pid = 0;  // 0: the whole line
    ActionKind kind = ActionKind::End;
    bool armed = false;  // the second confirmation has been asked
    int32_t choice = 0;  // the minutes or cores chosen before it was armed
};

// What the detail panel shows under a target after an action.
struct LastOutcome {
    std::string key;
    uint32_t pid = 0;
    std::string text;
    bool failed = false;  // a failure or a refusal
    uint64_t entry = 0;   // the log entry it tells of, as log_append gave it; 0: none
    bool operator==(const LastOutcome&) const = default;
};

// Whether the outcome still says how things stand: not once its entry was undone (a timed pause
// that ended is undone too).
inline bool outcome_stands(const LastOutcome& outcome, const ActionLog& log) {
    return outcome.entry == 0 || !log_undone_by(log, log_current_id(log, outcome.entry));
}

// Another program that the safe stop's target waits for.
struct SafeStopBlocker {
    std::string name;
    std::string key;   // its app line
    uint32_t pid = 0;  // 0 when its line has one member
    bool operator==(const SafeStopBlocker&) const = default;
};

// The one safe stop in progress.
struct SafeStopWait {
    std::optional<ProcessId> restart_target;
    std::optional<RestartFacts> restart_facts;
    std::string label;
    std::string image;
    std::vector<ProcessId> targets;
    std::string recovery;
    std::optional<SafeStopBlocker> blocker;
    double started = 0;  // monotonic seconds
    bool prompted = false;
    bool paused = false;  // a target was paused when asked, so it cannot answer
};

// The action state the window keeps.
struct ActionState {
    std::optional<PendingAction> pending;
    std::optional<LastOutcome> last;
    std::optional<Notice> notice;
    std::optional<SafeStopWait> wait;
};

// What the cores act with: the log, the latest snapshot, who we are, the system, the cards.
struct ActionContext {
    explicit ActionContext(ActionLog& action_log) : log(action_log) {}
    ActionLog& log;
    const Snapshot* snapshot = nullptr;
    uint32_t own_pid = 0;
    bool elevated = false;
    ActionOps ops;
    // The end verdict of the target's card (a line: member is null).
    std::function<EndVerdict(const AppGroup&, const ProcessInfo*)> verdict;
    const CardLibrary* cards = nullptr;  // for the safe stop's recovery text; may be null
    std::function<void()> wake_sampler;  // may be empty
    // Called just before a process is touched, once the log's file is read ahead, and once its
    // entry is written or could not be: --act holds off being stopped between the two. May be empty.
    std::function<void()> before_acting;
    std::function<void()> after_logging;
    OwnSystem system = own_system();  // who refuses or fails, as the texts name it
};
