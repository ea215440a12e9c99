#pragma once
// Entries and phrases beside the action log: notices stamped with the time now, the short
// phrase for when something happened, and the wording of an action on a window.

#include <cstdint>
#include <string>
#include <string_view>

#include "actions/log.h"

// Appends a notice that is not a process action (no action, processes or undo), stamped with
// `now` (Unix seconds, the caller's reading of the clock); returns its id as log_append does.
uint64_t log_action_now(ActionLog& log, uint64_t now, std::string name, std::string text, std::string note,
                        uint64_t rule);

// The phrase that sentences embed, from the wording when_text gives the moment:
// "Today at 09:05" gives "at 09:05", "Yesterday at 09:05" gives "yesterday at 09:05", and any
// other wording ("5 March at 14:07", "5 March 2023") gets "on " in front.
std::string relative_time_phrase(std::string_view when_text);

// The window actions that are logged; the values are their codes.
enum class WindowActionKind : uint32_t {
    BringToFront = 0,
    MoveOnScreen = 1,
    PinOnTop = 2,
    Unpin = 3,
    AskToClose = 4,
};

// The log text of an action on a window, with the title cut to 60 characters ("…" last).
std::string window_action_text(WindowActionKind kind, std::string_view title);
