#pragma once
// Undoing a logged action: the entry that undoes it, from the log, from the window's resume and
// restore commands, and from a notice's "Start again".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/action_records.h"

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
