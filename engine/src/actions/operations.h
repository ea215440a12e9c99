#pragma once
// The process operations every action goes through: end, end with what it started, pause,
// resume, limit cores, lower the priority, ask the windows to close, start again. Each process
// is opened by its identity, so a pid that Windows has given to a newer process is never
// touched, and this program never acts on itself. Also which processes an action reaches, and
// which process is worth starting again after an end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "base/process_id.h"
#include "base/result.h"
#include "processes/grouping.h"
#include "sys/process_control.h"
#include "sys/program_file.h"
#include "sys/token_rights.h"
#include "sys/winlist.h"

// One process that an operation did not reach.
struct ProcessFailure {
    ProcessId process;
    FailureKind kind = FailureKind::Failed;
    uint32_t code = 0;  // the Windows error code or NTSTATUS; 0 where none applies
    UserReach beyond = UserReach::Reached;  // Withheld: why the user's own rights do not reach it
    bool operator==(const ProcessFailure&) const = default;
};

// One operation over a list: every process handled lands in `done`, in `failed`, or (a limit
// to no fewer cores than it may use already) in `unchanged`, in order.
struct ProcessOpResult {
    UndoData undo;
    std::vector<ProcessId> done;
    std::vector<ProcessFailure> failed;
    std::vector<ProcessId> unchanged;  // left as they were: the action would change nothing
    bool operator==(const ProcessOpResult&) const = default;
};

// What starting a program again needs, read while it still runs.
struct RestartFacts {
    std::string path;
    std::string command_line;
    std::optional<std::string> folder;
    bool elevated = false;
    std::optional<FileIdentity> file = std::nullopt;  // which file its program file is; none when unreadable
    std::optional<RunAs> run_as = std::nullopt;        // Linux: the user it runs as; none when unreadable
    bool operator==(const RestartFacts&) const = default;
};

struct CloseRequestResult {
    uint64_t windows = 0;  // windows found
    uint64_t posted = 0;   // windows that accepted the close message
    bool any_hung = false;
    bool operator==(const CloseRequestResult&) const = default;
};

// The identities that still run, in order: those that open, and those that cannot be checked
// for any reason but being gone. Pid 0 is dropped.
std::vector<ProcessId> still_running(const std::vector<ProcessId>& ids);

// Applies End, EndTree, Pause, Resume, LimitCores (value: the cores to allow) or LowerPriority
// to each target in order, skipping pid 0 and own_pid; other kinds give an empty result. A limit
// that would leave a process the cores it may use already does not touch it. For an end, the
// restart target's facts are read first and become the Start undo when it was ended.
// A process counts as ended once Windows accepts the end; nothing here waits for it to be gone.
ProcessOpResult apply_process_op(ActionKind kind, uint32_t value, const std::vector<ProcessId>& targets,
                                 std::optional<ProcessId> restart_target, uint32_t own_pid);

// The program file (and which file it is), command line, folder and elevation of a running
// process; none for one that ran under an account it may not start again as
// (restart_account_allowed).
std::optional<RestartFacts> process_token_facts(uint32_t pid, uint64_t start_time);

// Whether a program that ran under these accounts may be started again: only where it ran as the
// desktop user (the shell's account) or as this program's own account, never another account's
// file and command line under the desktop user's shell; not when its account cannot be read.
bool restart_account_allowed(const RestartAccounts& accounts);

// ---- Start again ----

// Why a program that ran elevated starts again without administrator rights: another run of
// this program ended it; its file was not noted or cannot be checked; its file is not the one
// ended; the user's own rights may change its file or folder.
enum class AdminWithheld : uint8_t { None, NotThisRun, FileUnknown, FileReplaced, UserMayChange };

// How it starts: as the desktop shell's child with the shell's rights or with this program's
// own, as this program's child with its own rights, or not at all (it must get the shell's
// rights and no shell runs). Where the system gives no fewer rights than ours by itself (Linux
// as root): as the user, group and groups it ran as (AsNotedUser); not at all when that user was
// not noted or is root and root's rights were withheld (UserUnknown), or when its user's account
// entries do not give it that group or those groups (GroupsNotGiven).
enum class RestartRoad : uint8_t {
    ShellRights,
    OwnRightsUnderShell,
    OwnRightsOwnChild,
    NoShell,
    AsNotedUser,
    UserUnknown,
    GroupsNotGiven
};

// What decides it.
struct RestartReadings {
    bool elevated = false;      // this program runs with administrator rights
    bool rights_apart = false;  // with a split token, whose user's own rights are lower
    bool admin = false;         // the ended program ran elevated
    bool this_run = false;      // this run of the program ended it
    std::optional<FileIdentity> ended = std::nullopt;       // its program file when ended
    std::optional<HeldProgramReading> held = std::nullopt;  // the file at its path now, held; none: not held
    bool shell = false;                      // the desktop shell runs
    bool fewer_rights = true;                // the system starts a program with fewer rights than ours by itself
    std::optional<uint32_t> ran_as_user = std::nullopt;  // Linux: the user it ran as, noted at End
    bool groups_given = true;  // Linux: its user's account entries give the group and groups it ran with
};

struct RestartPlan {
    RestartRoad road = RestartRoad::ShellRights;
    AdminWithheld withheld = AdminWithheld::None;
    bool own_folder = false;  // it starts in its program file's own folder, not the recorded one
    bool operator==(const RestartPlan&) const = default;
};

// Administrator rights go only to the file that was ended, where the user's own rights (Linux
// as root: any other user's) can change neither it nor its folder, and it starts in that folder;
// everything else gets the shell's rights, or, where the system gives no fewer by itself, the
// user it ran as (never root; not at all when unknown, nor with groups its account does not
// give), and so does a program whose user was not root (set-user-id). Not elevated, a program starts under the shell when one runs, else as this program's
// child.
RestartPlan restart_plan(const RestartReadings& readings);

struct StartAgainOutcome {
    Result<uint32_t> started;  // the new pid; error().code is Windows' code
    AdminWithheld withheld = AdminWithheld::None;
    RestartRoad road = RestartRoad::ShellRights;  // how it was started, or why not
};

// The code a start again that found no desktop shell gives: Windows' access denied, as starting
// under a shell that has ended does.
inline constexpr uint32_t no_desktop_shell_code = 5;

// Starts the program of a Start undo again in folder, by restart_plan over what it reads now;
// with administrator rights it starts the held file by its own path and keeps it held meanwhile.
StartAgainOutcome start_again(const UndoStart& start, const std::optional<std::string>& folder, bool this_run);

// Posts a close to every program window of the targets that still run (never this program's).
CloseRequestResult ask_windows_to_close(const std::vector<ProcessId>& targets, uint32_t own_pid);

// A program window picked for a close request.
struct CloseCandidate {
    WindowHandle hwnd = 0;
    bool hung = false;
    bool operator==(const CloseCandidate&) const = default;
};

// The top-level windows, in order, that are program windows of one of pids; a packaged app's
// frame counts for its content's process.
std::vector<CloseCandidate> windows_to_close(const std::vector<WindowReading>& windows,
                                             const std::vector<uint32_t>& pids);

// ---- Targets ----

// A member record's process identity.
ProcessId identity_of(const ProcessInfo& process);

// The target's member records: the one process, or every member of the line.
std::vector<const ProcessInfo*> target_processes(const AppGroup& line, const ProcessInfo* member);

// The identities an action of `kind` reaches: End on a whole line adds everything its members
// started, EndTree walks from the first target process, every other kind is the target alone.
std::vector<ProcessId> target_tree_identities(const AppGroup& line, const ProcessInfo* member, ActionKind kind,
                                              const std::vector<AppGroup>& lines);

// The roots and everything they started within their own app lines, breadth first. A child
// older than its parent is not its child (the pid was reused).
std::vector<ProcessId> collect_descendants(const std::vector<AppGroup>& lines, const std::vector<ProcessId>& roots);

// The process whose restart facts are worth keeping when the target is ended: the top of the
// line, unless Windows starts and restarts it itself, or it is a packaged app, a service host,
// critical, or a browser's sub-process. Its account is checked when its facts are read
// (process_token_facts).
std::optional<ProcessId> restart_candidate(const AppGroup& line, const ProcessInfo* member,
                                           const std::vector<AppGroup>& lines);

// The mask of a limit to `count` cores: the highest-numbered processors that both masks allow,
// at most `count` of them (all of them when fewer are allowed; 0 when none is).
uint64_t limited_affinity_mask(uint64_t process_mask, uint64_t system_mask, uint32_t count);

// How many processors the process may run on now: those of its mask the system has; none when
// its masks cannot be read or say nothing (a process across processor groups).
std::optional<uint32_t> read_allowed_core_count(const ProcessId& id);

// Why the cores of a process with these masks (none when they could not be read) cannot be
// limited; none when they can. Windows reads both masks as 0 for a process whose threads run in
// more than one processor group.
std::optional<ControlFailure> cores_limit_refusal(const std::optional<AffinityMasks>& masks);

// The priority class a lower-priority sets: idle from below normal or idle, else below normal.
uint32_t lowered_priority_class(uint32_t priority_class);

// The priority class, where it is above normal (or not one Windows knows), normal instead.
uint32_t priority_at_most_normal(uint32_t priority_class);
