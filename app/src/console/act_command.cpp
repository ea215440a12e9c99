#include "console/act_command.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

#include "actions/action_checks.h"
#include "actions/action_log_page.h"
#include "actions/pauses.h"
#include "base/option_value.h"
#include "base/text.h"
#include "base/wide.h"
#include "console/arguments.h"
#include "console/dump.h"
#include "console/console_output.h"
#include "processes/process_card.h"
#include "settings/data_folder.h"
#include "sys/console.h"
#include "sys/localtime.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/system.h"

namespace {

constexpr std::string_view product = "Varnoke";
constexpr uint64_t longest_wait_seconds = 120;
constexpr uint32_t look_every_ms = 250;

constexpr ActionKind console_kinds[] = {
    ActionKind::End,          ActionKind::EndTree,       ActionKind::Pause,
    ActionKind::Resume,       ActionKind::LimitCores,    ActionKind::RestoreCores,
    ActionKind::LowerPriority, ActionKind::RestorePriority, ActionKind::SafeStop,
};

void say(const ConsoleOut& out, const std::string& line) { out(line + "\n"); }

std::string join_numbers(const std::vector<uint32_t>& numbers) {
    std::string text;
    for (const uint32_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

std::string log_path(const std::vector<std::string>& args) { return join_path(data_folder(args), "actions.log"); }

constexpr std::string_view act_usage = "--act <action> --pid <n> [--app] [--yes] [--data-dir <folder>]";
constexpr std::string_view log_usage = "--log [--data-dir <folder>]";

// Listing takes a data folder alone: any other word is a mistake that the listing would hide.
bool only_listing_words(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir") ++i;
        else if (args[i] != "--log" && args[i] != "--act") return false;
    }
    return true;
}

// The words an action takes besides "--act <action>"; a flag stands alone, the others take the
// next argument as their value.
struct ActWord {
    std::string_view word;
    bool flag = false;
};

std::vector<ActWord> act_words(std::string_view action) {
    if (action == "undo") return {{"--entry"}, {"--data-dir"}};
    std::vector<ActWord> words = {{"--pid"}, {"--data-dir"}, {"--app", true}, {"--yes", true}, {"--dry-run", true}};
    const std::optional<ActionKind> kind = parse_action_name(action);
    if (kind == ActionKind::Pause) words.push_back({"--minutes"});
    if (kind == ActionKind::LimitCores) words.push_back({"--cores"});
    if (kind == ActionKind::SafeStop) words.push_back({"--wait"});
    return words;
}

// Why a value of --cores or --wait cannot be taken; none when it can or the option has no such
// rule. The cores span those the window can limit to. --minutes takes any value: from here a
// pause lasts until resumed, and the mode says so.
std::optional<std::string> act_value_fault(std::string_view option, const std::string* value) {
    const std::optional<uint64_t> parsed = value ? parse_whole_number<uint64_t>(*value) : std::nullopt;
    const uint64_t number = parsed.value_or(0);  // 0 when missing or malformed: only --wait takes 0
    if (option == "--cores") {
        const uint32_t most = std::max<uint32_t>(processor_count(), 2) - 1;
        if (number < 1 || number > most) return fmt::format("--cores takes a whole number from 1 to {}.", most);
    } else if (option == "--wait" && !parsed) {
        return std::string("--wait takes a whole number of seconds.");
    }
    return std::nullopt;
}

// The first word of an --act command that its action does not take, as a sentence: an unknown
// word, an option given twice, or a value its option cannot take. A mistyped word would otherwise
// be passed over and the action done for real. An unknown action is left to the action's own
// refusal, and a missing --pid, --entry or folder to theirs.
std::optional<std::string> act_words_fault(const std::vector<std::string>& args, std::string_view action) {
    const std::vector<ActWord> words = act_words(action);
    std::set<std::string_view> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!seen.insert(arg).second) return fmt::format("{} is given twice.", printable(arg));
        if (arg == "--act") {
            ++i;
            continue;
        }
        const auto known = std::find_if(words.begin(), words.end(), [&](const ActWord& w) { return w.word == arg; });
        if (known == words.end())
            return fmt::format("{} is not an option of --act {}.", printable(arg), printable(action));
        if (known->flag) continue;
        const std::string* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
        if (std::optional<std::string> fault = act_value_fault(arg, value)) return fault;
        if (value) ++i;
    }
    return std::nullopt;
}

// A folder as one word that the console takes as typed: on Windows in double quotes, which no
// Windows path holds; elsewhere in single quotes, inside which the shell expands nothing and a
// line end or a tab stays as it is, a single quote of the name written as '\''. Any other byte
// that would not print as itself (a control character, a byte of no UTF-8 character) is written
// as "$(printf '\ooo')", which gives it back, so the line typed as printed names this folder.
std::string quoted_folder(std::string_view folder) {
#ifdef _WIN32
    return fmt::format("\"{}\"", printable(folder));
#else
    std::string quoted = "'";
    for (size_t pos = 0; pos < folder.size();) {
        const size_t from = pos;
        const char32_t cp = next_code_point(folder, pos);
        const std::string_view bytes = folder.substr(from, pos - from);
        const bool shown_as_is = (cp != U'\uFFFD' || bytes == "\uFFFD") && cp >= 0x20 && (cp < 0x7F || cp > 0x9F);
        if (cp == U'\'') {
            quoted += "'\\''";
        } else if (shown_as_is || cp == U'\n' || cp == U'\t') {
            quoted += bytes;
        } else {
            quoted += "'\"$(printf '";
            for (const unsigned char byte : bytes) quoted += fmt::format("\\{:03o}", byte);
            quoted += "')\"'";
        }
    }
    return quoted + "'";
#endif
}

// The command that reaches this log again: with --data-dir when the log is not the default folder's,
// so a hint typed as printed never acts on another folder's entry of that number.
std::string log_command(const ActionLog& log) {
    const std::string default_log = log_path({});
    if (!log.path || *log.path == default_log) return std::string(program_command());
    const size_t cut = log.path->find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string(".") : log.path->substr(0, cut);
    return fmt::format("{} --data-dir {}", program_command(), quoted_folder(folder));
}

Snapshot one_snapshot() {
    Collector collector = new_collector_with_cards();
    return take_snapshot(collector);
}

// ---- Listing ----

std::string when_text(uint64_t when) {
    if (when == 0) return "";
    const std::optional<LocalTime> local = filetime_to_local_time(when);
    if (!local) return "";
    return fmt::format("{}-{:02}-{:02} {:02}:{:02}", local->year, local->month, local->day, local->hour,
                       local->minute);
}

std::string entry_label(const ActionLog& log, const LogEntry& entry, const std::set<ProcessId>& running,
                        const std::set<ProcessId>& suspended, const std::set<uint64_t>& superseded) {
    if (log_undone_by(log, entry.id)) return "  [undone]";
    if (superseded.count(entry.id)) return "";
    const std::optional<std::string_view> verb = undo_verb(entry.undo);
    if (!verb) return "";
    const std::string undo = fmt::format("  [undo: {}]", *verb);
    const auto any_in = [&](const std::set<ProcessId>& set) {
        return std::any_of(entry.pids.begin(), entry.pids.end(), [&](const ProcessId& id) { return set.count(id); });
    };
    const bool any_running = any_in(running);
    if (std::holds_alternative<UndoResume>(entry.undo)) {
        if (any_in(suspended)) return undo;
        return any_running ? "" : "  [ended since]";
    }
    if (std::holds_alternative<UndoPriority>(entry.undo) || std::holds_alternative<UndoCores>(entry.undo))
        return any_running ? undo : "  [ended since]";
    if (const auto* change = std::get_if<UndoChange>(&entry.undo); change && change->change == ChangeKind::Unpin)
        return any_running ? undo : "  [ended since]";
    return undo;
}

uint32_t list_log(const ConsoleOut& out, const ActionLog& log) {
    say(out, fmt::format("{} action log: {}", product, printable(log.path.value_or(""))));
    if (!log.read_error.empty()) {
        say(out, printable(log.read_error));
        return 1;
    }
    if (const std::string unreadable = action_log_unreadable_sentence(log); !unreadable.empty())
        say(out, printable(unreadable));
    if (log.entries.empty()) {
        say(out, "Nothing yet.");
        return 0;
    }
    Snapshot snapshot = one_snapshot();
    take_logged_pauses(snapshot, log);
    std::set<ProcessId> running, suspended;
    for (const AppGroup& line : snapshot.apps) {
        for (const ProcessInfo& process : line.members) {
            running.insert({process.pid, process.start_time});
            if (process.suspended) suspended.insert({process.pid, process.start_time});
        }
    }
    const std::set<uint64_t> superseded = superseded_changes(log);
    for (auto it = log.entries.rbegin(); it != log.entries.rend(); ++it) {
        const LogEntry& entry = *it;
        const std::string action = entry.action ? action_name(entry.action->kind, entry.action->number) : "";
        say(out, fmt::format("{:<4} {}  {:<16} {}  {}{}", fmt::format("#{}", entry.id), when_text(entry.when), action,
                             printable(entry.name), printable(entry.text),
                             entry_label(log, entry, running, suspended, superseded)));
        if (!entry.pids.empty()) {
            std::vector<uint32_t> pids;
            for (const ProcessId& id : entry.pids) pids.push_back(id.pid);
            say(out, fmt::format("       processes {}", join_numbers(pids)));
        }
    }
    return 0;
}

// ---- Undo ----

uint32_t undo_command(const ConsoleOut& out, ActionContext& context, const std::vector<std::string>& args) {
    const std::string* value = option_value(args, "--entry");
    const std::optional<uint64_t> id = value ? parse_whole_number<uint64_t>(*value) : std::nullopt;
    if (!id) {
        say(out, fmt::format("--act undo needs --entry <number>. `{} --log` lists the numbers.", log_command(context.log)));
        return 2;
    }
    // A log that could not be read is no log without the entry.
    if (!context.log.read_error.empty()) {
        say(out, printable(context.log.read_error));
        return 1;
    }
    const std::optional<LogEntry> entry = log_find_entry(context.log.entries, *id);
    if (!entry) {
        say(out, fmt::format("The log has no entry {}.", *id));
        return 1;
    }
    say(out, fmt::format("Undo #{}: {}", *id, printable(entry->name)));
    const std::optional<ActionSummary> summary = undo_entry(context, *id, std::nullopt, false);
    if (!summary) {
        say(out, "Nothing to undo: it was undone already, or there is no undo for it.");
        return 1;
    }
    return print_outcome(out, context.log, *summary);
}

// ---- Acting ----

// The bare name: limit-cores is named with its number.
std::string bare_name(ActionKind kind) {
    std::string name = action_name(kind, 1);
    return name.substr(0, name.find(':'));
}

std::string kind_list() {
    std::string text;
    for (const ActionKind kind : console_kinds) text += bare_name(kind) + ", ";
    return text;
}

std::string reaches_text(const Snapshot& snapshot, const std::vector<ProcessId>& ids) {
    std::string text;
    for (const ProcessId& id : ids) {
        std::string name = "?";
        bool found = false;
        for (const AppGroup& line : snapshot.apps) {
            for (const ProcessInfo& process : line.members) {
                if (process.pid != id.pid) continue;
                name = process.facts ? process.facts->name : "?";
                found = true;
                break;
            }
            if (found) break;
        }
        text += fmt::format("{}{} {}", text.empty() ? "" : ", ", id.pid, printable(name));
    }
    return text;
}

PriorityClass lowest_priority(const std::vector<const ProcessInfo*>& processes) {
    if (processes.empty()) return PriorityClass::Normal;
    PriorityClass lowest = processes.front()->priority_class;
    for (const ProcessInfo* process : processes) lowest = std::min(lowest, process->priority_class);
    return lowest;
}

uint32_t act_command(const ConsoleOut& out, ActionContext& context, const std::vector<std::string>& args,
                     const std::string& word) {
    const std::optional<ActionKind> kind = parse_action_name(word);
    if (kind == ActionKind::StartAgain) {
        say(out, "Start again is an undo: use --act undo --entry <number>.");
        return 2;
    }
    if (!kind) {
        say(out, fmt::format("No action called {}. One of: {}undo.", printable(word), kind_list()));
        return 2;
    }
    const std::string* pid_value = option_value(args, "--pid");
    const std::optional<uint32_t> pid = pid_value ? parse_whole_number<uint32_t>(*pid_value) : std::nullopt;
    if (!pid) {
        say(out, fmt::format("--act {} needs --pid <process id>.", word));
        return 2;
    }

    const std::shared_ptr<const CardLibrary> cards = load_card_library();
    Collector collector = collector_new(cards);
    Snapshot snapshot = take_snapshot(collector);
    take_logged_pauses(snapshot, context.log);
    context.snapshot = &snapshot;
    context.cards = cards.get();
    const AppGroup* line = nullptr;
    const ProcessInfo* member = nullptr;
    for (const AppGroup& candidate : snapshot.apps) {
        for (const ProcessInfo& process : candidate.members) {
            if (process.pid == *pid) member = &process;
        }
        if (member) {
            line = &candidate;
            break;
        }
    }
    if (!line) {
        say(out, fmt::format("No process {} is running.", *pid));
        return 1;
    }
    if (has_flag(args, "--app")) member = nullptr;

    const LocalClock clock = system_local_clock();
    const ProcessCard card = member ? process_card(*line, *member, *cards, SignatureState::NotAsked, {}, clock)
                                    : line_card(*line, *cards, SignatureState::NotAsked, {}, clock);
    const ActionFacts facts = action_facts(*line, member, snapshot, context.log, context.own_pid, card.end);
    const std::vector<ProcessId> reached = target_tree_identities(*line, member, *kind, snapshot.apps);
    const std::string label = process_in_app_label(*line, member);
    const std::string image = target_exe_name(*line, member);

    say(out, fmt::format("{}: {} {} ({}, {} process{})", product, action_title(*kind), printable(label),
                         printable(image), reached.size(), reached.size() == 1 ? "" : "es"));
    say(out, fmt::format("Verdict: {}. {}", verdict_title(card.end), card.if_ended));
    say(out, fmt::format("Reaches: {}", reaches_text(snapshot, reached)));

    if (const std::optional<std::string> refused = refusal(*kind, facts)) {
        say(out, fmt::format("Not offered: {}", *refused));
        return 3;
    }
    uint32_t value = 0;
    if (*kind == ActionKind::LimitCores) {
        const std::string* cores_value = option_value(args, "--cores");
        // 0 when missing or not a number.
        const uint32_t cores = cores_value ? parse_whole_number<uint32_t>(*cores_value).value_or(0) : 0;
        // No fewer than the cores it may use now would change nothing.
        const uint32_t fewer_than = std::min(facts.cores, facts.usable_cores.value_or(facts.cores));
        if (cores == 0 || cores >= fewer_than) {
            say(out, fmt::format("--act limit-cores needs --cores <n>, fewer than {}. The card offers {}.", fewer_than,
                                 join_numbers(offered_core_choices(facts.cores, facts.usable_cores))));
            return 2;
        }
        value = cores;
    }
    // A dry run refuses what the run would refuse, and stops before anything is done.
    if (has_flag(args, "--dry-run")) {
        say(out, "Dry run: nothing was done.");
        return 0;
    }
    if (*kind == ActionKind::Pause && option_value(args, "--minutes"))
        say(out, "A timed pause needs the window open to end it. From here it lasts until resumed.");

    const std::vector<const ProcessInfo*> processes = target_processes(*line, member);
    const ActionDescriptionInput input{card.if_ended, reached.size(), facts.cores, lowest_priority(processes),
                                       facts.has_window};
    say(out, fmt::format("Plan: {}", action_description(*kind, input)));
    if (needs_confirmation(*kind, facts) && !has_flag(args, "--yes")) {
        say(out, confirmation_text(*kind, facts));
        say(out, "Not done. Add --yes to go ahead: the window asks twice too.");
        return 4;
    }

    ActionSummary summary;
    switch (*kind) {
        case ActionKind::End:
        case ActionKind::EndTree:
            summary = act_and_log(context, *kind, 0, label, image, reached,
                                  restart_candidate(*line, member, snapshot.apps), std::nullopt);
            break;
        case ActionKind::Pause:
        case ActionKind::LowerPriority:
        case ActionKind::LimitCores:
            summary = act_and_log(context, *kind, value, label, image, reached, std::nullopt, std::nullopt);
            break;
        case ActionKind::Resume:
        case ActionKind::RestoreCores:
        case ActionKind::RestorePriority: {
            const std::optional<LogEntry> entry =
                log_entry_to_restore(*kind, target_identity_set(*line, member), context.log);
            if (entry) {
                const std::optional<ActionSummary> undone = undo_entry(context, entry->id, std::nullopt, false);
                if (!undone) return 1;
                summary = *undone;
            } else {
                summary = act_and_log(context, ActionKind::Resume, 0, label, image, suspended_process_ids(processes),
                                      std::nullopt, std::nullopt);
            }
            break;
        }
        case ActionKind::SafeStop: {
            ConsoleSafeStop stop;
            stop.label = label;
            stop.image = image;
            for (const ProcessInfo* process : processes) stop.targets.push_back({process->pid, process->start_time});
            stop.restart_target = restart_candidate(*line, member, snapshot.apps);
            stop.recovery = recovery_text(cards.get(), image);
            stop.wait_seconds = safe_stop_wait_option(args);
            stop.yes = has_flag(args, "--yes");
            return console_safe_stop(context, out, stop, [](uint32_t ms) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            });
        }
        case ActionKind::StartAgain:
            return 2;  // refused above
    }
    return print_outcome(out, context.log, summary);
}

std::string_view priority_class_title(uint32_t value) {
    switch (value) {
        case idle_priority_class: return "Low";
        case below_normal_priority_class: return "Below normal";
        case normal_priority_class: return "Normal";
        case above_normal_priority_class: return "Above normal";
        case high_priority_class: return "High";
        case realtime_priority_class: return "Realtime";
        default: return "Normal";
    }
}

// What undoes an action whose entry was not saved, without the log; empty when nothing does.
std::string undo_by_hand(const ActionLog& log, const ActionSummary& summary) {
    std::string steps;
    const auto add = [&](const std::string& step) { steps += (steps.empty() ? "" : "; ") + step; };
    if (std::holds_alternative<UndoResume>(summary.undo)) {
        if (const std::optional<LogEntry> entry = log_find_entry(log.entries, summary.id))
            for (const ProcessId& id : entry->pids) add(fmt::format("{} --act resume --pid {}", log_command(log), id.pid));
    } else if (const auto* priority = std::get_if<UndoPriority>(&summary.undo)) {
        for (const auto& [id, before] : priority->before)
            add(fmt::format("set the priority of process {} back to {}", id.pid, priority_class_title(before)));
    } else if (const auto* cores = std::get_if<UndoCores>(&summary.undo)) {
        for (const auto& [id, before] : cores->before)
            add(fmt::format("let process {} use the processors of mask 0x{:x} again", id.pid, before));
    } else if (const auto* start = std::get_if<UndoStart>(&summary.undo)) {
        add(fmt::format("start it again with {}", printable(start->cmd)));
    }
    return steps;
}

}  // namespace

std::string_view action_title(ActionKind kind) {
    switch (kind) {
        case ActionKind::End: return "End";
        case ActionKind::EndTree: return "End with what it started";
        case ActionKind::Pause: return "Pause";
        case ActionKind::Resume: return "Resume";
        case ActionKind::LimitCores: return "Limit cores";
        case ActionKind::RestoreCores: return "Restore cores";
        case ActionKind::LowerPriority: return "Lower priority";
        case ActionKind::RestorePriority: return "Restore priority";
        case ActionKind::SafeStop: return "Safe stop";
        case ActionKind::StartAgain: return "Start again";
    }
    return "";
}

std::string_view verdict_title(EndVerdict verdict) {
    switch (verdict) {
        case EndVerdict::Unknown: return "Not known";
        case EndVerdict::Safe: return "Safe to end";
        case EndVerdict::Care: return "End with care";
        case EndVerdict::Never: return "Leave it running";
    }
    return "Not known";
}

std::optional<std::string_view> undo_verb(const UndoData& undo) {
    if (std::holds_alternative<UndoResume>(undo)) return "Resume";
    if (std::holds_alternative<UndoPriority>(undo)) return "Restore priority";
    if (std::holds_alternative<UndoCores>(undo)) return "Restore cores";
    if (std::holds_alternative<UndoStart>(undo)) return "Start again";
    if (const auto* change = std::get_if<UndoChange>(&undo)) {
        switch (change->change) {
            case ChangeKind::On: return "Turn back on";
            case ChangeKind::Off: return "Turn off again";
            case ChangeKind::Unpin: return "Unpin";
        }
    }
    return std::nullopt;
}

namespace {

std::string result_text(const ActionSummary& summary) {
    // The note's first sentence may be the headline's own first word ("Paused crunchy." and
    // "Paused. It stays paused ..."): on one line it is said once.
    std::string_view note = summary.note;
    const size_t stop = note.find('.');
    if (stop != std::string_view::npos && stop > 0 && summary.text.starts_with(std::string(note.substr(0, stop)) + " ")) {
        note.remove_prefix(stop + 1);
        while (note.starts_with(' ')) note.remove_prefix(1);
    }
    return note.empty() ? summary.text : fmt::format("{} {}", summary.text, note);
}

}  // namespace

uint32_t print_outcome(const ConsoleOut& out, const ActionLog& log, const ActionSummary& summary) {
    say(out, fmt::format("Result: {}", printable(result_text(summary))));
    if (summary.id == 0)
        say(out, "Not logged: the log already holds the largest id an entry can have, so this action cannot be "
                 "undone from it.");
    else if (log.not_saved) {
        // The entry is gone when this process ends, and the next saved entry may take its id.
        say(out, fmt::format("Not logged: the log file could not be written. {}", printable(log.save_error)));
        if (const std::string steps = undo_by_hand(log, summary); !steps.empty())
            say(out, fmt::format("To undo it by hand: {}.", steps));
    } else if (!log.path)
        say(out, fmt::format("Logged as #{} (in memory only: the log file could not be written)", summary.id));
    else say(out, fmt::format("Logged as #{} in {}", summary.id, printable(*log.path)));
    if (const std::string dropped = action_log_dropped_sentence(log); !dropped.empty()) say(out, printable(dropped));
    const std::optional<std::string_view> verb = undo_verb(summary.undo);
    if (verb && summary.id != 0 && !log.not_saved)
        say(out, fmt::format("Undo: {} ({} --act undo --entry {})", *verb, log_command(log), summary.id));
    if (summary.done == 0) return 1;
    // Done, but nothing in the log can undo it.
    if (summary.id == 0 || log.not_saved) return 6;
    return summary.failed ? 5 : 0;
}

uint64_t safe_stop_wait_option(const std::vector<std::string>& args) {
    const std::string* value = option_value(args, "--wait");
    const std::optional<uint64_t> seconds = value ? parse_whole_number<uint64_t>(*value) : std::nullopt;
    return seconds ? std::min(*seconds, longest_wait_seconds) : 10;
}

uint32_t console_safe_stop(ActionContext& context, const ConsoleOut& out, const ConsoleSafeStop& stop,
                           const std::function<void(uint32_t)>& sleep_ms) {
    std::optional<RestartFacts> restart_facts;
    if (stop.restart_target) restart_facts = context.ops.restart_facts(*stop.restart_target);

    const CloseRequestResult asked = context.ops.ask_to_close(stop.targets, context.own_pid);
    say(out, fmt::format("Asked {} window{} to close ({} found{}).", asked.posted, asked.posted == 1 ? "" : "s",
                         asked.windows, asked.any_hung ? ", not responding" : ""));
    if (asked.posted == 0) {
        say(out, "Nothing was asked, so nothing will close.");
        return 1;
    }

    // Looks before each time test, so a program that closed by the deadline counts as closed.
    const double started = context.ops.monotonic();
    for (;;) {
        if (context.ops.still_running(stop.targets).empty()) {
            const ActionSummary summary =
                log_safe_stop_outcome(context, stop.label, stop.image, stop.targets, true, restart_facts);
            return print_outcome(out, context.log, summary);
        }
        const double elapsed = context.ops.monotonic() - started;
        if (std::floor(std::max(elapsed, 0.0)) >= static_cast<double>(stop.wait_seconds)) break;
        sleep_ms(look_every_ms);
    }

    say(out, fmt::format("{} is still running after {} seconds.", printable(stop.label), stop.wait_seconds));
    say(out, fmt::format("Recovery: {}", stop.recovery));
    if (stop.yes) {
        const std::vector<ProcessId> running = context.ops.still_running(stop.targets);
        std::optional<ProcessId> restart;
        if (stop.restart_target &&
            std::find(running.begin(), running.end(), *stop.restart_target) != running.end())
            restart = stop.restart_target;
        const ActionSummary summary =
            act_and_log(context, ActionKind::End, 0, stop.label, stop.image, running, restart, std::nullopt);
        return print_outcome(out, context.log, summary);
    }
    const ActionSummary summary =
        log_safe_stop_outcome(context, stop.label, stop.image, stop.targets, false, std::nullopt);
    say(out, "Not ended. Add --yes to end it after the wait.");
    print_outcome(out, context.log, summary);
    return 1;
}

uint32_t run_act_command(const std::vector<std::string>& args, bool elevated, const ConsoleOut& out) {
    const auto act = std::find(args.begin(), args.end(), "--act");
    const bool acting = act != args.end() && act + 1 != args.end();
    // Refused before the log is read: a wrong word would otherwise list or act on another folder.
    if (data_dir_without_folder(args) || (!acting && !only_listing_words(args)))
        return static_cast<uint32_t>(refuse_with_usage(act != args.end() ? act_usage : log_usage));
    if (acting) {
        const std::string& word = *(act + 1);
        const std::optional<ActionKind> kind = parse_action_name(word);
        const bool known = word == "undo" || (kind && *kind != ActionKind::StartAgain);
        if (const std::optional<std::string> fault = known ? act_words_fault(args, word) : std::nullopt)
            return static_cast<uint32_t>(refuse_with_usage(*fault, act_usage));
    }
    const DataFolder data = run_data_folder(args);
    // Acting, the folder is held before its log is read: a folder refused once held (another
    // user's, or reached through one) is not read either.
    std::optional<DataFolderHold> hold;
    if (acting) hold.emplace(data);
    ActionLog log;
    log.path = join_path(data.path, "actions.log");
    // A refused folder is not read.
    if (!data.refusal && !(hold && hold->refused())) log = load_action_log(*log.path);
    // Ctrl+C and the like wait from just before a process is touched until its entry is written:
    // an action done and not logged could be neither seen nor undone from the log. An entry that
    // could not be saved holds them until it is said, with how to undo it by hand; a saved one
    // does not, so a stalled output never keeps a stop waiting.
    std::optional<StopHold> stop_hold;
    ActionContext context{log};
    context.own_pid = current_process_id();
    context.elevated = elevated;
    context.ops = system_action_ops();
    context.before_acting = [&stop_hold] {
        if (!stop_hold) stop_hold.emplace();
    };
    context.after_logging = [&stop_hold, &log] {
        if (!log.not_saved) stop_hold.reset();
    };

    if (!acting) {
        // Listing writes nothing, so the folder is not held; a refused or linked one is said all the
        // same, and a refused one lists nothing, as a log that cannot be read.
        if (data.refusal) log.read_error = *data.refusal;
        else if (in_linked_folder(*log.path)) say(out, linked_data_folder_sentence(data.path));
        return list_log(out, log);
    }
    if (hold->refused()) say(out, *hold->refused());
    const std::string& word = *(act + 1);
    if (word == "undo") return undo_command(out, context, args);
    return act_command(out, context, args, word);
}

uint32_t run_act_command(const std::vector<std::string>& args, bool elevated) {
    return run_act_command(args, elevated, print_out);
}
