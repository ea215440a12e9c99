/*
 * Switches startup entries by reading the current state of the one setting Windows consults,
 * writing the wanted state through write_startup_state, and returning the old state so it can be
 * put back. All system access goes through a StartupSystem, so a test can swap in fakes. A
 * finished switch becomes an action-log entry through startup_change_entry, whose undo data holds
 * the target id and the old state as text. undo_startup_change later parses both back and writes
 * the old state with the same writer, and startup_changed_services scans the log for services
 * touched this way.
 */
#include "startup/startup_switch.h"

#include <algorithm>

#include <fmt/format.h>

#include "startup/startup_list.h"

namespace {

// Windows error codes that the writer and the notes compare against; 87 is also returned when a
// state does not fit its target.
constexpr uint32_t error_file_not_found = 2;
constexpr uint32_t error_access_denied = 5;
constexpr uint32_t error_invalid_parameter = 87;

// Gives the text after the last backslash or slash, the whole text when there is none, and empty
// without a file; "C:\Apps\tool.exe" gives "tool.exe".
std::string last_path_part(const std::optional<std::string>& file) {
    if (!file) return {};
    const size_t slash = file->find_last_of("\\/");
    return slash == std::string::npos ? *file : file->substr(slash + 1);
}

// An entry counts only when its undo data is an UndoChange tagged "startup".
bool is_startup_change(const LogEntry& entry) {
    const auto* change = std::get_if<UndoChange>(&entry.undo);
    return change && change->what == "startup";
}

}  // namespace

// Reads the before state first and, when that read fails, returns its error code before anything
// is written. Services keep their delayed flag and take start type 2 for on or 3 for off; tasks
// take the enabled flag; StartupApproved values take the on bytes or the off bytes carrying the
// stamp.
StartupSwitchResult switch_startup_item(const StartupTarget& target, bool on, uint64_t stamp,
                                        const StartupSystem& system) {
    StartupState before;
    StartupState wanted;
    if (const auto* service = std::get_if<ServiceTarget>(&target)) {
        const Result<ServiceConfigReading> config = system.service_config(service->name);
        if (!config) return {std::nullopt, config.error().code};
        const uint8_t delayed = config->delayed ? 1 : 0;
        before = ServiceStart{config->start_type, delayed};
        wanted = ServiceStart{on ? 2u : 3u, delayed};
    } else if (const auto* task = std::get_if<TaskTarget>(&target)) {
        const Result<bool> enabled = system.task_enabled(task->path);
        if (!enabled) return {std::nullopt, enabled.error().code};
        before = TaskFlag{*enabled};
        wanted = TaskFlag{on};
    } else {
        const auto& approved = std::get<ApprovedTarget>(target);
        if (auto bytes = system.approved_value(approved.root, approved.key, approved.value)) {
            before = ApprovedBytes{std::move(*bytes)};
        } else {
            // A value that does not exist is recorded as StateMissing, so putting the change back
            // deletes the value instead of writing bytes.
            before = StateMissing{};
        }
        wanted = ApprovedBytes{on ? approval_on_value() : approval_off_value(stamp)};
    }
    // On a write failure the result carries no before state, so ok() is false and no undo data can
    // be logged.
    if (const uint32_t error = write_startup_state(target, wanted, system)) return {std::nullopt, error};
    return {before, 0};
}

uint32_t write_startup_state(const StartupTarget& target, const StartupState& state, const StartupSystem& system) {
    if (const auto* task = std::get_if<TaskTarget>(&target)) {
        const auto* flag = std::get_if<TaskFlag>(&state);
        // A state of the wrong kind for the target is refused without touching the system.
        if (!flag) return error_invalid_parameter;
        return system.set_task_enabled(task->path, flag->enabled);
    }
    if (const auto* service = std::get_if<ServiceTarget>(&target)) {
        const auto* start = std::get_if<ServiceStart>(&state);
        if (!start) return error_invalid_parameter;
        // Read first: only what differs is written (Windows may refuse a write that changes
        // nothing), and a half-done change can be put back.
        const Result<ServiceConfigReading> current = system.service_config(service->name);
        // A failed read counts as differing, so the start type is written anyway.
        const bool type_differs = !current || current->start_type != start->start_type;
        if (type_differs)
            if (const uint32_t error = system.set_service_start_type(service->name, start->start_type)) return error;
        // The delayed flag is written only when the wanted start type is 2 and the current flag is
        // unknown or differs; wanting type 3 returns here after the type write alone.
        if (start->start_type != 2 || (current && current->delayed == (start->delayed != 0))) return 0;
        const uint32_t error = system.set_service_delayed(service->name, start->delayed != 0);
        // If the delayed write fails after this call changed the type, the old type is written
        // back; the delayed write's error is returned either way, and the revert's own result is
        // ignored.
        if (error && current && type_differs) system.set_service_start_type(service->name, current->start_type);
        return error;
    }
    const auto& approved = std::get<ApprovedTarget>(target);
    // StateMissing means the value should not exist, so it is deleted, and an already absent value
    // counts as success.
    if (std::holds_alternative<StateMissing>(state)) {
        const uint32_t error = system.delete_approved(approved.root, approved.key, approved.value);
        return error == error_file_not_found ? 0 : error;
    }
    const auto* bytes = std::get_if<ApprovedBytes>(&state);
    if (!bytes) return error_invalid_parameter;
    return system.write_approved(approved.root, approved.key, approved.value, bytes->bytes);
}

EndVerdict startup_item_verdict(const StartupItem& item, const CardLibrary& cards) {
    if (!item.file) return EndVerdict::Unknown;
    // The card is looked up by the file name alone, without its folder.
    const Card* card = find_card(cards, last_path_part(item.file));
    return card ? card->end : EndVerdict::Unknown;
}

std::optional<StartupTarget> startup_item_target(const StartupItem& item, const StartupKeys& keys) {
    // Run keys and startup folders share StartupApproved values named after the entry; kinds
    // without a case, such as RunOnce, get no target.
    switch (item.kind) {
        case StartupKind::RunUser:
        case StartupKind::RunMachine:
        case StartupKind::RunMachine32:
        case StartupKind::FolderUser:
        case StartupKind::FolderCommon: {
            const auto location = startup_approved_path(item.kind, keys);
            // No StartupApproved location for the kind means the entry cannot be switched.
            if (!location) return std::nullopt;
            return ApprovedTarget{location->first, location->second, item.name};
        }
        case StartupKind::Task:
            // The id prefix is cut off when present: "task|" is 5 characters, so "task|\Updater"
            // gives the task path "\Updater"; an id without it is used as is. Services do the same
            // with the 8-character "service|".
            return TaskTarget{item.id.starts_with("task|") ? item.id.substr(5) : item.id};
        case StartupKind::Service:
            return ServiceTarget{item.id.starts_with("service|") ? item.id.substr(8) : item.id};
        default: return std::nullopt;
    }
}

std::string startup_change_text(StartupKind kind, bool on_now, bool failed, const std::string& name) {
    // A failure outranks both the kind and the direction.
    if (failed) return fmt::format("Could not change {} at startup.", name);
    if (kind == StartupKind::Service) {
        return on_now ? fmt::format("Set {} to start with Windows again.", name)
                      : fmt::format("Set {} to start only when needed.", name);
    }
    return on_now ? fmt::format("Turned {} back on at startup.", name) : fmt::format("Turned off {} at startup.", name);
}

std::string startup_off_note(StartupKind kind, bool turned_off) {
    if (!turned_off) return {};
    if (kind == StartupKind::Task) {
        return "The task is switched off, not deleted. You can still start the program yourself.";
    }
    if (kind == StartupKind::Service) return "It will start only when something asks for it. Nothing is removed.";
    return "It will not start by itself. You can still start it yourself, and nothing is removed.";
}

std::string startup_failure_note(uint32_t error, bool admin) {
    // Codes 2 and 3 both say the entry is gone; access denied is worded by whether the program
    // runs as administrator; every other code gets the general refusal.
    if (error == 2 || error == 3) return "It is no longer there. The list is read again.";
    if (error == error_access_denied) {
        return admin ? "Windows refused. It protects this one, even from administrators."
                     : "Windows refused. Without administrator rights, Varnoke cannot change this one.";
    }
    return "Windows refused the change.";
}

LogEntry startup_change_entry(const StartupItem& item, const StartupTarget& target, bool on,
                              const StartupSwitchResult& result, bool admin) {
    LogEntry entry;
    entry.name = startup_display_name(item.name);
    entry.image = last_path_part(item.file);
    entry.text = startup_change_text(item.kind, on, !result.ok(), entry.name);
    // Undo data is attached only on success, since it needs the before state; its kind is the
    // opposite of the direction just taken, and the before state is stored as text for
    // read_state_text to read back.
    if (result.ok()) {
        entry.note = startup_off_note(item.kind, !on);
        entry.undo = UndoChange{on ? ChangeKind::Off : ChangeKind::On, "startup", startup_item_id(target),
                                registry_value_text(*result.before)};
    } else {
        entry.note = startup_failure_note(result.error, admin);
        entry.error = result.error;
    }
    return entry;
}

bool startup_undo_refused(const ActionLog& log, uint64_t entry_id, const UndoChange& undo, bool admin) {
    // Not refused without administrator rights, for non-startup undo data, or for an entry this
    // run made, whose id is in own_ids.
    if (!admin || undo.what != "startup" || log.own_ids.contains(entry_id)) return false;
    const std::optional<StartupTarget> target = parse_startup_id(undo.target);
    if (!target) return false;
    const auto* approved = std::get_if<ApprovedTarget>(&*target);
    // Among parsed targets only a StartupApproved value outside HKLM escapes refusal; tasks and
    // services are refused here. An id that does not parse is not refused here, and
    // undo_startup_change rejects it separately.
    return !approved || approved->root == RegistryRoot::LocalMachine;
}

bool undo_startup_change(ActionLog& log, uint64_t entry_id, const UndoChange& undo, const StartupKeys& keys,
                         bool admin, uint64_t now, const StartupSystem& system) {
    const std::optional<StartupTarget> target = parse_startup_id(undo.target);
    // These three checks come before any log entry is built, so undo data that does not read, or a
    // target outside the test key, leaves the log untouched.
    if (!target) return false;
    const std::optional<StartupState> before = read_state_text(*target, undo.before);
    if (!before) return false;
    if (!is_under_test_key(keys, *target)) return false;

    LogEntry entry;
    entry.when = now;
    // Name and image come from the changed entry while it is still in the log; otherwise they stay
    // empty.
    if (const std::optional<LogEntry> changed = log_find_entry(log.entries, entry_id)) {
        entry.name = changed->name;
        entry.image = changed->image;
    }
    if (startup_undo_refused(log, entry_id, undo, admin)) {
        entry.text = fmt::format("Did not put back {} from the action log.", entry.name);
        entry.note =
            "Varnoke made this change before it last started. With administrator rights it puts back only "
            "changes from this run to what the machine starts; turn it back on from the Startup page.";
        log_append(log, std::move(entry));
        return false;
    }

    const uint32_t error = write_startup_state(*target, *before, system);
    // StartupApproved values are worded as RunUser; every kind but Service gets the same text, so
    // the exact Run or folder kind does not matter.
    const StartupKind kind = std::holds_alternative<ServiceTarget>(*target) ? StartupKind::Service
                             : std::holds_alternative<TaskTarget>(*target) ? StartupKind::Task
                                                                            : StartupKind::RunUser;
    entry.text = startup_change_text(kind, startup_state_on(*before), error != 0, entry.name);
    if (error) {
        entry.note = startup_failure_note(error, admin);
        entry.error = error;
    } else {
        // Only a successful undo links back to the entry it undoes.
        entry.undoes = entry_id;
    }
    log_append(log, std::move(entry));
    return error == 0;
}

// Collects services from each log entry with startup undo data, which only successful switches
// carry, then sorts and removes duplicates so each name appears once.
std::vector<std::string> startup_changed_services(const std::vector<LogEntry>& entries) {
    std::vector<std::string> names;
    for (const LogEntry& entry : entries) {
        if (!is_startup_change(entry)) continue;
        const auto target = parse_startup_id(std::get<UndoChange>(entry.undo).target);
        if (const auto* service = target ? std::get_if<ServiceTarget>(&*target) : nullptr) {
            names.push_back(service->name);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
