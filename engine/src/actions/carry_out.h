#pragma once
// Carrying out an action: the operation on every target, the log entry with its undo data, the
// summary and the notice the window shows, and the pending action of the detail panel with the
// codes of its buttons. The window, the rules and --act all act through act_and_log. The state
// here is plain data that the window keeps; the system calls and clocks come in ActionOps, so
// the cores run the same over fakes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/log.h"
#include "actions/operations.h"
#include "cards/cards.h"
#include "processes/snapshot.h"
#include "sys/files.h"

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
    std::function<Result<uint32_t>(const std::string& path, const std::string& command_line,
                                   const std::optional<std::string>& folder, bool as_user)>
        start;
    std::function<PathKind(const std::string&)> path_kind;
    std::function<std::vector<ProcessId>(const std::vector<ProcessId>&)> still_running;
    std::function<CloseRequestResult(const std::vector<ProcessId>&, uint32_t own_pid)> ask_to_close;
    std::function<std::optional<RestartFacts>(const ProcessId&)> restart_facts;
    std::function<uint64_t()> now;         // system time as a file time
    std::function<double()> monotonic;     // seconds
};
ActionOps system_action_ops();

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

// The notice of an action's summary.
Notice action_notice(const ActionSummary& summary);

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
    bool operator==(const LastOutcome&) const = default;
};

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
};

// Performs the action on ids (the identities given), writes its entry and gives its summary.
// value: the minutes of a pause or the cores of a limit.
ActionSummary act_and_log(ActionContext& context, ActionKind kind, uint32_t value, const std::string& label,
                          const std::string& image, const std::vector<ProcessId>& ids,
                          std::optional<ProcessId> restart_target, const std::optional<RuleRef>& rule);

// The end of a timed pause of `minutes` from `now` (file times), saturating.
uint64_t pause_until(uint64_t now, uint32_t minutes);

// A button of the detail panel: 100 go ahead, 101 go ahead once armed, 200 + minutes for a pause,
// 300 + cores for a limit; anything else cancels. The caller redraws and re-arms the pause timer.
void action_check(ActionContext& context, ActionState& state, uint32_t code);

// Performs the action on the line (pid 0) or its member in the current snapshot, sets the last
// outcome and, for an end that ended something, the notice.
void run_action_now(ActionContext& context, ActionState& state, std::string_view key, uint32_t pid,
                    ActionKind kind, uint32_t value);

// The line with the key and, with a pid, its member; false when either is missing.
bool find_target(const Snapshot& snapshot, std::string_view key, uint32_t pid, const AppGroup*& line,
                 const ProcessInfo*& member);

// ---- Undo ----

// Undoes the entry: a new entry that undoes it is written and its summary given; nothing when
// the entry is missing, already undone, or has nothing to undo here. Without force an undo
// that reached nobody leaves the entry undoable.
std::optional<ActionSummary> undo_entry(ActionContext& context, uint64_t id, const std::optional<std::string>& note,
                                        bool force);

// The window's resume, restore-cores and restore-priority on a line (pid 0) or a member: undoes
// the entry in effect, or, for a resume without one, resumes the suspended processes directly.
void undo_from_ui(ActionContext& context, ActionState& state, std::string_view key, uint32_t pid, ActionKind kind);

// The notice's "Start again": undoes the notice's entry (read through log_current_id, as the
// entry may have moved since) and shows the undo's notice.
std::optional<ActionSummary> undo_notice_entry(ActionContext& context, ActionState& state);

// The identities of processes whose suspended flag is set, in order.
std::vector<ProcessId> suspended_process_ids(const std::vector<const ProcessInfo*>& processes);

// The error code of each entry that has one, in order.
std::vector<uint32_t> logged_error_codes(const std::vector<LogEntry>& entries);
