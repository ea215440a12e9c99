/*
 * Builds the Action log page from an ActionLog. It produces the description line, the empty-page
 * text and the rows, newest first, with a heading for each local day. running_sets reads which of
 * the entries' processes the latest snapshot still shows, and which of those are paused.
 * undo_offer uses that to choose each row's undo verb or status; superseded_changes and the
 * caller's undo_refused can then take the verb away. shown_note hides a note that only repeats the
 * plain outcome sentence.
 */
#include "actions/action_log_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>

#include "actions/action_checks.h"
#include "base/sizes.h"

namespace {

// Processes of the latest snapshot, each identified by its pid together with its start time.
struct RunningSets {
    std::set<ProcessId> running;
    std::set<ProcessId> paused;
};

// With no snapshot both sets stay empty, so every undo that needs a running process shows "Ended
// since".
RunningSets running_sets(const Snapshot* latest) {
    RunningSets sets;
    if (!latest) return sets;
    for (const AppGroup& line : latest->apps)
        for (const ProcessInfo& member : line.members) {
            const ProcessId id{member.pid, member.start_time};
            sets.running.insert(id);
            if (member.suspended) sets.paused.insert(id);
        }
    return sets;
}

// A time of 0 means the entry recorded none. With no converter there is no local time either, and
// the row shows no time.
std::optional<LocalTime> entry_time(uint64_t when, const LocalClock& clock) {
    if (when == 0 || !clock.local_time) return std::nullopt;
    return clock.local_time(when);
}

std::string clock_text(const LocalTime& time) { return fmt::format("{:02}:{:02}", time.hour, time.minute); }

// Today and Yesterday are taken from the prefix of when_text's words. Other days give day and
// month name, and the year too when it differs from today's.
std::string day_heading(const LocalTime& time, const LocalDate& today) {
    const std::string words = when_text(time, today);
    if (words.rfind("Today", 0) == 0) return "Today";
    if (words.rfind("Yesterday", 0) == 0) return "Yesterday";
    if (time.year == today.year) return fmt::format("{} {}", time.day, month_name(time.month));
    return fmt::format("{} {} {}", time.day, month_name(time.month), time.year);
}

struct UndoOffer {
    std::string label;
    std::string status;
};

// An undo entry offers nothing itself. An entry that was already undone shows when, on a new line,
// e.g. "\nUndone at 14:05". Otherwise the offer depends on the undo's kind and on whether any of
// the entry's processes still run.
UndoOffer undo_offer(const ActionLog& log, const LogEntry& entry, const RunningSets& sets, const LocalClock& clock) {
    if (entry.undoes != 0) return {};
    if (const std::optional<LogEntry> by = log_undone_by(log, entry.id)) {
        const std::optional<LocalTime> at = entry_time(by->when, clock);
        return {"", at ? "\nUndone at " + clock_text(*at) : "Undone"};
    }
    bool any_running = false;
    bool any_paused = false;
    // The entry counts as running when any of its processes still runs, and as paused when any of
    // those running ones is paused.
    for (const ProcessId& id : entry.pids) {
        if (!sets.running.count(id)) continue;
        any_running = true;
        if (sets.paused.count(id)) any_paused = true;
    }
    const auto while_running = [&](const char* label) {
        return any_running ? UndoOffer{label, ""} : UndoOffer{"", "Ended since"};
    };
    return std::visit(
        [&](const auto& undo) -> UndoOffer {
            using T = std::decay_t<decltype(undo)>;
            if constexpr (std::is_same_v<T, UndoResume>) {
                if (!any_running) return {"", "Ended since"};
                // While a running process shows no pause, Resume has neither a verb nor a status.
                return {any_paused ? "Resume" : "", ""};
            } else if constexpr (std::is_same_v<T, UndoPriority>) {
                return while_running("Restore priority");
            } else if constexpr (std::is_same_v<T, UndoCores>) {
                return while_running("Restore cores");
            } else if constexpr (std::is_same_v<T, UndoStart>) {
                return {"Start again", ""};
            } else if constexpr (std::is_same_v<T, UndoChange>) {
                if (undo.change == ChangeKind::On) return {"Turn back on", ""};
                if (undo.change == ChangeKind::Off) return {"Turn off again", ""};
                return while_running("Unpin");
            } else {
                return {};
            }
        },
        entry.undo);
}

// The note, unless it only repeats the sentence of an action that went as planned.
std::string shown_note(const LogEntry& entry) {
    // Failed entries, entries with no action and entries with no processes keep their note.
    // Otherwise the note is compared with the outcome text for a result where every process was
    // done. E.g. an End that reached all three of its processes yields the same sentence, so no
    // note is shown.
    if (entry.error != 0 || !entry.action || entry.pids.empty()) return entry.note;
    ProcessOpResult all_done;
    all_done.done = entry.pids;
    const std::string plain = action_outcome_text(entry.action->kind, entry.action->number, all_done, false);
    return entry.note == plain ? std::string() : entry.note;
}

}  // namespace

std::string action_log_unreadable_sentence(const ActionLog& log) {
    // Lines marked as comments are not counted as unreadable.
    const auto lines = static_cast<size_t>(std::count_if(log.unreadable_lines.begin(), log.unreadable_lines.end(),
                                                         [](const UnreadableLogLine& line) { return !line.comment; }));
    if (lines == 0) return "";
    const std::string path = log.path.value_or("actions.log");
    // With one line, this reads "A line of actions.log could not be read as an action … leaves it
    // in the file as it is."
    return fmt::format("{} could not be read as {} (damaged, with the number of a line above it, or with a part longer than Varnoke reads). Varnoke "
                       "leaves {} in the file as {}.",
                       lines == 1 ? "A line of " + path : fmt::format("{} lines of {}", lines, path),
                       lines == 1 ? "an action" : "actions", lines == 1 ? "it" : "them",
                       lines == 1 ? "it is" : "they are");
}

std::string action_log_dropped_sentence(const ActionLog& log) {
    const uint64_t dropped = log.dropped_for_size;
    if (dropped == 0) return "";
    return fmt::format("{} taken out of {} to keep it within the {} Varnoke reads of it: lines Varnoke cannot read "
                       "take up most of it.",
                       dropped == 1 ? "An older action was" : fmt::format("{} older actions were", dropped),
                       log.path.value_or("actions.log"), format_bytes(largest_log_to_read));
}

// A now earlier than tried means the clock went back, and also keeps the unsigned subtraction from
// wrapping. Tried at T: T+59 s is not due, T+60 s is.
bool log_save_retry_due(uint64_t now, uint64_t tried) { return now < tried || now - tried >= log_save_retry_span; }

std::string action_log_note(const ActionLog& log) {
    // A read error replaces the kept-count sentence entirely.
    if (!log.read_error.empty())
        return fmt::format("Everything Varnoke did, newest first. {} What Varnoke does now is kept only until it "
                           "closes.",
                           log.read_error);
    std::string note =
        log.not_saved
            ? "Everything Varnoke did, newest first. It could not be saved on this PC, so it lasts until Varnoke "
              "closes."
            : fmt::format("Everything Varnoke did, newest first. Kept on this PC, the last {} actions.",
                          action_log_kept_entries);
    if (log.not_saved && !log.save_error.empty()) note += " " + log.save_error;
    if (log.not_saved && !log.unsaved_ids.empty()) note += " Varnoke tries again every minute, and when it closes.";
    for (const std::string& sentence : {action_log_unreadable_sentence(log), action_log_dropped_sentence(log)})
        if (!sentence.empty()) note += " " + sentence;
    return note;
}

std::string action_log_empty(const ActionLog& log) {
    if (!log.read_error.empty()) return "Nothing to show: the action log could not be read.";
    return std::string(action_log_empty_text);
}

// Walking newest first, the first entry seen for a (what, target) pair is the latest change. Every
// older UndoChange with the same pair is superseded; e.g. an Off followed by an On for one target
// marks the Off.
std::set<uint64_t> superseded_changes(const ActionLog& log) {
    std::set<uint64_t> superseded;
    std::set<std::pair<std::string, std::string>> changed_later;  // (what, target), newest first
    for (auto it = log.entries.rbegin(); it != log.entries.rend(); ++it)
        if (const auto* change = std::get_if<UndoChange>(&it->undo))
            if (!changed_later.emplace(change->what, change->target).second) superseded.insert(it->id);
    return superseded;
}

std::vector<ActionLogRow> action_log_rows(const ActionLog& log, const Snapshot* latest, const LocalClock& clock,
                                          const std::function<bool(const LogEntry&)>& undo_refused) {
    const RunningSets sets = running_sets(latest);
    std::vector<ActionLogRow> rows;
    std::optional<LocalTime> day;
    const std::set<uint64_t> superseded = superseded_changes(log);
    // A heading comes before the first entry of each new local day. An entry without a time resets
    // the day, so the next timed entry gets a heading even on the same day.
    for (auto it = log.entries.rbegin(); it != log.entries.rend(); ++it) {
        const LogEntry& entry = *it;
        const std::optional<LocalTime> time = entry_time(entry.when, clock);
        if (!time) {
            day.reset();
        } else if (!day || day->year != time->year || day->month != time->month || day->day != time->day) {
            ActionLogRow heading;
            heading.text = day_heading(*time, clock.today);
            rows.push_back(std::move(heading));
            day = time;
        }
        UndoOffer offer = undo_offer(log, entry, sets, clock);
        // Only the verb is removed; the status, such as "Undone at", stays.
        if (superseded.count(entry.id) || (undo_refused && undo_refused(entry))) offer.label.clear();
        ActionLogRow row;
        row.note = shown_note(entry);
        row.status = offer.status;
        row.text = entry.text;
        row.time = time ? clock_text(*time) : std::string();
        row.undo_label = offer.label;
        // Only the id's low 32 bits are kept, read as a signed 32-bit value.
        row.id = static_cast<int32_t>(static_cast<uint32_t>(entry.id));
        row.is_entry = 1;
        row.has_error = entry.error != 0 ? 1 : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}
