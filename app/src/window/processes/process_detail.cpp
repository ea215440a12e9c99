/*
 * Builds the card for the process list's selected row from the latest sample: the title,
 * explanations and end verdict, the fact rows, the offered actions, the pending action's question
 * and buttons, the reason for a hang, and notes on state and on the last outcome.
 * process_detail_model finds the selected line and, when a pid is selected, the member. It then
 * fills a DetailModel step by step and finishes with detail_signature. Along the way it updates
 * the list state: it sets or clears the blocker, and it drops a last outcome that the log no
 * longer bears out. A missing card library or clock falls back to an empty one.
 */
#include "window/processes/process_detail.h"

#include <algorithm>

#include <fmt/format.h>

#include "actions/action_checks.h"
#include "actions/operations.h"
#include "base/sizes.h"
#include "activity/connections.h"
#include "base/text.h"
#include "base/unicode.h"
#include "processes/hang.h"
#include "processes/marks.h"
#include "processes/naming.h"
#include "processes/process_card.h"

namespace {

// Shown in place of any actions when the selected row is the app's own process.
constexpr const char* own_notice = "This is Varnoke. Close its window to end it.";
constexpr const char* gathering_notice =
    "This line gathers many parts of Windows. Open it to act on one part at a time.";

// Unknown, or any value outside the three named verdicts, reads "Not known"; verdict_number maps
// the same cases to 1, 2, 3 and 0.
const char* verdict_word(EndVerdict verdict) {
    switch (verdict) {
    case EndVerdict::Safe: return "Safe to end";
    case EndVerdict::Care: return "End with care";
    case EndVerdict::Never: return "Leave it running";
    case EndVerdict::Unknown: break;
    }
    return "Not known";
}

int32_t verdict_number(EndVerdict verdict) {
    switch (verdict) {
    case EndVerdict::Safe: return 1;
    case EndVerdict::Care: return 2;
    case EndVerdict::Never: return 3;
    case EndVerdict::Unknown: break;
    }
    return 0;
}

// The enum's value indexes the words, and any value above 5 is capped to the last word, "Real
// time".
const char* priority_word(PriorityClass priority) {
    static constexpr const char* words[] = {"Low", "Lower than normal", "Normal", "Higher than normal", "High",
                                            "Real time"};
    return words[std::min<size_t>(static_cast<size_t>(priority), 5)];
}

// A linear search of the line's members by pid; it returns null when the pid is not among them.
const ProcessInfo* find_member(const AppGroup& line, uint32_t pid) {
    for (const ProcessInfo& process : line.members)
        if (process.pid == pid) return &process;
    return nullptr;
}

// A one-member line's only member stands for the line whatever lead_pid says. Otherwise the result
// is the member with lead_pid, or null.
const ProcessInfo* lead_of(const AppGroup& line) {
    if (line.members.size() == 1) return &line.members.front();
    return find_member(line, line.lead_pid);
}

// The outcome without the sentences the notes above it say already: a timed pause's result and
// the paused state both end in "It resumes by itself.", a pause until resumed says "It stays
// paused until you resume it" in both (the outcome adds a clause after a comma).
std::string said_once(const std::string& outcome, const std::string& notes) {
    std::string kept;
    // Sentences end at ". ". For example, with the outcome "Paused until 10:05. It resumes by
    // itself." and notes that contain "It resumes by itself.", the first sentence is kept and the
    // second is dropped.
    for (size_t start = 0; start < outcome.size();) {
        size_t end = outcome.find(". ", start);
        end = end == std::string::npos ? outcome.size() : end + 1;
        const std::string sentence = outcome.substr(start, end - start);
        const size_t comma = sentence.find(", ");
        // A sentence also counts as said when its text before the first ", ", with a full stop
        // added, appears in the notes. This is how an outcome that extends "It stays paused until
        // you resume it" is matched.
        const bool said = notes.find(sentence) != std::string::npos ||
                          (comma != std::string::npos && notes.find(sentence.substr(0, comma) + ".") != std::string::npos);
        if (!said) kept += (kept.empty() ? "" : " ") + sentence;
        start = end + (end < outcome.size() ? 1 : 0);
    }
    // When every sentence was already said, the whole outcome is returned rather than an empty
    // text.
    return kept.empty() ? outcome : kept;
}

// Joins the parts with single spaces and skips empty parts, so a missing part leaves no double
// space.
std::string join_blank(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

// The question's buttons for a first ask of kind k.
std::vector<RowAction> first_ask_buttons(ActionKind kind, const ActionFacts& facts, size_t reach) {
    // Button codes: 0 cancels and 100 is the plain yes. A 2xx code adds the pause choice to 200,
    // so choices 0, 5 and 60 give 200, 205 and 260. A 3xx code adds the core count to 300. The
    // third field is set on the first choice only.
    std::vector<RowAction> buttons;
    switch (kind) {
    case ActionKind::Pause:
        buttons = {{pause_choice_label(0), 200, true}, {pause_choice_label(5), 205, false},
                   {pause_choice_label(60), 260, false}};
        break;
    case ActionKind::LimitCores: {
        bool first = true;
        for (uint32_t n : offered_core_choices(facts.cores, facts.usable_cores)) {
            buttons.push_back({core_choice_label(n, facts.cores), static_cast<int32_t>(300 + n), first});
            first = false;
        }
        break;
    }
    case ActionKind::End:
    // reach is the number of processes the act touches: fewer than 2 reads "End it", and 2 or more
    // reads "End them".
    case ActionKind::EndTree: buttons = {{reach < 2 ? "End it" : "End them", 100, true}}; break;
    case ActionKind::Resume: buttons = {{"Resume it", 100, true}}; break;
    case ActionKind::RestoreCores: buttons = {{"Restore cores", 100, true}}; break;
    case ActionKind::LowerPriority: buttons = {{"Lower it", 100, true}}; break;
    case ActionKind::RestorePriority: buttons = {{"Restore it", 100, true}}; break;
    case ActionKind::SafeStop: buttons = {{"Ask it to close", 100, true}}; break;
    // StartAgain gets no yes button of its own, so its question offers only Cancel.
    case ActionKind::StartAgain: break;
    }
    buttons.push_back({"Cancel", 0, false});
    return buttons;
}

// Returns an empty text when there is no clock or the time cannot be converted. Otherwise it gives
// hours and minutes with leading zeros, so 9:05 reads 09:05.
std::string time_of_day(const DetailInputs& in, uint64_t file_time) {
    if (!in.clock || !in.clock->local_time) return {};
    const std::optional<LocalTime> local = in.clock->local_time(file_time);
    return local ? fmt::format("{:02}:{:02}", local->hour, local->minute) : std::string();
}

// An entry time that cannot be read gives an empty text.
// A moment inside a sentence: "today at 09:05", "5 March at 14:07".
std::string when(const DetailInputs& in, uint64_t file_time) {
    if (!in.clock || !in.clock->local_time) return {};
    const std::optional<LocalTime> local = in.clock->local_time(file_time);
    // when_text's first letter is lowered, so the moment reads well in the middle of a sentence.
    return local ? lowercase_first(when_text(*local, in.clock->today)) : std::string();
}

// A log entry applies when it reaches any target process, matched by pid together with start time,
// so a process that later reuses one of these pids does not match.
std::string state_notes(const DetailInputs& in, const std::vector<const ProcessInfo*>& processes) {
    std::set<ProcessId> ids;
    bool suspended = false;
    for (const ProcessInfo* process : processes) {
        ids.insert({process->pid, process->start_time});
        suspended = suspended || process->suspended;
    }
    const auto reaches = [&](const ProcessId& id) { return ids.count(id) > 0; };
    std::vector<std::string> notes;
    // A paused process with no pause in the log was paused by something else, and the wording
    // depends on the system. A timed pause names its end time, and an open-ended pause names when
    // it began.
    if (suspended) {
        const std::optional<LogEntry> pause = in.log ? log_in_effect_for(*in.log, ActionKind::Pause, reaches) : std::nullopt;
        if (!pause)
            notes.push_back(in.system == OwnSystem::Linux
                                ? "Paused, not by Varnoke. Something else stopped it: a stop signal, a debugger, or "
                                  "Ctrl+Z in a terminal."
                                : "Paused, not by Varnoke. Windows pauses some apps while they are in the background.");
        else if (pause->until != 0)
            notes.push_back(fmt::format("Paused by Varnoke until {}. It resumes by itself.", time_of_day(in, pause->until)));
        else
            notes.push_back(fmt::format("Paused by Varnoke {}. It stays paused until you resume it.", when(in, pause->when)));
    }
    // Without a log, only the note about an outside pause can be given.
    if (!in.log) return join_blank(notes);
    if (const std::optional<LogEntry> lowered = log_in_effect_for(*in.log, ActionKind::LowerPriority, reaches))
        notes.push_back(fmt::format("Varnoke lowered its priority {}.", when(in, lowered->when)));
    if (const std::optional<LogEntry> limited = log_in_effect_for(*in.log, ActionKind::LimitCores, reaches)) {
        // A limit without a recorded number reads "fewer cores"; a limit of 1 reads "1 core", and
        // a limit of 4 reads "4 cores".
        const uint32_t cores = limited->action ? limited->action->number : 0;
        const std::string count = cores == 0 ? "fewer cores" : (cores == 1 ? "1 core" : fmt::format("{} cores", cores));
        notes.push_back(fmt::format("Varnoke limited it to {} {}.", count, when(in, limited->when)));
    }
    return join_blank(notes);
}

// What the card may say of the program file at `path`: a miss in the cache starts its check.
std::pair<SignatureState, SignatureCheck> program_file_facts(const DetailInputs& in,
                                                             const std::optional<std::string>& path) {
    // With no path, an empty path or no cache, the signature is never asked for.
    if (!path || path->empty() || !in.file_facts) return {SignatureState::NotAsked, {}};
    FileFactsCache& cache = *in.file_facts;
    // The cache is keyed by the lowercased path, so the same file in different casing shares one
    // entry.
    const std::string key = unicode_lower(*path);
    auto found = cache.find(key);
    if (found == cache.end()) {
        // A full cache is emptied all at once before the new entry goes in, which keeps it within
        // file_facts_cache_limit.
        if (cache.size() >= file_facts_cache_limit) cache.clear();
        const bool started = in.start_file_check && in.start_file_check(*path);
        FileFactsEntry entry;
        // A check that failed to start is remembered as such. It is not retried while its entry
        // stays cached, and it reads as done with an empty SignatureCheck.
        entry.state = started ? FileFactsEntry::State::Checking : FileFactsEntry::State::FailedToStart;
        found = cache.emplace(key, entry).first;
    }
    switch (found->second.state) {
    case FileFactsEntry::State::Checking: return {SignatureState::Checking, {}};
    case FileFactsEntry::State::FailedToStart: return {SignatureState::Done, SignatureCheck{}};
    case FileFactsEntry::State::Done: break;
    }
    return {SignatureState::Done, found->second.check};
}

}  // namespace

// For example, \\server\share and C:/x count as paths, while C: (too short) and 1:\x (no letter
// first) do not.
bool looks_like_path(std::string_view value) {
    if (value.substr(0, 2) == "\\\\") return true;
    if (value.size() < 3) return false;
    const char first = value[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return letter && value[1] == ':' && (value[2] == '\\' || value[2] == '/');
}

// Only counts and summed lengths go in, and the title and verdict are left out. For example, 3
// facts whose values total 40 characters, texts of 120 characters, 5 actions and 2 buttons give
// "3:40:120:5:2".
std::string detail_signature(const DetailModel& model) {
    size_t fact_length = 0;
    for (const DetailFactRow& fact : model.facts) fact_length += fact.value.size();
    const DetailPanel& p = model.panel;
    const size_t text_length = p.what.size() + p.more.size() + p.notes.size() + p.hang.size() + p.if_ended.size() +
                               p.state_notes.size() + p.notice.size() + p.outcome.size() + p.question.size();
    return fmt::format("{}:{}:{}:{}:{}", model.facts.size(), fact_length, text_length, model.actions.size(),
                       model.buttons.size());
}

std::optional<DetailModel> process_detail_model(ProcessListState& state, const DetailInputs& in) {
    // With no sample or no selection, there is no card.
    if (!in.snapshot || !state.selected) return std::nullopt;
    const std::vector<AppGroup>& lines = in.snapshot->apps;
    const AppGroup* line = find_app_by_key(lines, state.selected->key);
    if (!line) return std::nullopt;
    const uint32_t selected_pid = state.selected->pid;
    // A selected pid of 0 stands for the whole line. A selected pid that is no longer among the
    // members gives no card.
    const ProcessInfo* member = selected_pid != 0 ? find_member(*line, selected_pid) : nullptr;
    if (selected_pid != 0 && !member) return std::nullopt;
    // Acts target the selected member, or the line's lead when the whole line is selected.
    const uint32_t target_pid = member ? member->pid : line->lead_pid;
    const std::vector<const ProcessInfo*> processes = target_processes(*line, member);

    DetailModel model;
    DetailPanel& panel = model.panel;
    // Static empty fallbacks, so the card builders always get a library and a clock to read.
    static const CardLibrary no_cards;
    const CardLibrary& cards = in.cards ? *in.cards : no_cards;
    static const LocalClock no_clock;
    const LocalClock& clock = in.clock ? *in.clock : no_clock;
    std::optional<std::string> program_path;
    // A member offers its own image path only when it has facts. A whole line prefers the path in
    // its facts and otherwise uses its own image_path.
    if (member && member->facts)
        program_path = member->facts->image_path;
    else if (!member)
        program_path = line->facts && line->facts->image_path ? line->facts->image_path : line->image_path;
    const auto [signature_state, signature] = program_file_facts(in, program_path);
    const ProcessCard card = member ? process_card(*line, *member, cards, signature_state, signature, clock, in.system)
                                    : line_card(*line, cards, signature_state, signature, clock, in.system);
    panel.title = card.title;
    panel.what = card.what;
    panel.more = card.notes;
    panel.if_ended = card.if_ended;
    EndVerdict verdict = card.end;
    // The app's own process gets its own texts and a Safe verdict whatever its card says; an
    // own_pid of 0 never matches.
    const bool own = target_pid == in.own_pid && in.own_pid != 0;
    if (own) {
        panel.what = "The task manager you are looking at. It shows what runs on this PC and what each program is.";
        panel.more = "It keeps its history on this PC only and sends nothing anywhere.";
        verdict = EndVerdict::Safe;
        panel.if_ended = "Varnoke closes, and its history has a gap until it runs again.";
    }
    panel.verdict = verdict_number(verdict);
    panel.verdict_word = verdict_word(verdict);
    // Each fact row records whether its value looks like a file path.
    for (const FactRow& fact : card.facts) model.facts.push_back({fact.label, fact.value, looks_like_path(fact.value)});
    // A Priority row is added only when every target process shares one class and that class is
    // not Normal; mixed classes add no row.
    if (!processes.empty() &&
        std::all_of(processes.begin(), processes.end(),
                    [&](const ProcessInfo* p) { return p->priority_class == processes.front()->priority_class; }) &&
        processes.front()->priority_class != PriorityClass::Normal)
        model.facts.push_back({"Priority", priority_word(processes.front()->priority_class), false});

    // The ::windows and ::services lines get no Network row.
    if (in.connections && !processes.empty() && line->key != "::windows" && line->key != "::services") {
        std::vector<uint32_t> pids;
        for (const ProcessInfo* process : processes) pids.push_back(process->pid);
        model.facts.push_back({"Network", connection_summary_text(summarize_connections(*in.connections, pids)), false});
    }

    // Without a log, the facts are judged against an empty ActionLog.
    const ActionFacts facts = in.log ? action_facts(*line, member, *in.snapshot, *in.log, in.own_pid, verdict)
                                     : action_facts(*line, member, *in.snapshot, ActionLog{}, in.own_pid, verdict);
    const bool gathering = facts.gathered_line;
    // The app's own process and gathered lines show a notice in place of the listed actions.
    if (own) {
        panel.notice = own_notice;
    } else if (gathering) {
        panel.notice = gathering_notice;
    } else {
        static const std::vector<ActionKind> kinds = {
            ActionKind::End,          ActionKind::EndTree,       ActionKind::Pause,    ActionKind::Resume,
            ActionKind::LimitCores,   ActionKind::RestoreCores,  ActionKind::LowerPriority,
            ActionKind::RestorePriority, ActionKind::SafeStop,   ActionKind::StartAgain};
        static const char* labels[] = {"End",          "End with what it started", "Pause",           "Resume",
                                       "Limit cores",  "Restore cores",            "Lower priority",  "Restore priority",
                                       "Safe stop",    "Start again"};
        size_t position = 0;
        // next_offered_action advances position through kinds and yields each kind the facts
        // allow. An action's code is its enum value plus 1, so codes run from 1 to 10, and labels
        // is indexed by the same enum value.
        while (const std::optional<ActionKind> kind = next_offered_action(kinds, position, facts)) {
            const auto number = static_cast<size_t>(*kind);
            model.actions.push_back({labels[number], static_cast<int32_t>(number + 1), false});
        }
    }

    // The question of the action picked for this very row.
    if (state.pending && state.pending->key == line->key && state.pending->pid == selected_pid) {
        const ActionKind kind = state.pending->kind;
        panel.confirming = true;
        // A refusal replaces the question with its reason and offers only OK, with code 0.
        if (const std::optional<std::string> refused = refusal(kind, facts)) {
            panel.question = *refused;
            model.buttons = {{"OK", 0, false}};
        } else if (state.pending->armed) {
            panel.question = confirmation_text(kind, facts);
            const bool ends = kind == ActionKind::End || kind == ActionKind::EndTree;
            model.buttons = {{ends ? "End it anyway" : "Go ahead anyway", 101, true}, {"Cancel", 0, false}};
            // The second ask warns against the act, so Return keeps to the safe answer.
            panel.focus_cancel = true;
            panel.asks_twice = true;
        } else {
            // reach counts the processes the act would touch. lowest starts at Realtime and drops
            // to the lowest priority class among the targets. asks_twice records whether a second
            // question will follow this one.
            const size_t reach = target_tree_identities(*line, member, kind, lines).size();
            PriorityClass lowest = PriorityClass::Realtime;
            for (const ProcessInfo* process : processes) lowest = std::min(lowest, process->priority_class);
            panel.question = action_description(kind, {panel.if_ended, reach, facts.cores, lowest, facts.has_window});
            panel.asks_twice = needs_confirmation(kind, facts);
            model.buttons = first_ask_buttons(kind, facts, reach);
        }
    }

    // Why it is not responding, and the row it waits on.
    state.blocker.reset();
    // The wait chain is read from the selected member, or from the line's lead when the whole line
    // is selected.
    const ProcessInfo* hung = member ? member : lead_of(*line);
    if (hung && hung->wait_chain) {
        panel.hang = hang_explanation(lines, line->key, *hung->wait_chain, in.elevated, in.now);
        const HangKind kind = hang_kind(*hung->wait_chain);
        // kind.pid is the process being waited on, with 0 meaning none is named. The first line
        // holding that pid gets a Show action, code 41, put first, and becomes the blocker; the
        // blocker carries the pid only when that line has two or more members. This happens when
        // that line is another line, or another member of this line while a member is selected.
        if (kind.pid != 0) {
            for (const AppGroup& other : lines) {
                if (!find_member(other, kind.pid)) continue;
                if (other.key != line->key || (member && kind.pid != member->pid)) {
                    const std::string name = process_name_by_pid(lines, kind.pid, line->key);
                    state.blocker = RowTarget{other.key, other.members.size() < 2 ? 0 : kind.pid};
                    model.actions.insert(model.actions.begin(), RowAction{fmt::format("Show {}", name), 41, true});
                }
                break;
            }
        }
    } else if (!member) {
        // A whole line whose lead has no wait chain can still name the one member that
        // pick_hung_member finds.
        if (const ProcessInfo* process = pick_hung_member(*line))
            panel.hang =
                fmt::format("One of its windows, {}, is not responding. Open the app to see why.", process->name);
    }

    // "Make a rule", code 40, appears only on an ordinary whole line that already has at least one
    // action, a Show action included. "Disk and network", code 42, appears on every row except
    // gathered lines and the app's own process.
    if (!member && !gathering && !own && !model.actions.empty()) model.actions.push_back({"Make a rule", 40, false});
    if (!gathering && !own) model.actions.push_back({"Disk and network", 42, false});

    std::vector<std::string> notes;
    // For a member, the new-today note is checked by its services; for a line, by its key. The
    // memory growth note is given only for a whole line.
    if (member) {
        if (in.new_today && has_service_key(*in.new_today, member->services))
            notes.push_back(
                "New since this morning: this service started today, and Varnoke has not seen it before.");
    } else {
        if (in.new_today && seen_contains(*in.new_today, line->key))
            notes.push_back("New since this morning: it started today, and Varnoke has not seen it before.");
        if (in.growing)
            if (const auto growth = in.growing->find(line->key); growth != in.growing->end())
                notes.push_back(fmt::format(
                    "Its memory keeps growing: from {} to {} over the last {} minutes, never dropping back. A program "
                    "that only ever takes memory may have a leak; restarting it gives the memory back.",
                    format_bytes(growth->second.first_low), format_bytes(growth->second.last_low),
                    growth->second.minutes));
    }
    panel.notes = join_blank(notes);
    panel.state_notes = state_notes(in, processes);
    // A last outcome the log no longer bears out is dropped for good. A standing outcome shows
    // only on its own row, without sentences the state notes already say, as kind 2 when it failed
    // and kind 1 otherwise.
    if (state.last_outcome && in.log && !outcome_stands(*state.last_outcome, *in.log)) state.last_outcome.reset();
    if (state.last_outcome && state.last_outcome->key == line->key && state.last_outcome->pid == selected_pid) {
        panel.outcome = said_once(state.last_outcome->text, panel.state_notes);
        panel.outcome_kind = state.last_outcome->failed ? 2 : 1;
    }
    // The signature is computed last, after every text and list has been filled.
    model.summary = detail_signature(model);
    return model;
}
