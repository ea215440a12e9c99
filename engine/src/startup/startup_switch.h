#pragma once
// Turning a startup entry off or on by changing the one thing Windows consults for it (its
// StartupApproved value, the task's enabled flag or the service's start type), never deleting
// it; the wording and the action-log entry of a change; and putting a change back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "cards/cards.h"
#include "startup/startup_items.h"
#include "startup/startup_system.h"

// What a switch gives: the state before the change, or the Windows error code.
struct StartupSwitchResult {
    std::optional<StartupState> before;
    uint32_t error = 0;
    bool ok() const { return before.has_value(); }
};

// Turns the target on or off; stamp (a file time) goes into the off value of a StartupApproved
// entry.
StartupSwitchResult switch_startup_item(const StartupTarget& target, bool on, uint64_t stamp,
                                        const StartupSystem& system = {});

// Writes a state back; 0 on success, 87 when the state does not fit the target, else the
// Windows error code. Deleting a StartupApproved value that is already gone succeeds.
uint32_t write_startup_state(const StartupTarget& target, const StartupState& state, const StartupSystem& system = {});

// The end verdict of the card for the entry's program file; Unknown without a file or a card.
EndVerdict startup_item_verdict(const StartupItem& item, const CardLibrary& cards);

// What a switch of the item changes: its StartupApproved value, task or service; none for
// RunOnce entries, which cannot be switched.
std::optional<StartupTarget> startup_item_target(const StartupItem& item, const StartupKeys& keys);

// The log text of a change: service, now automatic or not; any other kind, now on or off; or
// the failure. name is the display name.
std::string startup_change_text(StartupKind kind, bool on_now, bool failed, const std::string& name);
// The note of a change that turned an entry off; empty for turning on.
std::string startup_off_note(StartupKind kind, bool turned_off);
// The note of a refused change by its Windows error code.
std::string startup_failure_note(uint32_t error, bool admin);

// The action-log entry of a finished switch (id and time left to the caller): undo data only
// on success, the error code only on failure.
LogEntry startup_change_entry(const StartupItem& item, const StartupTarget& target, bool on,
                              const StartupSwitchResult& result, bool admin);

// Whether this run refuses to put back the entry's startup change: with administrator rights it
// puts back only its own changes to a task, a service or an HKLM value.
bool startup_undo_refused(const ActionLog& log, uint64_t entry_id, const UndoChange& undo, bool admin);

// Puts back the change of log entry `entry_id` from its undo data, appending the entry that
// says how it went. False, with nothing written and no entry, when the undo data does not read
// or the target lies outside the test key; false with a refusal entry when the program runs as
// administrator and the change (of a task, service or HKLM value) was made by an earlier run;
// false with a failure entry when Windows refuses.
bool undo_startup_change(ActionLog& log, uint64_t entry_id, const UndoChange& undo, const StartupKeys& keys,
                         bool admin, uint64_t now, const StartupSystem& system = {});

// The service names of the log's startup changes, sorted, without duplicates.
std::vector<std::string> startup_changed_services(const std::vector<LogEntry>& entries);
