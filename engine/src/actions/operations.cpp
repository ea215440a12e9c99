/*
 * Carries out process actions by identity, and decides which processes an action reaches and which
 * one may be started again. apply_process_op opens each target by pid and start time with only the
 * rights its kind needs, and sorts it into done, failed or unchanged. It builds the undo from what
 * it actually changed, and for an end it reads the restart facts first, while the process still
 * runs. start_again gathers RestartReadings, lets restart_plan choose the road and what is
 * withheld, and then starts the program that way. target_tree_identities, collect_descendants and
 * restart_candidate turn a line or member into identities to act on and a process to restart.
 */
#include "actions/operations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <set>
#include <string_view>

#include "base/unicode.h"
#include "processes/naming.h"
#include "processes/program_windows.h"
#include "sys/accounts.h"
#include "sys/elevation.h"
#include "sys/env.h"

namespace {

// The rights each operation needs besides the right to query the process.
std::optional<uint32_t> access_for(ActionKind kind) {
    // Kinds with no process operation give none, and apply_process_op then returns an empty
    // result.
    switch (kind) {
        case ActionKind::End:
        case ActionKind::EndTree: return process_terminate;
        case ActionKind::Pause:
        case ActionKind::Resume: return process_suspend_resume;
        case ActionKind::LimitCores:
        case ActionKind::LowerPriority: return process_set_information;
        default: return std::nullopt;
    }
}

bool contains(const std::vector<ProcessId>& ids, const ProcessId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

ProcessId identity_of(const ProcessInfo& process) { return {process.pid, process.start_time}; }

std::vector<ProcessId> still_running(const std::vector<ProcessId>& ids) {
    std::vector<ProcessId> running;
    for (const ProcessId& id : ids) {
        // Pid 0 is never opened or kept.
        if (id.pid == 0) continue;
        const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
        // A failure other than Gone, such as denied access, keeps the identity, since it does not
        // show that the process has ended.
        if (opened || opened.failure.kind != FailureKind::Gone) running.push_back(id);
    }
    return running;
}

std::optional<ControlFailure> cores_limit_refusal(const std::optional<AffinityMasks>& masks) {
    // Unreadable masks are a plain failure. Both masks reading 0 is reported apart as SpansGroups,
    // and a zero process mask alone is a plain failure.
    if (!masks) return ControlFailure{FailureKind::Failed, 0};
    if (masks->process == 0 && masks->system == 0) return ControlFailure{FailureKind::SpansGroups, 0};
    if (masks->process == 0) return ControlFailure{FailureKind::Failed, 0};
    return std::nullopt;
}

std::optional<uint32_t> read_allowed_core_count(const ProcessId& id) {
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
    if (!opened) return std::nullopt;
    const std::optional<AffinityMasks> masks = read_affinity(opened.handle);
    if (cores_limit_refusal(masks)) return std::nullopt;
    // Only processors that both masks allow are counted: a process mask of 0b1111 and a system
    // mask of 0b0111 give 3.
    const auto count = static_cast<uint32_t>(std::popcount(masks->process & masks->system));
    return count == 0 ? std::nullopt : std::optional(count);
}

uint64_t limited_affinity_mask(uint64_t process_mask, uint64_t system_mask, uint32_t count) {
    const uint64_t allowed = process_mask & system_mask;
    uint64_t mask = 0;
    uint32_t taken = 0;
    // Walks down from bit 63, so the highest-numbered allowed processors are taken first. For
    // example, allowed 0b1011 with a count of 2 gives 0b1010.
    for (int bit = 63; bit >= 0 && taken < count; --bit) {
        const uint64_t one = uint64_t{1} << bit;
        if (allowed & one) {
            mask |= one;
            ++taken;
        }
    }
    // With a count of 0, or with nothing allowed, the mask stays 0, which apply_process_op reports
    // as a failure.
    return mask;
}

uint32_t lowered_priority_class(uint32_t priority_class) {
    // Lowering goes one step down. Below normal goes to idle and idle stays idle; any other value,
    // including one above normal, goes to below normal.
    return priority_class == idle_priority_class || priority_class == below_normal_priority_class
               ? idle_priority_class
               : below_normal_priority_class;
}

uint32_t priority_at_most_normal(uint32_t priority_class) {
    // Idle and below normal are kept as they are; every other value comes back as normal.
    return priority_class == idle_priority_class || priority_class == below_normal_priority_class
               ? priority_class
               : normal_priority_class;
}

ProcessOpResult apply_process_op(ActionKind kind, uint32_t value, const std::vector<ProcessId>& targets,
                                 std::optional<ProcessId> restart_target, uint32_t own_pid) {
    ProcessOpResult result;
    const auto access = access_for(kind);
    // Kinds with no operation return an empty result with no undo.
    if (!access) return result;

    std::vector<ProcessId> list;
    for (const ProcessId& id : targets)
        if (id.pid != 0 && id.pid != own_pid) list.push_back(id);

    const bool ending = kind == ActionKind::End || kind == ActionKind::EndTree;
    std::optional<RestartFacts> restart;
    // The restart target's facts are read before anything is ended, while its path and command
    // line can still be read. This happens only when the target is itself among the processes
    // acted on.
    if (ending && restart_target && contains(list, *restart_target))
        restart = process_token_facts(restart_target->pid, restart_target->start_time);

    UndoCores cores;
    UndoPriority priorities;
    for (const ProcessId& id : list) {
        // The open checks the start time too, so a pid reused by a newer process fails here
        // instead of being acted on.
        const CheckedProcess opened = open_process_checked(id.pid, id.start_time, *access);
        if (!opened) {
            result.failed.push_back({id, opened.failure.kind, opened.failure.code});
            continue;
        }
        std::optional<ControlFailure> failure;
        bool unchanged = false;
        switch (kind) {
            case ActionKind::End:
            case ActionKind::EndTree: failure = terminate_process(opened.handle, 1); break;
            case ActionKind::Pause: failure = suspend_process(opened.handle); break;
            case ActionKind::Resume: failure = resume_process(opened.handle); break;
            case ActionKind::LimitCores: {
                const auto masks = read_affinity(opened.handle);
                failure = cores_limit_refusal(masks);
                if (failure) break;
                const uint64_t mask = limited_affinity_mask(masks->process, masks->system, value);
                if (mask == 0) {
                    failure = ControlFailure{FailureKind::Failed, 87};  // no core to allow
                    break;
                }
                // Already on no more cores than asked: setting the mask would change nothing.
                unchanged = mask == (masks->process & masks->system);
                if (unchanged) break;
                failure = set_affinity(opened.handle, mask);
                // Only a process whose mask was actually changed keeps its old process mask for
                // the undo.
                if (!failure) cores.before.emplace_back(id, masks->process);
                break;
            }
            case ActionKind::LowerPriority: {
                const uint32_t before = read_priority_class(opened.handle);
                // A priority class of 0 is taken as unreadable, and the process is reported as
                // failed without being changed.
                if (before == 0) {
                    failure = ControlFailure{FailureKind::Failed, 0};
                    break;
                }
                failure = set_priority_class(opened.handle, lowered_priority_class(before));
                // The class from before the change is kept so that the undo can set it back.
                if (!failure) priorities.before.emplace_back(id, before);
                break;
            }
            default: break;
        }
        // A failure outranks unchanged. Each process that was not dropped above lands in exactly
        // one list, in target order.
        if (failure) result.failed.push_back({id, failure->kind, failure->code});
        else if (unchanged) result.unchanged.push_back(id);
        else result.done.push_back(id);
    }

    switch (kind) {
        case ActionKind::End:
        case ActionKind::EndTree:
            // A Start undo is made only when the restart target itself ended here. If its end
            // failed, or its facts could not be read, there is nothing to start again.
            if (restart && contains(result.done, *restart_target))
                result.undo =
                    UndoStart{restart->path,     restart->command_line, restart->folder,
                              restart->elevated, restart->file,         restart->run_as};
            break;
        case ActionKind::Pause:
            // A pause that reached any process is undone by a resume. Resume and the other kinds
            // fall to default and leave the undo empty.
            if (!result.done.empty()) result.undo = UndoResume{};
            break;
        case ActionKind::LimitCores:
            // Each undo holds only the processes that were actually changed; when none was
            // changed, there is no undo.
            if (!cores.before.empty()) result.undo = std::move(cores);
            break;
        case ActionKind::LowerPriority:
            if (!priorities.before.empty()) result.undo = std::move(priorities);
            break;
        default: break;
    }
    return result;
}

std::optional<RestartFacts> process_token_facts(uint32_t pid, uint64_t start_time) {
    const CheckedProcess opened = open_process_checked(pid, start_time, process_query_limited_information);
    if (!opened) return std::nullopt;
    // Another account's program is not started again under this desktop's user.
    if (const std::optional<RestartAccounts> accounts = read_restart_accounts(opened.handle);
        accounts && !restart_account_allowed(*accounts))
        return std::nullopt;
    auto path = process_image_path(opened.handle);
    if (!path) return std::nullopt;
    auto command_line = process_command_line(opened.handle);
    if (!command_line) return std::nullopt;

    // Folder and file start empty. They are filled only when the second open with memory-read
    // rights below succeeds, so a process that refuses that open still gives its path, command
    // line and elevation.
    RestartFacts facts{std::move(*path), std::move(*command_line), std::nullopt, process_is_elevated(opened.handle),
                       std::nullopt};
    // The file at the path is identified now, so that ended_program_file can compare it with the
    // image the process actually runs.
    const std::optional<FileIdentity> at_path = read_file_identity(facts.path);
    facts.run_as = process_run_as(opened.handle);
    const CheckedProcess reader = open_process_checked(pid, start_time, process_query_information | process_vm_read);
    if (reader) {
        facts.folder = read_process_parameters(reader.handle);
        // A running program's file can be renamed and another put at its path.
        facts.file = ended_program_file(running_image_identity(reader.handle), at_path);
    }
    return facts;
}

bool restart_account_allowed(const RestartAccounts& accounts) {
    // An absent process account is refused. Otherwise the account must match either the shell's
    // account or this program's own.
    if (!accounts.process) return false;
    return accounts.process == accounts.shell || accounts.process == accounts.ours;
}

RestartPlan restart_plan(const RestartReadings& readings) {
    // Not elevated, this program has no rights to pass on beyond the user's, so the shell starts
    // the program when one runs, else this program does, with nothing withheld.
    if (!readings.elevated)
        return {readings.shell ? RestartRoad::ShellRights : RestartRoad::OwnRightsOwnChild, AdminWithheld::None};
    // This is used wherever administrator rights are not given. Where the system starts programs
    // with fewer rights by itself, it means the shell. Otherwise it means the noted user, who must
    // be known and not uid 0, and whose account must give the groups the program ran with.
    const auto shell_rights = [&](AdminWithheld why) {
        if (!readings.fewer_rights) {
            const bool user_known = readings.ran_as_user && *readings.ran_as_user != 0;
            if (!user_known) return RestartPlan{RestartRoad::UserUnknown, why};
            return RestartPlan{readings.groups_given ? RestartRoad::AsNotedUser : RestartRoad::GroupsNotGiven, why};
        }
        return RestartPlan{readings.shell ? RestartRoad::ShellRights : RestartRoad::NoShell, why};
    };
    // A program that did not run elevated has nothing withheld. One ended by another run gets
    // NotThisRun as the reason.
    if (!readings.admin) return shell_rights(AdminWithheld::None);
    if (!readings.this_run) return shell_rights(AdminWithheld::NotThisRun);
    // Without a split token every program of the user has these rights already; but where the
    // system gives none fewer by itself (Linux as root), what starts is root's, and so is checked.
    if (readings.rights_apart || !readings.fewer_rights) {
        // The checks run in order, so the first one that fails is the reported reason. The file
        // must have been noted at the end and be held now, it must be the same file, and the
        // user's rights must not be able to change it.
        if (!readings.ended || !readings.held) return shell_rights(AdminWithheld::FileUnknown);
        if (readings.held->identity != *readings.ended) return shell_rights(AdminWithheld::FileReplaced);
        if (readings.held->user_may_change) return shell_rights(AdminWithheld::UserMayChange);
    }
    // A set-user-id program another user started has root's rights by its file but that user's
    // command line: it starts as that user, whose start gives it those rights again.
    if (!readings.fewer_rights && readings.ran_as_user && *readings.ran_as_user != 0)
        return shell_rights(AdminWithheld::None);
    // Administrator rights start in the program's own folder, checked with its file, not in a
    // recorded one the user may write.
    return {readings.shell ? RestartRoad::OwnRightsUnderShell : RestartRoad::OwnRightsOwnChild, AdminWithheld::None,
            true};
}

StartAgainOutcome start_again(const UndoStart& start, const std::optional<std::string>& folder, bool this_run) {
    constexpr uint32_t not_permitted = 1;  // EPERM
    RestartReadings readings;
    readings.elevated = is_elevated();
    readings.rights_apart = admin_kind() == AdminKind::Split;
    readings.admin = start.admin;
    readings.this_run = this_run;
    readings.ended = start.file;
    std::optional<HeldProgramFile> held;
    readings.fewer_rights = starts_with_fewer_rights;
    // The file is held only in the case where restart_plan examines it: this program elevated, the
    // program ended by this run having run elevated, and a system where those checks apply.
    if (readings.elevated && (readings.rights_apart || !readings.fewer_rights) && start.admin && this_run)
        held = HeldProgramFile::hold(start.path);
    if (held) readings.held = held->reading();
    readings.shell = desktop_shell_runs();
    // The noted user and its groups are read only where this program is elevated and the system
    // gives no fewer rights by itself; elsewhere they stay unset.
    if (start.run_as && readings.elevated && !readings.fewer_rights) {
        readings.ran_as_user = start.run_as->uid;
        const std::optional<std::vector<uint32_t>> account = account_groups(start.run_as->uid);
        // Groups count as given only when the account's groups could be read and groups_given
        // accepts them.
        readings.groups_given = account && groups_given(*start.run_as, *account);
    }
    const RestartPlan plan = restart_plan(readings);

    // With our rights, the held file itself, whatever a link on its path names now.
    const std::string& own_file = held ? held->reading().final_path : start.path;
    // The recorded folder is used unless the plan sends the program to its own file's folder.
    std::optional<std::string> own_folder = folder;
    if (plan.own_folder) {
        own_folder = parent_folder(own_file);
        // A parent folder ending in ':' is a drive's root; the backslash added makes it "C:\", for
        // example, rather than the bare drive.
        if (own_folder->ends_with(':')) *own_folder += '\\';  // a drive's root
    }
    const auto outcome = [&](Result<uint32_t> started) {
        return StartAgainOutcome{std::move(started), plan.withheld, plan.road};
    };
    switch (plan.road) {
        // With the shell's rights, the recorded path starts in the recorded folder, not the held
        // file.
        case RestartRoad::ShellRights: return outcome(start_under_shell(start.path, start.cmd, folder, false));
        case RestartRoad::OwnRightsUnderShell: {
            // Where Windows refuses to start it under the shell, it is started as ours rather than not at all.
            Result<uint32_t> started = start_under_shell(own_file, start.cmd, own_folder, true);
            if (!started) started = start_process(own_file, start.cmd, own_folder, false);
            return outcome(std::move(started));
        }
        case RestartRoad::OwnRightsOwnChild: return outcome(start_process(own_file, start.cmd, own_folder, false));
        // ran_as_user is set only from start.run_as, so the AsNotedUser road means run_as is
        // present.
        case RestartRoad::AsNotedUser: return outcome(start_process_as(start.path, start.cmd, folder, *start.run_as));
        case RestartRoad::UserUnknown: return outcome(Error{"The user it ran as is not known.", not_permitted});
        case RestartRoad::GroupsNotGiven:
            return outcome(Error{"Its user's account does not give it the groups it ran with.", not_permitted});
        case RestartRoad::NoShell: break;
    }
    // NoShell leaves the switch to reach this error, which carries no_desktop_shell_code.
    return outcome(Error{"There is no desktop shell to start it under.", no_desktop_shell_code});
}

std::vector<CloseCandidate> windows_to_close(const std::vector<WindowReading>& windows,
                                             const std::vector<uint32_t>& pids) {
    std::vector<CloseCandidate> picked;
    for (const WindowReading& window : windows) {
        // Only windows that program_window_info accepts as a program's window count, and only when
        // the pid it gives is one of the targets.
        const auto info = program_window_info(window);
        if (info && std::find(pids.begin(), pids.end(), info->pid) != pids.end())
            picked.push_back({window.hwnd, window.hung});
    }
    return picked;
}

CloseRequestResult ask_windows_to_close(const std::vector<ProcessId>& targets, uint32_t own_pid) {
    // Only the processes that are still the ones identified: a pid reused since the snapshot
    // must not have its windows closed.
    std::vector<uint32_t> pids;
    for (const ProcessId& id : targets) {
        if (id.pid == own_pid) continue;
        const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
        // As in still_running, a process that cannot be opened for any reason other than being
        // gone is kept.
        if (opened || opened.failure.kind != FailureKind::Gone) pids.push_back(id.pid);
    }
    CloseRequestResult result;
    // With no process left, no windows are read at all.
    if (pids.empty()) return result;
    for (const CloseCandidate& window : windows_to_close(read_top_level_windows(WindowScope::Visible), pids)) {
        ++result.windows;
        result.any_hung = result.any_hung || window.hung;
        // Every matching window is counted, while posted counts only those whose close message was
        // accepted.
        if (post_close_message(window.hwnd)) ++result.posted;
    }
    return result;
}

// ---- Targets ----

std::vector<const ProcessInfo*> target_processes(const AppGroup& line, const ProcessInfo* member) {
    // A given member is the only target; a null member means every member of the line.
    if (member) return {member};
    std::vector<const ProcessInfo*> processes;
    for (const ProcessInfo& process : line.members) processes.push_back(&process);
    return processes;
}

std::vector<ProcessId> target_tree_identities(const AppGroup& line, const ProcessInfo* member, ActionKind kind,
                                              const std::vector<AppGroup>& lines) {
    std::vector<ProcessId> ids;
    for (const ProcessInfo* process : target_processes(line, member)) ids.push_back(identity_of(*process));
    // End on a single member stays with that member alone; only End on a whole line adds what its
    // members started.
    if (kind == ActionKind::End && !member) return collect_descendants(lines, ids);
    if (kind == ActionKind::EndTree) {
        if (ids.empty()) return ids;
        // EndTree walks from the first target only; on a whole line, that is the line's first
        // member.
        return collect_descendants(lines, {ids.front()});
    }
    return ids;
}

std::vector<ProcessId> collect_descendants(const std::vector<AppGroup>& lines, const std::vector<ProcessId>& roots) {
    std::map<ProcessId, const std::string*> line_of;
    std::map<uint32_t, std::vector<ProcessId>> children;
    for (const AppGroup& line : lines) {
        for (const ProcessInfo& member : line.members) {
            line_of.emplace(identity_of(member), &line.key);
            // Every process is indexed by its identity to its line's key, and children are grouped
            // under their parent's pid. A process that names itself as its parent is left out, so
            // it is never its own child.
            if (member.pid != member.parent_pid) children[member.parent_pid].push_back(identity_of(member));
        }
    }
    auto key_of = [&](const ProcessId& id) -> const std::string* {
        const auto it = line_of.find(id);
        return it == line_of.end() ? nullptr : it->second;
    };

    struct Entry {
        ProcessId id;
        const std::string* key;
    };
    std::vector<Entry> walk;
    std::set<ProcessId> taken;
    // Duplicate roots are walked only once.
    for (const ProcessId& root : roots)
        if (taken.insert(root).second) walk.push_back({root, key_of(root)});

    // walk grows while it is being read, so index i works as a breadth-first queue, and taken
    // keeps each process in it once.
    for (size_t i = 0; i < walk.size(); ++i) {
        const auto found = children.find(walk[i].id.pid);
        if (found == children.end()) continue;
        for (const ProcessId& child : found->second) {
            const Entry& entry = walk[i];
            // A process younger than the child cannot have started it: the pid was reused.
            if (child.start_time < entry.id.start_time) continue;
            const std::string* key = key_of(child);
            // Two processes are in the same line when their keys match or when neither is in any
            // line. A descent never crosses into another line.
            const bool same_line = entry.key && key ? *entry.key == *key : entry.key == key;
            if (same_line && taken.insert(child).second) walk.push_back({child, key});
        }
    }
    std::vector<ProcessId> ids;
    ids.reserve(walk.size());
    for (const Entry& entry : walk) ids.push_back(entry.id);
    return ids;
}

std::optional<ProcessId> restart_candidate(const AppGroup& line, const ProcessInfo* member,
                                           const std::vector<AppGroup>& lines) {
    // The lines keyed "::services" and "::windows" never give a restart candidate.
    if (line.key == "::services" || line.key == "::windows") return std::nullopt;

    const ProcessInfo* process = member;
    // A member other than the lead is refused when its parent, started no earlier than it, is in
    // the same line, because then it is not the top of the line.
    if (member && member->pid != line.lead_pid) {
        // Only the top of a line is started again.
        for (const ProcessInfo& other : line.members) {
            if (&other != member && other.pid == member->parent_pid && other.start_time <= member->start_time)
                return std::nullopt;
        }
    } else if (!member) {
        // A whole line is restarted through its lead; a line whose lead pid is among none of its
        // members gives none.
        const auto lead = std::find_if(line.members.begin(), line.members.end(),
                                       [&](const ProcessInfo& p) { return p.pid == line.lead_pid; });
        if (lead == line.members.end()) return std::nullopt;
        process = &*lead;
    }

    const ProcessFacts* facts = process->facts.get();
    // Without an image path and a command line there is nothing to start.
    if (!facts || !facts->image_path || !facts->command_line) return std::nullopt;

    // Windows starts these programs' children and restarts them itself.
    static constexpr std::array<std::string_view, 6> windows_starters = {
        "smss.exe", "csrss.exe", "svchost.exe", "wininit.exe", "services.exe", "winlogon.exe"};
    for (const AppGroup& other_line : lines) {
        const auto parent = std::find_if(other_line.members.begin(), other_line.members.end(),
                                         [&](const ProcessInfo& p) { return p.pid == process->parent_pid; });
        if (parent == other_line.members.end()) continue;
        // The first line holding the parent's pid decides. A parent that started no later than the
        // process and is one of these starters blocks the restart. Either way, the break ends the
        // search at that line.
        if (parent->start_time <= process->start_time && parent->facts &&
            std::any_of(windows_starters.begin(), windows_starters.end(),
                        [&](std::string_view name) { return ascii_iequals(parent->facts->name, name); }))
            return std::nullopt;
        break;
    }

    // A path containing "\windowsapps\", matched without regard to case, marks a packaged app,
    // which is not started again.
    if (ascii_ifind(*facts->image_path, "\\windowsapps\\") != std::string_view::npos) return std::nullopt;
    // Processes that host services, and critical processes, are never started again.
    if (!process->services.empty() || facts->critical) return std::nullopt;
    // Any browser sub-process role refuses the restart, since only the browser's top process is
    // worth starting.
    if (browser_process_role(facts->name, *facts->command_line) != SubProcessRole::None) return std::nullopt;
    return identity_of(*process);
}
