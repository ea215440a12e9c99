/*
 * Builds the log's own wording: notices appended with a timestamp, the phrase that places a moment
 * inside a sentence, and the text logged for an action on a window. log_action_now turns the
 * caller's Unix seconds into the entry's time and hands the entry to log_append, which gives the
 * id. window_action_text passes the title through cut_title before setting it in its sentence, so
 * every window text keeps the same length rule.
 */
#include "actions/log_wording.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/text.h"
#include "base/times.h"

namespace {

// The title cut to 59 characters and "…" when it has more than 60 (Unicode scalar values).
std::string cut_title(std::string_view title) {
    // Cutting to 60 first shows whether anything was lost: an unchanged size means the title fits
    // and is shown whole. Otherwise it is cut to 59, so the added ellipsis makes 60. A
    // 61-character title, for example, becomes 59 characters and "…".
    std::string shown = truncate_chars(title, 60);
    if (shown.size() == title.size()) return shown;
    return truncate_chars(title, 59) + "\u2026";
}

}  // namespace

uint64_t log_action_now(ActionLog& log, uint64_t now, std::string name, std::string text, std::string note,
                        uint64_t rule) {
    LogEntry entry;
    // Seconds above the largest int64_t are clamped to it, so the cast cannot wrap round to a
    // negative time.
    entry.when = unix_seconds_to_file_time(static_cast<int64_t>(std::min<uint64_t>(now, std::numeric_limits<int64_t>::max())));
    entry.name = std::move(name);
    entry.text = std::move(text);
    entry.note = std::move(note);
    entry.rule = rule;
    return log_append(log, std::move(entry));
}

std::string relative_time_phrase(std::string_view when_text) {
    constexpr std::string_view today = "Today ";
    constexpr std::string_view yesterday = "Yesterday ";
    if (when_text.starts_with(today)) return std::string(when_text.substr(today.size()));
    if (when_text.starts_with(yesterday)) return "yesterday " + std::string(when_text.substr(yesterday.size()));
    return "on " + std::string(when_text);
}

std::string window_action_text(WindowActionKind kind, std::string_view title) {
    const std::string shown = cut_title(title);
    switch (kind) {
        case WindowActionKind::BringToFront: return fmt::format("Brought \u201c{}\u201d to the front.", shown);
        case WindowActionKind::MoveOnScreen: return fmt::format("Moved \u201c{}\u201d back on screen.", shown);
        case WindowActionKind::PinOnTop: return fmt::format("Pinned \u201c{}\u201d on top.", shown);
        case WindowActionKind::Unpin: return fmt::format("Unpinned \u201c{}\u201d.", shown);
        case WindowActionKind::AskToClose: return fmt::format("Asked \u201c{}\u201d to close.", shown);
    }
    // Reached only for a value that is none of the five kinds, such as a code outside the enum;
    // the cut title alone is then the text.
    return shown;
}
