#pragma once
// The checks and texts of every process action: which actions a target is offered, which are
// refused and with which sentence, which need a second confirmation, and the wording of what an
// action does, of its log headline and of how it went. The window, the rules and --act all use
// these, so they refuse, ask and report in the same words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/log.h"
#include "actions/operations.h"
#include "cards/cards.h"
#include "processes/grouping.h"
#include "processes/snapshot.h"
#include "sys/env.h"

// What the checks know of one target (an app line, or one of its processes).
struct ActionFacts {
    uint32_t cores = 1;                        // logical processors, at least 1
    // The most cores one of its processes may use now; none when one of them could not be read.
    std::optional<uint32_t> usable_cores;
    EndVerdict verdict = EndVerdict::Unknown;  // the end verdict of the target's card
    bool critical = false;                     // a target process is marked critical
    bool is_self = false;                      // the target (a line: its lead) is this program
    bool gathered_line = false;                // the line is "::services" or "::windows"
    bool whole_line = false;                   // the target is the whole line
    bool paused = false;                       // a target process is suspended
    bool all_idle = false;                     // it has processes, all at idle priority
    bool lowered = false;                      // a lower-priority entry in effect reached it
    bool priority_stays_lowered = false;       // one of its processes could not be put back once lowered
    bool limited = false;                      // a limit-cores entry in effect reached it
    bool started_others = false;               // one process whose tree walk holds two or more
    bool tree_has_critical = false;            // the tree walk from it reaches a critical process
    bool has_window = false;                   // a target process has a program window
    OwnSystem system = own_system();           // whose refusals and warnings the texts speak of
};

// The facts of a target; the caller builds the target's card (without a signature check) and
// passes its end verdict. The cores its processes may use are read from the running processes.
ActionFacts action_facts(const AppGroup& line, const ProcessInfo* member, const Snapshot& snapshot,
                         const ActionLog& log, uint32_t own_pid, EndVerdict verdict);

// Where a process's state could not be read (suspended_known false), whether it is paused is
// what the log says: a pause nothing undid reached it. Processes whose state reads keep it.
void take_logged_pauses(Snapshot& snapshot, const ActionLog& log);

// The sentence that refuses the action, or none when it is allowed.
std::optional<std::string> refusal(ActionKind kind, const ActionFacts& facts);

// Why Lower priority is refused where its undo could never work (priority_stays_lowered).
inline constexpr std::string_view priority_stays_lowered_sentence =
    "Without root's rights, Varnoke could not put its priority back, so it does not lower it.";

// The next kind of `kinds`, from `position` on, that the target is offered; `position` moves past
// it (to the end when there is none).
std::optional<ActionKind> next_offered_action(const std::vector<ActionKind>& kinds, size_t& position,
                                              const ActionFacts& facts);

// Whether the action must be confirmed a second time, and the question then asked (empty for a
// kind that is never asked about).
bool needs_confirmation(ActionKind kind, const ActionFacts& facts);
std::string confirmation_text(ActionKind kind, const ActionFacts& facts);

// ---- Choices ----

// The pause lengths offered, in minutes (0: until resumed); the first is preselected.
inline constexpr uint32_t pause_choices[] = {0, 5, 60};

// "Until I resume it", "For an hour", "For 5 minutes".
std::string pause_choice_label(uint32_t minutes);

// The core counts offered on a PC with `cores` logical processors, ascending; none below 2.
std::vector<uint32_t> core_limit_choices(uint32_t cores);

// The core counts offered to a target: those of core_limit_choices that are fewer than the
// cores it may use now (all of them when that is not known), since a limit to no fewer changes
// nothing.
std::vector<uint32_t> offered_core_choices(uint32_t cores, std::optional<uint32_t> usable_cores);

// "1 core", "2 cores", "8 cores, half".
std::string core_choice_label(uint32_t count, uint32_t cores);

// "a minute", "an hour", "5 minutes".
std::string minutes_text(uint32_t minutes);

// ---- Texts ----

// How long the safe stop waits for the windows to close.
inline constexpr uint32_t safe_stop_wait_seconds = 10;

struct ActionDescriptionInput {
    std::string if_ended;  // the card's text on what happens when it is ended; may be empty
    size_t reach = 0;      // the processes the action reaches (target_tree_identities)
    uint32_t cores = 1;
    PriorityClass lowest_priority = PriorityClass::Normal;  // of the target's processes
    bool has_window = false;
    OwnSystem system = own_system();  // whose scheduler the priority texts speak of
};

// What the action will do.
std::string action_description(ActionKind kind, const ActionDescriptionInput& input);

// The log entry's headline: value is the minutes of a pause or the cores of a limit; label the
// target's name; done the number of processes reached.
std::string action_headline(ActionKind kind, uint32_t value, std::string_view label, size_t done);

// Whether the operation left every process it reached as it was, with no failure but processes
// already gone: a limit to no fewer cores than they may use.
bool changed_nothing(const ProcessOpResult& result);

// The log entry's headline of a limit that changed nothing.
std::string unchanged_headline(std::string_view label);

// How it went, from the operation's result; elevated: this program runs with administrator (on
// Linux, root's) rights; system: whose refusals the text names.
std::string action_outcome_text(ActionKind kind, uint32_t value, const ProcessOpResult& result, bool elevated,
                                OwnSystem system = own_system());

// The target's name and program file name as the log entry records them.
std::string process_in_app_label(const AppGroup& line, const ProcessInfo* member);
std::string target_exe_name(const AppGroup& line, const ProcessInfo* member);
