#pragma once
// The rule engine: after every sample it decides which rules fire and for whom, tells the user
// or acts through the same action path as the window (never on Windows' parts or on Varnoke),
// logs every step with its rule, and later puts back a lowered priority or a core limit once
// the program has calmed down. It reads no clock: the caller passes the time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/carry_out.h"
#include "actions/log.h"
#include "actions/rule_wording.h"
#include "actions/rules_file.h"
#include "cards/cards.h"
#include "processes/snapshot.h"
#include "sys/env.h"

// Why a held action was let go before its program calmed down.
enum class HeldRelease { Held, RuleDeleted, RuleSwitchedOff, RuleChanged };

// A lower-priority or limit-cores action a rule took that is not yet put back.
struct HeldRuleAction {
    std::optional<uint64_t> calm_since;  // start of the current calm spell; absent while above the amount
    std::string app_key;                 // the app line the rule acted on
    uint64_t rule_id = 0;                // 0 once its rule let it go
    uint64_t entry_id = 0;  // the action's log entry; read it through log_current_id
    HeldRelease released = HeldRelease::Held;  // other than Held: put back at the next sample
    bool operator==(const HeldRuleAction&) const = default;
};

// (rule id, candidate key); the PC's key is "::pc".
using RuleTargetKey = std::pair<uint64_t, std::string>;

// A condition that holds: since when, and when the value was last over the amount. It survives
// samples under the amount while that last time over is less than 3 seconds old.
struct HeldSince {
    uint64_t since = 0;
    uint64_t last_over = 0;
    bool operator==(const HeldSince&) const = default;
};

// What the engine remembers between samples; memory only. What a rule holds is also in the log:
// a run that ended without putting it back leaves it there for the next run to hold again.
struct RuleEngine {
    bool earlier_holds_taken = false;                  // the first evaluation took the earlier run's holds
    std::optional<uint64_t> last_rule_check;           // Unix seconds of the previous evaluation
    std::map<RuleTargetKey, HeldSince> held_since;     // dropped when the rule fires for that key
    std::map<RuleTargetKey, uint64_t> last_fired;      // when each rule last fired for each candidate; a
                                                       // candidate first met takes it from the rule's kept firings
    std::vector<HeldRuleAction> held;                  // in the order they were taken
};

struct RuleContext {
    uint64_t now = 0;  // whole Unix seconds
    uint32_t own_pid = 0;
    bool elevated = false;
    std::shared_ptr<const CardLibrary> cards;
    ActionOps ops;  // system_action_ops() in the program
    OwnSystem system = own_system();  // who needs the processes a rule leaves alone
};

// A request to trace what a firing disk or network rule's program does for a few seconds.
struct RuleTraceRequest {
    uint64_t rule_id = 0;
    std::string key;
    bool operator==(const RuleTraceRequest&) const = default;
};

struct RuleEvaluation {
    std::vector<RuleNotice> notices;
    std::vector<RuleTraceRequest> traces;
    bool changed = false;  // a rule fired, an action was put back, or the rules were saved or read in
};

// One evaluation over the latest snapshot (a sample with rates): a failed save or read of the
// rules tried again (retry_rules_save, one try of the lock), the rules read again when another
// copy saved them (reread_rules; what that changed or removed starts afresh, its held actions
// let go), at the first the holds an earlier run left (take_earlier_holds), holds, firings,
// telling and acting, then the put-back of held actions.
RuleEvaluation evaluate_rules(RuleEngine& engine, RuleStore& store, ActionLog& log, const Snapshot& latest,
                              const RuleContext& context);

// After a rule was changed: its conditions start holding again from zero.
void forget_rule_state(RuleEngine& engine, uint64_t rule_id);

// After a rule was removed: everything kept for it goes, so that a rule given its id later starts
// afresh; the actions it holds are let go as RuleDeleted.
void forget_removed_rule(RuleEngine& engine, uint64_t rule_id);

// The actions a rule holds no longer belong to it and are put back at the next sample, with a
// note that says why.
void let_go_rule_actions(RuleEngine& engine, uint64_t rule_id, HeldRelease why);

// Appends a held action, not calm.
void hold_rule_action(std::vector<HeldRuleAction>& held, std::string app_key, uint64_t rule_id, uint64_t entry_id);

// A hold a run that ended without putting it back left in the log (a crash, a power cut): a
// lower-priority or limit-cores entry of a rule that nothing undid, that this run did not write
// and that the engine does not hold, with the processes its undo puts back.
struct EarlierHold {
    uint64_t entry_id = 0;
    uint64_t rule_id = 0;
    std::vector<ProcessId> processes;
    bool operator==(const EarlierHold&) const = default;
};
std::vector<EarlierHold> earlier_holds(const RuleEngine& engine, const ActionLog& log);

// Each earlier hold held again, as this run's own, for the line that now holds one of its
// processes by the identity the entry names (pid and start time): put back when it calms down,
// when its rule is gone or off (let go at once), or at exit. One whose processes all ended is
// left alone.
void take_earlier_holds(RuleEngine& engine, const RuleStore& store, const ActionLog& log, const Snapshot& latest);

// The note of a hold put back because the program closes.
inline constexpr std::string_view rule_hold_closing_note = "Varnoke was closing, so the rule put it back.";

// At exit: every action the rules hold that nothing undid, and every earlier hold when no
// evaluation took them yet, is put back (undo_entry, forced) with rule_hold_closing_note, as timed
// pauses are, where one of its processes still runs (still_running); none is held after. latest
// may be null.
void put_back_held_at_exit(RuleEngine& engine, ActionLog& log, const Snapshot* latest, const RuleContext& context);

// What the per-sample test of a held action reads.
struct HeldActionCheck {
    const ActionLog& log;
    const Snapshot& latest;
    const std::vector<Rule>& rules;
    uint64_t now = 0;
    std::vector<std::pair<uint64_t, std::string_view>>& put_back;  // entry ids to undo, each with its note
};

// Whether the held action stays held: false when its entry was undone or its line is gone
// (quietly), when its rule let it go or is gone, or after 300 calm seconds (added to put_back).
bool keep_held_action(HeldRuleAction& held, const HeldActionCheck& check);

// The value a rule measures for a line (null: the whole PC); none when there is no figure.
std::optional<double> rule_measure(RuleResource resource, const Snapshot& latest, const AppGroup* line);

// How one rule stands for one candidate, for the expert view.
struct RuleStateTarget {
    std::string key;
    std::string name;  // the line's name now, "The PC", or the key when the line is gone
    std::optional<uint64_t> held_since;
    std::optional<uint64_t> last_fired;
    bool has_hold = false;               // an action of the rule waits to be put back
    std::optional<uint64_t> calm_since;  // of that action
    bool operator==(const RuleStateTarget&) const = default;
};

struct RuleStateRow {
    uint64_t id = 0;
    std::string sentence;
    std::string line;  // as written in rules.txt
    bool on = false;
    std::vector<RuleStateTarget> targets;  // by key
    bool operator==(const RuleStateRow&) const = default;
};

// One row per rule in store order; latest may be null.
std::vector<RuleStateRow> rule_rows(const RuleStore& store, const RuleEngine& engine, const Snapshot* latest);
