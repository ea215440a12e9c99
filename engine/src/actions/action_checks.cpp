/*
 * Decides which process actions are offered, refused or need confirming for a line or one of its
 * members, and writes the texts the user reads about them: choice labels, descriptions, headlines
 * and outcomes. action_facts gathers what these checks need from the snapshot and the action log,
 * opening processes only to read allowed cores and, on Linux, nice values. refusal,
 * next_offered_action, needs_confirmation and confirmation_text then work from those facts alone.
 * take_logged_pauses fills in the suspended flag from logged pauses where the snapshot could not
 * read it. action_outcome_text turns an operation's result into the sentence logged with the
 * action.
 */
#include "actions/action_checks.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace {

// End and EndTree are treated alike wherever a check or text is about ending.
bool ends(ActionKind kind) { return kind == ActionKind::End || kind == ActionKind::EndTree; }

// A critical process, or one whose end verdict is Never, counts as needed by the system: pausing
// is refused and slowing or ending needs confirming.
bool windows_needs_it(const ActionFacts& facts) { return facts.critical || facts.verdict == EndVerdict::Never; }

// A log entry of `kind` still in effect that reached one of the target's processes.
bool in_effect(const ActionLog& log, ActionKind kind, const std::set<ProcessId>& targets) {
    // Each identity is a pid with its start time, matched against the set of the target's
    // processes.
    return log_in_effect_for(log, kind, [&](const ProcessId& id) { return targets.count(id) != 0; }).has_value();
}

// 1 gives "1 core"; 4 gives "4 cores".
std::string cores_text(uint32_t count) { return count == 1 ? "1 core" : fmt::format("{} cores", count); }

// The verb of "Could not {} {}."
std::string_view could_not_verb(ActionKind kind) {
    switch (kind) {
        case ActionKind::End:
        case ActionKind::EndTree: return "end";
        case ActionKind::Pause: return "pause";
        case ActionKind::Resume: return "resume";
        case ActionKind::LimitCores: return "limit the cores of";
        case ActionKind::RestoreCores: return "put back the cores of";
        case ActionKind::LowerPriority: return "lower the priority of";
        case ActionKind::RestorePriority: return "restore the priority of";
        case ActionKind::SafeStop: return "ask to close";
        case ActionKind::StartAgain: return "start";
    }
    // Reached only for a kind outside the switch, which then gets an empty verb.
    return "";
}

// The verb of "{} {} of {}." in a partial outcome.
std::string_view done_verb(ActionKind kind) {
    switch (kind) {
        case ActionKind::End:
        case ActionKind::EndTree: return "Ended";
        case ActionKind::Pause: return "Paused";
        case ActionKind::Resume: return "Resumed";
        // Every other kind reads "Changed", as in "Changed 2 of 3."
        default: return "Changed";
    }
}

// Picks the rights wording by system and elevation: Linux, not elevated, "them" gives "Without
// root's rights, ... cannot change them."
std::string rights_sentence(bool elevated, std::string_view what, OwnSystem system) {
    if (system == OwnSystem::Linux)
        return elevated ? fmt::format("The system protects {}, even from root.", what)
                        : fmt::format("Without root's rights, Varnoke cannot change {}.", what);
    return elevated ? fmt::format("It protects {}, even from administrators.", what)
                    : fmt::format("Without administrator rights, Varnoke cannot change {}.", what);
}

// Who refused or failed, as the outcome texts name it.
std::string_view refuser(OwnSystem system) { return system == OwnSystem::Linux ? "The system" : "Windows"; }

// Why Varnoke itself left `count` of `total` processes alone (FailureKind::Withheld, the first
// one's reason): any program of the user can write the log, so an elevated copy undoes what
// another run logged only where the user's own rights reach.
std::string held_back_sentence(const ProcessFailure& first, size_t count, size_t total, OwnSystem system) {
    const std::string_view rights = system == OwnSystem::Linux ? "root's rights" : "administrator rights";
    const bool several = count > 1;
    // A code of 0 leaves out the "(error N)" part.
    const std::string code = first.code != 0 ? fmt::format(" (error {})", first.code) : std::string();
    std::string why;
    // AboveIntegrity and Reached share one sentence naming the system as the one that guards the
    // process.
    switch (first.beyond) {
        case UserReach::OwnUnknown:
            why = fmt::format("Varnoke could not read what your own rights reach{}.", code);
            break;
        case UserReach::Unreadable:
            why = fmt::format("Varnoke could not read whose {}{}.", several ? "they are" : "it is", code);
            break;
        case UserReach::OtherAccount:
            why = several ? "They run under another account." : "It runs under another account.";
            break;
        case UserReach::Elevated:
            why = fmt::format("{} with {}, and your own programs do not.", several ? "They run" : "It runs", rights);
            break;
        case UserReach::AboveIntegrity:
        case UserReach::Reached:
            why = fmt::format("{} guards {} above your own programs.", refuser(system), several ? "them" : "it");
            break;
    }
    // All withheld leaves the count out; 2 withheld of 5 adds " from 2 of 5".
    const std::string from = count == total ? std::string() : fmt::format(" from {} of {}", count, total);
    return fmt::format("Varnoke held back{}: another run of Varnoke logged this, and any of your programs can write "
                       "to the log, so with {} Varnoke undoes it only where your own rights reach. {}",
                       from, rights, why);
}

// Whether the process, once lowered, could not be put back (Linux without the right to lower a
// nice value); false where that cannot be read, as the action's own failure then says why.
bool priority_stays_lowered(const ProcessId& id) {
    // Opens with limited query access; a process that cannot be opened or read gives false.
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
    const std::optional<NiceReadings> readings = opened ? read_nice_readings(opened.handle) : std::nullopt;
    if (!readings) return false;
    // Maps the current nice value to its priority class, lowers that class and maps it back to a
    // nice value, then asks whether that lowered value could be put back given the readings.
    const int32_t lowered = nice_for_priority_class(lowered_priority_class(priority_class_for_nice(readings->nice)));
    return !lowered_nice_goes_back(*readings, lowered);
}

std::string with_if_ended(std::string text, const std::string& if_ended) {
    // An empty if_ended leaves the text as it is; otherwise the two are joined by a space.
    if (if_ended.empty()) return text;
    return fmt::format("{} {}", text, if_ended);
}

}  // namespace

ActionFacts action_facts(const AppGroup& line, const ProcessInfo* member, const Snapshot& snapshot,
                         const ActionLog& log, uint32_t own_pid, EndVerdict verdict) {
    const std::vector<const ProcessInfo*> processes = target_processes(line, member);
    ActionFacts facts;
    // A cpu_count of 0 is read as 1, so the core checks never see zero cores.
    facts.cores = std::max<uint32_t>(snapshot.cpu_count, 1);
    facts.verdict = verdict;
    facts.whole_line = member == nullptr;
    // For a whole line, the line's lead pid is what is compared with this process's pid.
    facts.is_self = (member ? member->pid : line.lead_pid) == own_pid;
    facts.gathered_line = line.key == "::services" || line.key == "::windows";
    // critical, paused and has_window are each true when any target process has it.
    for (const ProcessInfo* p : processes) {
        facts.critical = facts.critical || (p->facts && p->facts->critical);
        facts.paused = facts.paused || p->suspended;
        facts.has_window = facts.has_window || !p->window_titles.empty();
    }
    // Read only where a limit can be offered: each read opens a process. One process that cannot
    // be read leaves it unknown, as it may use any core.
    if (facts.cores >= 2 && !facts.is_self && !(facts.whole_line && facts.gathered_line) && !processes.empty()) {
        // Stops early once a process may use every core; example: 8 cores with readings 4 then 8
        // gives 8, while 4 then an unreadable process leaves usable_cores unset.
        uint32_t most = 0;
        for (const ProcessInfo* p : processes) {
            const std::optional<uint32_t> allowed = read_allowed_core_count(identity_of(*p));
            if (!allowed) {
                most = 0;
                break;
            }
            most = std::max(most, *allowed);
            if (most >= facts.cores) break;
        }
        if (most != 0) facts.usable_cores = most;
    }
    // An empty target list is never all idle.
    facts.all_idle = !processes.empty() && std::all_of(processes.begin(), processes.end(), [](const ProcessInfo* p) {
        return p->priority_class == PriorityClass::Idle;
    });
    // Windows lets a user raise a process of their own back up to normal: nothing to read there.
    if (own_system() == OwnSystem::Linux && !facts.is_self && !(facts.whole_line && facts.gathered_line))
        facts.priority_stays_lowered = std::any_of(processes.begin(), processes.end(), [](const ProcessInfo* p) {
            return priority_stays_lowered(identity_of(*p));
        });

    // lowered and limited come from logged actions still in effect on any target process.
    const std::set<ProcessId> targets = target_identity_set(line, member);
    facts.lowered = in_effect(log, ActionKind::LowerPriority, targets);
    facts.limited = in_effect(log, ActionKind::LimitCores, targets);

    std::vector<ProcessId> roots;
    for (const ProcessInfo* p : processes) roots.push_back(identity_of(*p));
    const std::vector<ProcessId> tree = collect_descendants(snapshot.apps, roots);
    // Only a single member can have started others here; for a whole line refusal gives its own
    // sentence before this flag is read.
    facts.started_others = member && tree.size() >= 2;

    // Built from every process in the snapshot, as the collected tree can reach processes that sit
    // in other lines.
    std::set<ProcessId> critical;
    for (const AppGroup& other : snapshot.apps)
        for (const ProcessInfo& p : other.members)
            if (p.facts && p.facts->critical) critical.insert(identity_of(p));
    facts.tree_has_critical =
        std::any_of(tree.begin(), tree.end(), [&](const ProcessId& id) { return critical.count(id) != 0; });
    return facts;
}

void take_logged_pauses(Snapshot& snapshot, const ActionLog& log) {
    std::optional<std::set<ProcessId>> logged;  // read once, when a process needs it
    for (AppGroup& line : snapshot.apps)
        for (ProcessInfo& p : line.members) {
            // Only processes whose suspended state is unknown take the log's answer; the log is
            // read at most once a call, and not at all when every state is known.
            if (p.suspended_known) continue;
            if (!logged) logged = log_held_processes(log, ActionKind::Pause);
            p.suspended = logged->count(identity_of(p)) != 0;
        }
}

std::optional<std::string> refusal(ActionKind kind, const ActionFacts& facts) {
    // This process itself and whole gathered lines are refused for every kind, before the per-kind
    // checks.
    if (facts.is_self) return "This is Varnoke. Close its window to end it.";
    if (facts.whole_line && facts.gathered_line)
        return "This line gathers many parts of Windows. Open it to act on one part at a time.";
    switch (kind) {
        case ActionKind::End: break;
        case ActionKind::EndTree:
            if (facts.whole_line) return "Ending an app already ends everything it started.";
            if (!facts.started_others) return "It has not started anything else.";
            break;
        case ActionKind::Pause:
            if (facts.paused) return "It is already paused.";
            if (windows_needs_it(facts))
                return facts.system == OwnSystem::Linux
                           ? "Varnoke does not pause programs the system needs. Paused, they can stop the whole PC "
                             "responding."
                           : "Varnoke does not pause programs Windows needs. Paused, they can stop the whole PC "
                             "responding.";
            break;
        case ActionKind::Resume:
            if (!facts.paused) return "It is not paused.";
            break;
        case ActionKind::LimitCores:
            if (facts.limited) return "Varnoke has already limited it.";
            if (facts.cores < 2) return "This PC has one core, so there is nothing to limit.";
            // Example: 8 cores with 1 usable gives choices {1, 2, 4}, all at or above 1 and so all
            // removed, and the limit is refused.
            if (offered_core_choices(facts.cores, facts.usable_cores).empty())
                return "It already runs on one core, so there is nothing to limit.";
            break;
        case ActionKind::RestoreCores:
            if (!facts.limited) return "Varnoke has not limited its cores.";
            break;
        case ActionKind::LowerPriority:
            if (facts.lowered) return "Varnoke has already lowered its priority.";
            if (facts.all_idle) return "Its priority is already as low as it goes.";
            // Lowered for good is no action with an undo, by hand or by a rule.
            if (facts.priority_stays_lowered) return std::string(priority_stays_lowered_sentence);
            break;
        case ActionKind::RestorePriority:
            if (!facts.lowered) return "Varnoke has not changed its priority.";
            break;
        case ActionKind::SafeStop:
            if (!facts.has_window) return "It has no window to close. End it instead, if you want it gone.";
            break;
        // Starting again is always refused here.
        case ActionKind::StartAgain: return "Only an ended program can be started again.";
    }
    return std::nullopt;
}

std::optional<ActionKind> next_offered_action(const std::vector<ActionKind>& kinds, size_t& position,
                                              const ActionFacts& facts) {
    // position moves past the kind returned, so the next call goes on after it; once past the end
    // it gives none and position equals the count.
    while (position < kinds.size()) {
        const ActionKind kind = kinds[position++];
        if (!refusal(kind, facts)) return kind;
    }
    return std::nullopt;
}

bool needs_confirmation(ActionKind kind, const ActionFacts& facts) {
    // Ends, limits and lowering need confirming for a process the system needs; otherwise only an
    // end whose tree holds a critical process does.
    if (windows_needs_it(facts) && (ends(kind) || kind == ActionKind::LimitCores || kind == ActionKind::LowerPriority))
        return true;
    return ends(kind) && facts.tree_has_critical;
}

std::string confirmation_text(ActionKind kind, const ActionFacts& facts) {
    const bool linux_system = facts.system == OwnSystem::Linux;
    if (kind == ActionKind::LimitCores || kind == ActionKind::LowerPriority)
        return linux_system
                   ? "The system needs this one to keep up. Slowing it can make the whole PC slow. Go ahead anyway?"
                   : "Windows needs this one to keep up. Slowing it can make the whole PC slow. Go ahead anyway?";
    // Kinds other than an end, a limit or lowering need no text and get an empty one.
    if (!ends(kind)) return "";
    // Linux stops with an error when its first process ends; whether the PC restarts then is up to
    // the system's settings.
    if (facts.critical)
        return linux_system
                   ? "Linux cannot run without it: ending it stops the PC with an error. Work not saved anywhere is "
                     "lost."
                   : "Windows marks it as critical: the PC stops with an error and restarts. Work not saved anywhere "
                     "is lost.";
    // The target's own critical flag is checked before its tree, so a critical target gets its own
    // sentence.
    if (facts.tree_has_critical)
        return linux_system
                   ? "It started a process Linux cannot run without. Ending that stops the PC with an error. Work "
                     "not saved anywhere is lost."
                   : "It started a process Windows marks as critical. Ending that stops the PC with an error and "
                     "restarts it. Work not saved anywhere is lost.";
    return "Varnoke's advice is to leave it running. End it anyway?";
}

// ---- Choices ----

std::string pause_choice_label(uint32_t minutes) {
    if (minutes == 0) return "Until I resume it";
    if (minutes == 60) return "For an hour";
    return fmt::format("For {} minutes", minutes);
}

std::vector<uint32_t> core_limit_choices(uint32_t cores) {
    if (cores < 2) return {};
    // 2 cores give {1}; 3 give {1, 2}; 4 give {1, 2} after duplicates are removed; 8 give {1, 2,
    // 4}.
    std::vector<uint32_t> choices = {1, cores > 2 ? 2u : 1u};
    if (cores > 2) choices.push_back(cores / 2);
    std::sort(choices.begin(), choices.end());
    choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    return choices;
}

std::vector<uint32_t> offered_core_choices(uint32_t cores, std::optional<uint32_t> usable_cores) {
    std::vector<uint32_t> choices = core_limit_choices(cores);
    // Only counts below the usable cores stay: 8 cores with 4 usable give {1, 2}.
    if (usable_cores) std::erase_if(choices, [&](uint32_t count) { return count >= *usable_cores; });
    return choices;
}

std::string core_choice_label(uint32_t count, uint32_t cores) {
    if (count == 1) return "1 core";
    const std::string text = fmt::format("{} cores", count);
    // Widened to 64 bits before doubling; 4 of 8 gives "4 cores, half", while 2 of 4 stays "2
    // cores".
    if (count > 2 && uint64_t{count} * 2 == cores) return fmt::format("{}, half", text);
    return text;
}

std::string minutes_text(uint32_t minutes) {
    // 1 gives "a minute", 60 "an hour", 5 "5 minutes".
    if (minutes == 1) return "a minute";
    if (minutes == 60) return "an hour";
    return fmt::format("{} minutes", minutes);
}

// ---- Texts ----

std::string action_description(ActionKind kind, const ActionDescriptionInput& input) {
    switch (kind) {
        case ActionKind::End:
            // A reach under 2 gives the one-process sentence; 3 gives "Ends all 3 of its
            // processes".
            return with_if_ended(input.reach < 2 ? "Ends it at once, without a chance to save."
                                                 : fmt::format("Ends all {} of its processes at once, without a "
                                                               "chance to save.",
                                                               input.reach),
                                 input.if_ended);
        case ActionKind::EndTree: {
            // reach counts the target itself: 2 gives "the process it started", 4 gives "the 3
            // processes it started", and 0 gives 0 without underflow.
            const std::string started = input.reach == 2
                                            ? std::string("the process it started")
                                            : fmt::format("the {} processes it started", input.reach == 0 ? 0 : input.reach - 1);
            return with_if_ended(fmt::format("Ends it and {} at once, without a chance to save.", started),
                                 input.if_ended);
        }
        case ActionKind::Pause: {
            std::string text =
                "Freezes it where it is. It keeps its memory and uses no processor time until it is resumed.";
            if (input.has_window) text += " Its windows stop responding until then.";
            return text;
        }
        case ActionKind::Resume: return "Lets it carry on from where it stopped.";
        case ActionKind::LimitCores:
            return fmt::format(
                "Lets it run on fewer of the {} cores, so the rest stay free. It may run slower. How many may it use?",
                input.cores);
        case ActionKind::RestoreCores: return "Lets it run on the cores it could use before Varnoke limited it.";
        case ActionKind::LowerPriority:
            // Linux's scheduler gives a lower priority a smaller share, not only the time left over.
            if (input.system == OwnSystem::Linux)
                return input.lowest_priority > PriorityClass::BelowNormal
                           ? "Linux gives it a smaller share of the processor than the programs you are using. It "
                             "keeps running."
                           : "Linux gives it the smallest share of the processor while other programs want it. It "
                             "keeps running.";
            return input.lowest_priority > PriorityClass::BelowNormal
                       ? "Windows gives it processor time after the programs you are using. It keeps running."
                       : "Windows runs it only when nothing else wants the processor. It keeps running.";
        case ActionKind::RestorePriority: return "Puts its priority back to what it was.";
        case ActionKind::SafeStop:
            return fmt::format(
                "Asks its windows to close, as their close button does, and waits up to {} seconds. If it is still "
                "open then, Varnoke says what happens to unsaved work and asks before ending it.",
                safe_stop_wait_seconds);
        case ActionKind::StartAgain: return "Starts it again: the same file, the same command line, in the same folder.";
    }
    return "";
}

std::string action_headline(ActionKind kind, uint32_t value, std::string_view label, size_t done) {
    // Nothing done gives a "Could not" headline; starting again words it with "again" at the end.
    if (done == 0) {
        if (kind == ActionKind::StartAgain) return fmt::format("Could not start {} again.", label);
        return fmt::format("Could not {} {}.", could_not_verb(kind), label);
    }
    switch (kind) {
        case ActionKind::End:
            // One process gives "Ended Foo."; three give "Ended Foo, 3 processes."
            return done == 1 ? fmt::format("Ended {}.", label) : fmt::format("Ended {}, {} processes.", label, done);
        case ActionKind::EndTree:
            return done == 1 ? fmt::format("Ended {}.", label)
                             : fmt::format("Ended {} and what it started, {} processes.", label, done);
        case ActionKind::Pause:
            return value == 0 ? fmt::format("Paused {}.", label)
                              : fmt::format("Paused {} for {}.", label, minutes_text(value));
        case ActionKind::Resume: return fmt::format("Resumed {}.", label);
        case ActionKind::LimitCores: return fmt::format("Limited {} to {} at most.", label, cores_text(value));
        case ActionKind::RestoreCores: return fmt::format("Put back the cores of {}.", label);
        case ActionKind::LowerPriority: return fmt::format("Lowered the priority of {}.", label);
        case ActionKind::RestorePriority: return fmt::format("Put back the priority of {}.", label);
        case ActionKind::SafeStop: return fmt::format("Asked {} to close.", label);
        case ActionKind::StartAgain: return fmt::format("Started {} again.", label);
    }
    return "";
}

bool changed_nothing(const ProcessOpResult& result) {
    // True only when nothing was done, at least one process was left unchanged, and every failure,
    // if any, was Gone.
    return result.done.empty() && !result.unchanged.empty() &&
           std::all_of(result.failed.begin(), result.failed.end(),
                       [](const ProcessFailure& failure) { return failure.kind == FailureKind::Gone; });
}

std::string unchanged_headline(std::string_view label) {
    return fmt::format("Left the cores of {} as they were.", label);
}

std::string action_outcome_text(ActionKind kind, uint32_t value, const ProcessOpResult& result, bool elevated,
                                OwnSystem system) {
    const size_t done = result.done.size();
    size_t failures = 0;
    size_t withheld = 0;
    const ProcessFailure* first_withheld = nullptr;
    bool denied = false;
    bool spans_groups = false;
    // Gone failures are ignored; Withheld ones are counted apart with the first kept for its
    // reason; the rest count as failures, noting any Denied or SpansGroups.
    for (const ProcessFailure& failure : result.failed) {
        if (failure.kind == FailureKind::Gone) continue;
        if (failure.kind == FailureKind::Withheld) {
            if (withheld++ == 0) first_withheld = &failure;
            continue;
        }
        ++failures;
        denied = denied || failure.kind == FailureKind::Denied;
        spans_groups = spans_groups || failure.kind == FailureKind::SpansGroups;
    }
    constexpr std::string_view groups_sentence =
        "This PC has more than 64 processors, and Windows limits the cores only of a program that runs in one "
        "group of them.";

    // What Varnoke held back is said in its own words, after how the rest went.
    if (first_withheld) {
        // The total leaves Gone out: 3 done and 2 withheld give " from 2 of 5".
        const std::string held = held_back_sentence(*first_withheld, withheld, done + failures + withheld, system);
        if (done == 0 && failures == 0) return held;
        // The copy has no Withheld failures, so the inner call takes the paths below and does not
        // come back here.
        ProcessOpResult rest = result;
        std::erase_if(rest.failed, [](const ProcessFailure& f) { return f.kind == FailureKind::Withheld; });
        return fmt::format("{} {}", action_outcome_text(kind, value, rest, elevated, system), held);
    }
    // Only a limit leaves processes unchanged.
    if (changed_nothing(result))
        return fmt::format("It already runs on {} at most; nothing changed.", cores_text(value));
    // Reached when every failure was Gone; an empty list also gives the singular sentence.
    if (done == 0 && failures == 0)
        return result.failed.size() < 2 ? "It had already ended." : "They had already ended.";
    // Denied is worded before SpansGroups, and either before the general failure.
    if (failures > 0) {
        if (done > 0) {
            if (denied)
                return fmt::format("{} {} of {}. {} refused the other {}. {}", done_verb(kind), done,
                                   done + failures, refuser(system), failures,
                                   rights_sentence(elevated, "them", system));
            if (spans_groups)
                return fmt::format("{} {} of {}. {}", done_verb(kind), done, done + failures, groups_sentence);
            return fmt::format("{} {} of {}. {} could not do the other {}.", done_verb(kind), done,
                               done + failures, refuser(system), failures);
        }
        if (denied)
            return fmt::format("{} refused. {}", refuser(system),
                               rights_sentence(elevated, failures == 1 ? "this one" : "them", system));
        if (spans_groups) return std::string(groups_sentence);
        return fmt::format("{} could not do it.", refuser(system));
    }
    // Reached only when every process was done or Gone, with at least one done.
    switch (kind) {
        case ActionKind::End:
        case ActionKind::EndTree: return done > 1 ? fmt::format("Ended {} processes.", done) : "Ended.";
        case ActionKind::Pause:
            return value == 0 ? "Paused. It stays paused until you resume it, even if Varnoke closes."
                              : fmt::format("Paused for {}. It resumes by itself.", minutes_text(value));
        case ActionKind::Resume: return "Resumed.";
        case ActionKind::LimitCores: return fmt::format("It now runs on {} at most.", cores_text(value));
        case ActionKind::RestoreCores: return "Cores put back. It runs where it could before.";
        case ActionKind::LowerPriority: return "Priority lowered. It keeps running.";
        case ActionKind::RestorePriority: return "Priority put back.";
        case ActionKind::SafeStop: return "Asked it to close.";
        case ActionKind::StartAgain: return "Started again.";
    }
    return "";
}

std::string process_in_app_label(const AppGroup& line, const ProcessInfo* member) {
    // No member gives the line's name, as does a one-member line or a member of the same name; a
    // gathered line gives the member's name; otherwise "member in line".
    if (!member) return line.name;
    if (line.members.size() == 1 || member->name == line.name) return line.name;
    if (line.key == "::services" || line.key == "::windows") return member->name;
    return fmt::format("{} in {}", member->name, line.name);
}

std::string target_exe_name(const AppGroup& line, const ProcessInfo* member) {
    // Uses the member's facts when a member is given, else the line's; with no facts the name is
    // empty.
    const ProcessFacts* facts = member ? member->facts.get() : line.facts.get();
    return facts ? facts->name : std::string();
}
