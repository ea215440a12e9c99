#include "actions/rule_engine.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "actions/action_checks.h"
#include "actions/log_wording.h"
#include "actions/operations.h"
#include "actions/rule_edits.h"
#include "processes/process_card.h"

namespace {

constexpr std::string_view pc_key = "::pc";
constexpr std::string_view pc_name = "The PC";
constexpr uint64_t gap_seconds = 36;
constexpr uint64_t dip_seconds = 3;  // a sample under the amount this soon after one over keeps the hold
constexpr uint64_t guard_seconds = 1800;
constexpr uint64_t calm_seconds = 300;
constexpr uint32_t pause_minutes = 5;

// The note of a put-back whose rule let it go; a rule that is gone was deleted.
std::string_view let_go_note(HeldRelease why) {
    switch (why) {
        case HeldRelease::RuleSwitchedOff: return "The rule that did this was switched off, so Varnoke put it back.";
        case HeldRelease::RuleChanged: return "The rule that did this was changed, so Varnoke put it back.";
        case HeldRelease::Held:
        case HeldRelease::RuleDeleted: break;
    }
    return "The rule that did this was deleted, so Varnoke put it back.";
}

// Why a rule not set up in this run acts, with administrator rights, only within the user's own
// session: Varnoke did not see the user make it, and any program of the user can write the file.
constexpr std::string_view not_set_up_here_sentence =
    "Varnoke has not seen you set up this rule since it started, and any program can write rules.txt, so with "
    "administrator rights it acts only on programs in your own session. Turn it off and on again on the Rules page "
    "to let it reach the rest.";
// The same where Varnoke's own process has no session (a Windows service's session 0, or on Linux
// no login session: /proc/self/sessionid unset): no program is in its session.
constexpr std::string_view not_set_up_here_no_session_sentence =
    "Varnoke has not seen you set up this rule since it started, and any program can write rules.txt, so with "
    "administrator rights it acts only on programs in your own session, and Varnoke runs in no sign-in session. "
    "Turn it off and on again on the Rules page to let it act.";

bool gathered(std::string_view key) { return key == "::windows" || key == "::services"; }

const AppGroup* find_line(const Snapshot& latest, std::string_view key) {
    for (const AppGroup& line : latest.apps)
        if (line.key == key) return &line;
    return nullptr;
}

struct Candidate {
    const std::string& key;
    const std::string& name;
    const AppGroup* line;  // null for the PC
};

std::vector<Candidate> candidates_of(const Rule& rule, const Snapshot& latest) {
    static const std::string pc_key_text(pc_key), pc_name_text(pc_name);
    std::vector<Candidate> candidates;
    switch (rule.who.kind) {
        case RuleWho::Any:
            for (const AppGroup& line : latest.apps)
                if (!gathered(line.key)) candidates.push_back({line.key, line.name, &line});
            break;
        case RuleWho::Pc: candidates.push_back({pc_key_text, pc_name_text, nullptr}); break;
        case RuleWho::App:
            if (const AppGroup* line = find_line(latest, rule.who.key)) candidates.push_back({line->key, line->name, line});
            break;
    }
    return candidates;
}

// The latest firing the rule keeps (from rules.txt) for a candidate: by the candidate's name for a
// rule on any program; a rule on one app or on the PC has one candidate only.
std::optional<uint64_t> kept_firing_time(const Rule& rule, const std::string& name) {
    std::optional<uint64_t> latest;
    for (const RuleFiring& firing : rule.fired)
        if (rule.who.kind != RuleWho::Any || firing.name == name) latest = std::max(latest.value_or(0), firing.time);
    return latest;
}

std::string quoted_rule(std::string_view sentence) { return fmt::format("From the rule \u201c{}\u201d", sentence); }

bool wants_trace(const Rule& rule, const RuleContext& context) {
    return context.elevated && (rule.resource == RuleResource::Disk || rule.resource == RuleResource::Network);
}

ActionKind action_of(RuleAct act) {
    switch (act) {
        case RuleAct::LowerPriority: return ActionKind::LowerPriority;
        case RuleAct::LimitCores: return ActionKind::LimitCores;
        case RuleAct::Pause: return ActionKind::Pause;
        case RuleAct::Tell:
        case RuleAct::End: break;
    }
    return ActionKind::End;
}

// The session of this program's own process in the snapshot; none when absent or 0.
std::optional<uint32_t> own_session(const Snapshot& latest, uint32_t own_pid) {
    for (const AppGroup& line : latest.apps)
        for (const ProcessInfo& member : line.members)
            if (member.pid == own_pid) return member.session_id == 0 ? std::nullopt : std::optional(member.session_id);
    return std::nullopt;
}

// Why a rule left a line whose processes lie beyond the user's own rights alone.
std::string beyond_reach_sentence(const Reach& reach) {
    const std::string code = reach.error != 0 ? fmt::format(" (error {})", reach.error) : std::string();
    switch (reach.verdict) {
        case UserReach::OwnUnknown:
            return fmt::format("Varnoke could not read what your own rights reach{}, so the rule did not touch it.", code);
        case UserReach::Unreadable:
            return fmt::format("Varnoke could not read whose it is{}, so the rule did not touch it.", code);
        case UserReach::OtherAccount:
            return "It runs under another account, and a rule acts only on your own programs, so the rule did not "
                   "touch it.";
        case UserReach::Elevated:
            return "It runs with administrator rights, and a rule acts only on what your own rights reach, so the "
                   "rule did not touch it.";
        case UserReach::AboveIntegrity:
        case UserReach::Reached: break;
    }
    return "Windows guards it above your own programs, and a rule acts only on what your own rights reach, so the "
           "rule did not touch it.";
}

struct Firing {
    const Rule& rule;
    const Candidate& candidate;
    std::string fired_text;
    std::string sentence;
};

void tell(const Firing& firing, ActionLog& log, const RuleContext& context, RuleEvaluation& result) {
    const std::string name = firing.candidate.name;
    log_action_now(log, context.now, name, firing.fired_text, quoted_rule(firing.sentence), firing.rule.id);
    result.notices.push_back({firing.fired_text, "A rule asked Varnoke to tell you. Click to see it.",
                              fmt::format("From your rule \u201c{}\u201d", firing.sentence), firing.candidate.key});
    if (wants_trace(firing.rule, context)) result.traces.push_back({firing.rule.id, firing.candidate.key});
}

// What the rules act through: the log, the latest sample (may be null) and the program's own facts.
ActionContext rule_action_context(ActionLog& log, const Snapshot* latest, const RuleContext& context) {
    ActionContext action{log};
    action.snapshot = latest;
    action.own_pid = context.own_pid;
    action.elevated = context.elevated;
    action.ops = context.ops;
    action.cards = context.cards.get();
    return action;
}

// What became of a firing: it acted (or told), it was refused with a log entry, or it left the
// line alone without one. Only a firing that acted or told counts as the rule's firing.
enum class FiringOutcome : uint8_t { Acted, Refused, LeftAlone };

FiringOutcome act(const Firing& firing, RuleEngine& engine, const RuleStore& store, ActionLog& log,
                  const Snapshot& latest, const RuleContext& context, RuleEvaluation& result) {
    const Rule& rule = firing.rule;
    const AppGroup* line = firing.candidate.line;
    if (!line) return FiringOutcome::LeftAlone;
    const auto refuse = [&](std::string_view why) {
        log_action_now(log, context.now, line->name, firing.fired_text,
                       fmt::format("{} {}", why, quoted_rule(firing.sentence)), rule.id);
        return FiringOutcome::Refused;
    };

    static const CardLibrary no_cards;
    const EndVerdict verdict =
        line_card(*line, context.cards ? *context.cards : no_cards, SignatureState::NotAsked, {}, LocalClock{}).end;
    const bool critical = std::any_of(line->members.begin(), line->members.end(),
                                      [](const ProcessInfo& p) { return p.facts && p.facts->critical; });
    if (gathered(line->key)) return refuse("Rules do not act on the lines that gather Windows' parts.");
    if (line->lead_pid == context.own_pid) return refuse("Rules do not act on Varnoke.");
    if (verdict == EndVerdict::Never || critical)
        return refuse(context.system == OwnSystem::Linux ? "The system needs it, so the rule did not touch it."
                                                         : "Windows needs it, so the rule did not touch it.");

    const ActionKind kind = action_of(rule.act);
    const ActionFacts facts = action_facts(*line, nullptr, latest, log, context.own_pid, verdict);
    // A lowering that could never be put back is said in the log; other refusals are quiet.
    if (const std::optional<std::string> refused = refusal(kind, facts))
        return *refused == priority_stays_lowered_sentence ? refuse(*refused) : FiringOutcome::LeftAlone;
    uint32_t value = 0;
    if (kind == ActionKind::LimitCores) {
        value = std::max<uint32_t>(facts.cores / 2, 1);
        // Already on no more cores than that, it is left alone rather than limited to what it has.
        if (facts.usable_cores && value >= *facts.usable_cores) return FiringOutcome::LeftAlone;
    }
    if (kind == ActionKind::Pause) value = pause_minutes;

    std::vector<ProcessId> ids = target_tree_identities(*line, nullptr, kind, latest.apps);
    std::string remark;
    // A rule read from the file (at start, or written there since by hand or by any other program)
    // acts with these rights only within the user's own session until the user sets it up here.
    if (context.elevated && !is_fresh_rule(store, rule.id)) {
        std::set<ProcessId> mine;
        const std::optional<uint32_t> session = own_session(latest, context.own_pid);
        if (session)
            for (const AppGroup& other : latest.apps)
                for (const ProcessInfo& member : other.members)
                    if (member.session_id == *session) mine.insert(ProcessId{member.pid, member.start_time});
        const size_t left_alone = std::erase_if(ids, [&](const ProcessId& id) { return mine.count(id) == 0; });
        const std::string_view own_session_only = session ? not_set_up_here_sentence : not_set_up_here_no_session_sentence;
        if (ids.empty()) return refuse(own_session_only);
        if (left_alone != 0) remark = own_session_only;
    }
    // Any program of the user can write a rule: it acts only on what the user's own rights
    // reach, even from an elevated copy.
    std::optional<Reach> beyond;
    std::erase_if(ids, [&](const ProcessId& id) {
        const Reach reach = context.ops.reach(id);
        if (reach.verdict == UserReach::Reached) return false;
        if (!beyond) beyond = reach;
        return true;
    });
    if (beyond && ids.empty()) return refuse(beyond_reach_sentence(*beyond));
    if (beyond) {
        constexpr std::string_view some_beyond =
            "Some of its processes are beyond what your own rights reach, so the rule left them alone.";
        remark = remark.empty() ? std::string(some_beyond) : fmt::format("{} {}", remark, some_beyond);
    }

    std::optional<ProcessId> restart =
        kind == ActionKind::End ? restart_candidate(*line, nullptr, latest.apps) : std::nullopt;
    if (restart && std::find(ids.begin(), ids.end(), *restart) == ids.end()) restart.reset();

    ActionContext action = rule_action_context(log, &latest, context);
    const ActionSummary summary = act_and_log(action, kind, value, process_in_app_label(*line, nullptr),
                                              target_exe_name(*line, nullptr), ids, restart,
                                              RuleRef{firing.sentence, rule.id, remark});

    std::string_view after;
    if (kind == ActionKind::LowerPriority || kind == ActionKind::LimitCores) {
        // Only what is held is put back: nothing is when nothing changed.
        if (summary.id != 0 && has_undo(summary.undo)) {
            after = " It is put back when it calms down.";
            hold_rule_action(engine.held, line->key, rule.id, summary.id);
            if (wants_trace(rule, context)) result.traces.push_back({rule.id, line->key});
        }
    } else if (kind == ActionKind::Pause) {
        after = " It resumes by itself in 5 minutes.";
    }
    const std::string text = firing.fired_text + std::string(after);
    result.notices.push_back({summary.text, text, text, line->key});
    return FiringOutcome::Acted;
}

// The processes a lower-priority or limit-cores entry's undo sets back, by identity.
std::vector<ProcessId> restored_processes(const LogEntry& entry) {
    std::vector<ProcessId> ids;
    if (const auto* priority = std::get_if<UndoPriority>(&entry.undo))
        for (const auto& [id, before] : priority->before) ids.push_back(id);
    if (const auto* cores = std::get_if<UndoCores>(&entry.undo))
        for (const auto& [id, before] : cores->before) ids.push_back(id);
    return ids;
}

void put_back_held(RuleEngine& engine, const RuleStore& store, ActionLog& log, const Snapshot& latest,
                   const RuleContext& context, RuleEvaluation& result) {
    std::vector<std::pair<uint64_t, std::string_view>> put_back;
    const HeldActionCheck check{log, latest, store.rules, context.now, put_back};
    std::erase_if(engine.held, [&](HeldRuleAction& held) { return !keep_held_action(held, check); });
    if (put_back.empty()) return;

    ActionContext action = rule_action_context(log, &latest, context);
    for (const auto& [entry_id, note] : put_back)
        if (undo_entry(action, log_current_id(log, entry_id), std::string(note), true))
            result.changed = true;
}

}  // namespace

std::optional<double> rule_measure(RuleResource resource, const Snapshot& latest, const AppGroup* line) {
    switch (resource) {
        case RuleResource::Processor: return line ? line->cpu_share : latest.cpu_busy;
        case RuleResource::Memory:
            if (latest.mem_total == 0) return std::nullopt;
            return static_cast<double>(line ? line->private_bytes : latest.mem_used) / static_cast<double>(latest.mem_total);
        case RuleResource::Disk: return line ? line->io_bytes_per_sec : latest.io_per_sec;
        case RuleResource::Gpu:
            if (line) return line->gpu_share ? std::optional<double>(*line->gpu_share) : std::nullopt;
            return latest.gpu_valid ? std::optional<double>(latest.gpu_load) : std::nullopt;
        case RuleResource::Network:
            if (line || !latest.net_valid) return std::nullopt;
            return latest.net_recv_per_sec + latest.net_sent_per_sec;
    }
    return std::nullopt;
}

RuleEvaluation evaluate_rules(RuleEngine& engine, RuleStore& store, ActionLog& log, const Snapshot& latest,
                              const RuleContext& context) {
    RuleEvaluation result;
    // A change that could not be saved, and a file that could not be read, are tried again at
    // each sample, without waiting for another copy's lock. A rule that moved to another id
    // starts afresh there.
    const RulesRetry retried = retry_rules_save(store);
    for (const uint64_t moved : retried.moved) forget_removed_rule(engine, moved);
    result.changed = retried.changed;
    // Another copy of the program on this folder may have changed the rules since.
    for (const RuleChange& change : reread_rules(store)) {
        if (change.kind == RuleChange::Removed) {
            forget_removed_rule(engine, change.id);
        } else {
            forget_rule_state(engine, change.id);
            let_go_rule_actions(engine, change.id,
                                change.kind == RuleChange::SwitchedOff ? HeldRelease::RuleSwitchedOff : HeldRelease::RuleChanged);
        }
        result.changed = true;
    }
    if (!engine.earlier_holds_taken) {
        engine.earlier_holds_taken = true;
        take_earlier_holds(engine, store, log, latest);
    }
    const uint64_t now = context.now;
    if (engine.last_rule_check && (now < *engine.last_rule_check || now - *engine.last_rule_check >= gap_seconds))
        engine.held_since.clear();
    if (engine.last_rule_check && now < *engine.last_rule_check)
        for (auto& [key, time] : engine.last_fired) time = std::min(time, now);
    engine.last_rule_check = now;

    std::map<RuleTargetKey, HeldSince> held_since;
    bool fired_any = false;
    for (size_t r = 0; r < store.rules.size(); ++r) {
        const Rule rule = store.rules[r];  // a copy: the firing below adds to the stored rule
        if (!rule.on || (rule.act == RuleAct::End && !rule.end_confirmed)) continue;
        const double step = rule_step_value(rule.resource, rule.amount);
        for (const Candidate& candidate : candidates_of(rule, latest)) {
            RuleTargetKey key{rule.id, candidate.key};
            const auto held = engine.held_since.find(key);
            const std::optional<double> value = rule_measure(rule.resource, latest, candidate.line);
            if (!value || !(*value > step)) {
                if (held != engine.held_since.end() && now - held->second.last_over < dip_seconds)
                    held_since.emplace(key, held->second);
                continue;
            }
            const uint64_t since = held == engine.held_since.end() ? now : held->second.since;
            // Firings of an earlier run count as this run's; one in the future (a clock set back) as now.
            auto last = engine.last_fired.find(key);
            if (last == engine.last_fired.end())
                if (const std::optional<uint64_t> kept = kept_firing_time(rule, candidate.name))
                    last = engine.last_fired.emplace(key, std::min(*kept, now)).first;
            if (now - since < uint64_t{rule.minutes} * 60 ||
                (last != engine.last_fired.end() && now - last->second < guard_seconds)) {
                held_since.emplace(key, HeldSince{since, now});
                continue;
            }

            const Firing firing{rule, candidate,
                                fmt::format("{} used more than {} of {} for {}.", candidate.name,
                                            amount_word(rule.resource, rule.amount), resource_phrase(rule.resource),
                                            minutes_phrase(rule.minutes)),
                                rule_sentence(rule)};
            FiringOutcome outcome = FiringOutcome::Acted;
            if (rule.act == RuleAct::Tell) tell(firing, log, context, result);
            else outcome = act(firing, engine, store, log, latest, context, result);
            // A line left alone is looked at again once the condition has held anew; a refusal,
            // logged, waits out the guard, but neither is a firing the file keeps.
            if (outcome == FiringOutcome::LeftAlone) continue;
            engine.last_fired[key] = now;
            if (outcome == FiringOutcome::Refused) continue;
            std::vector<RuleFiring>& fired = store.rules[r].fired;
            if (fired.size() >= kept_rule_firings) fired.erase(fired.begin());
            fired.push_back({now, candidate.name});
            fired_any = true;
        }
    }
    engine.held_since = std::move(held_since);
    if (fired_any) {
        save_rules(store);
        result.changed = true;
    }
    put_back_held(engine, store, log, latest, context, result);
    return result;
}

void forget_rule_state(RuleEngine& engine, uint64_t rule_id) {
    std::erase_if(engine.held_since, [rule_id](const auto& entry) { return entry.first.first == rule_id; });
}

void forget_removed_rule(RuleEngine& engine, uint64_t rule_id) {
    forget_rule_state(engine, rule_id);
    std::erase_if(engine.last_fired, [rule_id](const auto& entry) { return entry.first.first == rule_id; });
    let_go_rule_actions(engine, rule_id, HeldRelease::RuleDeleted);
}

void let_go_rule_actions(RuleEngine& engine, uint64_t rule_id, HeldRelease why) {
    for (HeldRuleAction& held : engine.held)
        if (held.rule_id == rule_id && held.released == HeldRelease::Held) {
            held.rule_id = 0;
            held.released = why;
        }
}

void hold_rule_action(std::vector<HeldRuleAction>& held, std::string app_key, uint64_t rule_id, uint64_t entry_id) {
    held.push_back({std::nullopt, std::move(app_key), rule_id, entry_id});
}

std::vector<EarlierHold> earlier_holds(const RuleEngine& engine, const ActionLog& log) {
    std::vector<EarlierHold> found;
    for (const LogEntry& entry : log.entries) {
        if (entry.rule == 0 || !entry.action || log.own_ids.count(entry.id) != 0 || log_undone_by(log, entry.id))
            continue;
        const ActionKind kind = entry.action->kind;
        if (kind != ActionKind::LowerPriority && kind != ActionKind::LimitCores) continue;
        EarlierHold hold{entry.id, entry.rule, restored_processes(entry)};
        const bool held_now = std::any_of(engine.held.begin(), engine.held.end(), [&](const HeldRuleAction& held) {
            return log_current_id(log, held.entry_id) == entry.id;
        });
        if (!hold.processes.empty() && !held_now) found.push_back(std::move(hold));
    }
    return found;
}

void take_earlier_holds(RuleEngine& engine, const RuleStore& store, const ActionLog& log, const Snapshot& latest) {
    for (const EarlierHold& hold : earlier_holds(engine, log)) {
        const AppGroup* holder = nullptr;
        for (const AppGroup& line : latest.apps)
            for (const ProcessInfo& member : line.members)
                if (!holder && std::find(hold.processes.begin(), hold.processes.end(), identity_of(member)) !=
                                   hold.processes.end())
                    holder = &line;
        if (!holder) continue;
        hold_rule_action(engine.held, holder->key, hold.rule_id, hold.entry_id);
        const auto rule = std::find_if(store.rules.begin(), store.rules.end(),
                                       [&](const Rule& r) { return r.id == hold.rule_id; });
        if (rule == store.rules.end()) let_go_rule_actions(engine, hold.rule_id, HeldRelease::RuleDeleted);
        else if (!rule->on) let_go_rule_actions(engine, hold.rule_id, HeldRelease::RuleSwitchedOff);
    }
}

void put_back_held_at_exit(RuleEngine& engine, ActionLog& log, const Snapshot* latest, const RuleContext& context) {
    std::vector<uint64_t> ids;
    for (const HeldRuleAction& held : engine.held) ids.push_back(log_current_id(log, held.entry_id));
    // Closed before its first evaluation, this run still holds what the run before it left.
    if (!engine.earlier_holds_taken)
        for (const EarlierHold& hold : earlier_holds(engine, log)) ids.push_back(hold.entry_id);
    engine.earlier_holds_taken = true;
    engine.held.clear();
    ActionContext action = rule_action_context(log, latest, context);
    for (const uint64_t id : ids) {
        // One whose processes all ended is let go quietly, as at a sample.
        const LogEntry* entry = log_entry_with_id(log.entries, id);
        if (entry && !context.ops.still_running(restored_processes(*entry)).empty())
            undo_entry(action, id, std::string(rule_hold_closing_note), true);
    }
}

bool keep_held_action(HeldRuleAction& held, const HeldActionCheck& check) {
    if (log_undone_by(check.log, log_current_id(check.log, held.entry_id))) return false;
    const AppGroup* line = find_line(check.latest, held.app_key);
    if (!line) return false;
    const auto rule = std::find_if(check.rules.begin(), check.rules.end(),
                                   [&](const Rule& r) { return r.id == held.rule_id; });
    if (held.released != HeldRelease::Held || rule == check.rules.end()) {
        check.put_back.emplace_back(held.entry_id, let_go_note(held.released));
        return false;
    }
    const std::optional<double> value = rule_measure(rule->resource, check.latest, line);
    if (value && *value > rule_step_value(rule->resource, rule->amount)) {
        held.calm_since.reset();
        return true;
    }
    if (!held.calm_since) {
        held.calm_since = check.now;
        return true;
    }
    const uint64_t calm = check.now > *held.calm_since ? check.now - *held.calm_since : 0;
    if (calm < calm_seconds) return true;
    check.put_back.emplace_back(held.entry_id, "It calmed down, so the rule put it back.");
    return false;
}

std::vector<RuleStateRow> rule_rows(const RuleStore& store, const RuleEngine& engine, const Snapshot* latest) {
    std::vector<RuleStateRow> rows;
    for (const Rule& rule : store.rules) {
        RuleStateRow row{rule.id, rule_sentence(rule), write_rule_line(rule), rule.on, {}};
        std::map<std::string, RuleStateTarget> targets;
        const auto target = [&](const std::string& key) -> RuleStateTarget& {
            RuleStateTarget& t = targets[key];
            t.key = key;
            return t;
        };
        for (auto it = engine.held_since.lower_bound({rule.id, ""});
             it != engine.held_since.end() && it->first.first == rule.id; ++it)
            target(it->first.second).held_since = it->second.since;
        for (auto it = engine.last_fired.lower_bound({rule.id, ""});
             it != engine.last_fired.end() && it->first.first == rule.id; ++it)
            target(it->first.second).last_fired = it->second;
        for (const HeldRuleAction& held : engine.held) {
            if (held.rule_id != rule.id) continue;
            RuleStateTarget& t = target(held.app_key);
            if (t.has_hold) continue;
            t.has_hold = true;
            t.calm_since = held.calm_since;
        }
        for (auto& [key, t] : targets) {
            const AppGroup* line = latest ? find_line(*latest, key) : nullptr;
            t.name = key == pc_key ? std::string(pc_name) : line ? line->name : key;
            row.targets.push_back(std::move(t));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
