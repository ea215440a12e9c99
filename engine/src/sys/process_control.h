#pragma once
// Acting on another process: opening it by identity (pid and start time) so that a pid reused
// by a newer process is never touched, then ending, pausing, resuming it, changing its cores or
// priority, reading what starting it again needs, and starting a program. On Linux the handle is
// a descriptor of the process's /proc folder, and signals go through that descriptor.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "sys/process_facts.h"
#include "sys/run_as.h"
#include "sys/winlist.h"

// Why an operation did not reach a process; the values are stored.
enum class FailureKind : uint32_t {
    Gone = 0,    // it has ended, or its pid now belongs to another process
    Denied = 1,  // Windows refused access
    Failed = 2,  // any other failure
    // Its threads run in more than one processor group (on PCs with more than 64 processors),
    // where Windows keeps no one affinity mask to read or set.
    SpansGroups = 3,
    // Varnoke itself left it alone: the user's own rights do not reach it (an elevated copy's
    // undo of an entry another run wrote).
    Withheld = 4,
};

// One failing call: its kind and the Windows error code or NTSTATUS (errno on Linux); 0 where
// none applies.
struct ControlFailure {
    FailureKind kind = FailureKind::Failed;
    uint32_t code = 0;
    bool operator==(const ControlFailure&) const = default;
};

// Access rights, by Windows' values; the Linux stand-in ignores them.
constexpr uint32_t process_terminate = 0x0001;
constexpr uint32_t process_set_information = 0x0200;
constexpr uint32_t process_query_information = 0x0400;
constexpr uint32_t process_suspend_resume = 0x0800;
constexpr uint32_t process_vm_read = 0x0010;
constexpr uint32_t process_query_limited_information = 0x1000;
constexpr uint32_t process_synchronize = 0x00100000;  // waiting for the process to end

// Windows' priority classes.
constexpr uint32_t idle_priority_class = 0x40;
constexpr uint32_t below_normal_priority_class = 0x4000;
constexpr uint32_t normal_priority_class = 0x20;
constexpr uint32_t above_normal_priority_class = 0x8000;
constexpr uint32_t high_priority_class = 0x80;
constexpr uint32_t realtime_priority_class = 0x100;

// An open process that was checked to be the one identified, or why it is not open.
struct CheckedProcess {
    ProcessHandle handle;  // open when the check passed
    ControlFailure failure;
    explicit operator bool() const { return static_cast<bool>(handle); }
};

// Opens the process with `access` (plus the right to query it) and checks that it is the one
// that started at `start_time` (0: not compared) and still runs. Pid 0, no such process, a
// reused pid or an ended process give Gone; a start time that cannot be read back gives Failed.
CheckedProcess open_process_checked(uint32_t pid, uint64_t start_time, uint32_t access);

// Each call acts on a process opened with the rights it needs; failures are classed as Gone
// when the process has meanwhile ended, Denied when refused, else Failed.
std::optional<ControlFailure> terminate_process(const ProcessHandle& process, uint32_t exit_code);
std::optional<ControlFailure> suspend_process(const ProcessHandle& process);
std::optional<ControlFailure> resume_process(const ProcessHandle& process);

// Waits at most timeout_ms for a process told to end (opened with the right to wait for it) to
// be gone; Failed with the timeout's code (Windows' WAIT_TIMEOUT, ETIMEDOUT on Linux) while it
// still runs then.
std::optional<ControlFailure> wait_until_ended(const ProcessHandle& process, uint32_t timeout_ms);

// The processors a process may run on and those the system has, one bit per processor.
struct AffinityMasks {
    uint64_t process = 0;
    uint64_t system = 0;
};
std::optional<AffinityMasks> read_affinity(const ProcessHandle& process);
std::optional<ControlFailure> set_affinity(const ProcessHandle& process, uint64_t mask);

// The process's priority class (one of the values above); 0 when it cannot be read.
uint32_t read_priority_class(const ProcessHandle& process);
std::optional<ControlFailure> set_priority_class(const ProcessHandle& process, uint32_t priority_class);

// What decides whether a lowered priority can be put back on Linux, where only a process with
// CAP_SYS_NICE in its effective set may lower another's nice value below 20 minus the other's
// RLIMIT_NICE soft limit.
struct NiceReadings {
    bool may_set_any = false;  // this program holds CAP_SYS_NICE in its effective set
    uint64_t nice_limit = 0;   // the process's RLIMIT_NICE soft limit (RLIM_INFINITY: any)
    int32_t nice = 0;          // its nice value now
    bool operator==(const NiceReadings&) const = default;
};

// Linux: the readings, none when they cannot be read. Windows: none, as a user may raise a
// process of their own back up to normal there.
std::optional<NiceReadings> read_nice_readings(const ProcessHandle& process);

// The process's token is elevated (Linux: its effective user is root). False when unreadable.
bool process_is_elevated(const ProcessHandle& process);


// The current folder of a process opened with the rights to query it and read its memory;
// none when it cannot be read.
std::optional<std::string> read_process_parameters(const ProcessHandle& process);

// Starts a program: path is the program file, command_line its whole command line (Linux: split
// into arguments, never run through a shell), folder its working folder (none: ours). With
// as_user it is started as a child of the desktop shell, so that it gets the shell's rights and
// not ours, and the environment of the shell's account (start_environment). On Linux it always
// starts in a session of its own whose parent is not us. Gives the new pid, or an error whose
// code is Windows' (errno on Linux).
Result<uint32_t> start_process(const std::string& path, const std::string& command_line,
                               const std::optional<std::string>& folder, bool as_user);

// Whether this system starts a program with fewer rights than this program's own by itself
// (Windows: the desktop shell's). Linux does not: a program started here gets ours, unless it is
// started as a user it names (start_process_as).
#ifdef _WIN32
inline constexpr bool starts_with_fewer_rights = true;
#else
inline constexpr bool starts_with_fewer_rights = false;
#endif

// The user, group and groups a process runs as (Linux); none when unreadable. Windows: none, as a
// program's rights there go with its token.
std::optional<RunAs> process_run_as(const ProcessHandle& process);

// The accounts (a SID's text each) of a process's token, of ours and of the desktop shell's;
// each none where it cannot be read, the shell's also when no shell runs.
struct RestartAccounts {
    std::optional<std::string> process;
    std::optional<std::string> ours;
    std::optional<std::string> shell;
    bool operator==(const RestartAccounts&) const = default;
};
// Windows: what a program started again would run under, read while it still runs. Linux: none,
// as there it starts again as the user it ran as (process_run_as).
std::optional<RestartAccounts> read_restart_accounts(const ProcessHandle& process);

// Linux: as start_process, with the program's user, group and supplementary groups set to
// run_as before it runs (only root may change them), and that user's environment, not ours
// (login_environment); run_as's user is never root, and its group and groups are among those its
// account entries give it (groups_given; EPERM otherwise). Windows: not supported (ERROR_NOT_SUPPORTED).
Result<uint32_t> start_process_as(const std::string& path, const std::string& command_line,
                                  const std::optional<std::string>& folder, const RunAs& run_as);

// Whether the desktop shell runs (Windows' shell window and its process). Linux: true, as
// start_under_shell always starts a program that is not ours there.
bool desktop_shell_runs();

// Whether the desktop shell runs with administrator rights (prompts turned off, or the built-in
// Administrator at the desktop), so that every program started there has them. False when there
// is no shell or its token cannot be read. Linux: true, as no prompt here gives a program more
// rights than the one that started it.
bool desktop_shell_elevated();

// Starts a program as start_process does, as a child of the desktop shell so that it is not
// listed under this program: with the shell's rights and its account's environment
// (start_environment), or with this program's own rights and environment (own_rights).
// No shell gives Windows' access denied (5). Linux: as start_process.
Result<uint32_t> start_under_shell(const std::string& path, const std::string& command_line,
                                   const std::optional<std::string>& folder, bool own_rights);

// Starts a program with no console window (the setup's hooks, the updater); otherwise as
// start_process (as a child of the desktop shell with as_user, whatever the shell's rights). On
// Linux it stays our child, for its caller to wait for, as_user or not.
Result<uint32_t> start_hidden_process(const std::string& path, const std::string& command_line,
                                      const std::optional<std::string>& folder, bool as_user = false);

// Starts a helper from the installation, whose files any program of the user may replace,
// with no console window and never with more than the desktop shell's rights: helper_start over
// this process's elevation and the shell it finds (the shell window's process, while it runs).
// Linux: as start_hidden_process.
Result<uint32_t> start_helper_as_user(const std::string& path, const std::string& command_line,
                                      const std::optional<std::string>& folder);

// As start_helper_as_user, then waits up to timeout_ms for the helper to end: its exit code, or
// why it did not start or end in time (Linux: started as start_hidden_process).
Result<uint32_t> run_helper_as_user(const std::string& path, const std::string& command_line,
                                    const std::optional<std::string>& folder, uint32_t timeout_ms);

// Posts a window the message its close button sends; false when the post failed.
bool post_close_message(WindowHandle window);

// ---- Plain rules over what was read (both trees) ----

// The environment of a program started with the desktop shell's rights. Windows gives a child
// of the shell our environment, and the shell's account need not be ours: with a standard user
// at the desktop, the credentials prompt runs this program as an administrator's account, whose
// profile folders (USERPROFILE, APPDATA, TEMP) the program would take for its own. Ours where
// the shell runs as our account (same_account), as always; else, and when its account cannot
// be read, the one Windows makes for the shell's account.
enum class StartEnvironment : uint8_t { Ours, ShellAccount };
StartEnvironment start_environment(std::optional<bool> same_account);

// A current folder from the bytes of its UTF-16 text: none for an empty or odd-length text;
// trailing backslashes removed; a bare drive ("C:") becomes its root ("C:\"); an empty result
// is no folder.
std::optional<std::string> current_folder_text(std::span<const std::byte> bytes);

// Where a process keeps its current folder (RTL_USER_PROCESS_PARAMETERS.CurrentDirectory.DosPath):
// the PEB's pointer to its parameters block, then the folder text's 16-bit byte length and its
// address in that block. A 32-bit process on 64-bit Windows has a 32-bit PEB of its own that
// holds the live folder; its 64-bit PEB keeps only the folder it started in.
struct PebLayout {
    uint64_t parameters_at;
    uint64_t folder_length_at;
    uint64_t folder_buffer_at;
    size_t pointer_bytes;
};
inline constexpr PebLayout peb64_layout{0x20, 0x38, 0x40, 8};
inline constexpr PebLayout peb32_layout{0x10, 0x24, 0x28, 4};

// Reads size bytes at an address of the other process; false when it cannot.
using MemoryReader = std::function<bool(uint64_t address, void* out, size_t size)>;

// The current folder read through `read` from the PEB at peb_address laid out as `layout`
// (current_folder_text of its bytes); none when any read fails or a pointer or length is 0.
std::optional<std::string> read_current_folder(const MemoryReader& read, uint64_t peb_address,
                                               const PebLayout& layout);

// The processors of a Linux cpu list ("0-3,5") as a mask of the first 64; 0 when unreadable.
uint64_t cpu_list_mask(std::string_view text);

// A Linux process's masks from its allowed and the online cpu lists. None when the online list
// gives no processor (unread or malformed): both masks 0 would read as Windows' process that
// spans processor groups, which Linux does not have.
std::optional<AffinityMasks> affinity_from_cpu_lists(std::string_view allowed, std::string_view online);

// The Linux nice value that stands for a priority class, and the class a nice value reads as.
int32_t nice_for_priority_class(uint32_t priority_class);
uint32_t priority_class_for_nice(int32_t nice);

// Whether a process lowered from its nice value now to `lowered` can be set back to the nice
// value of the class it read as (priority_class_for_nice): the way back lowers no nice value, or
// the capability or the process's limit allows it.
bool lowered_nice_goes_back(const NiceReadings& readings, int32_t lowered);

// Starting a helper from an elevated copy: not elevated, it starts directly (start(false)),
// with our rights, which are the user's; elevated, only as a child of the desktop shell that was
// found (start(true)), with the shell's rights. With no shell, or when that start fails, it is
// refused, never started with our administrator rights: the error says "not started as you"
// and keeps the failed start's code.
Result<uint32_t> helper_start(bool elevated, bool shell_found,
                              const std::function<Result<uint32_t>(bool as_user)>& start);

// Waits until the process with this id has ended, at most timeout_ms (wait_without_end_ms: for as
// long as it runs); success when it has ended (or no longer exists). A process it may not open
// (an elevated one, to a program that is not) is watched through what it may open, else looked
// for again until it is gone.
inline constexpr uint32_t wait_without_end_ms = 0xFFFFFFFF;  // INFINITE
Result<void> wait_for_process_end(uint32_t pid, uint32_t timeout_ms);

// What a refused OpenProcess of the process to wait for says (its error code): Windows' 87
// (no such process) that it has ended, 5 (access denied) that it still runs, anything else
// that it cannot be waited for.
enum class RefusedWait : uint8_t { Ended, Running, Failed };
RefusedWait refused_wait(uint32_t error);

// Ends this process at once with the exit code: no other thread runs on, nothing more is
// cleaned up. For a quit whose files are saved while a thread is still inside a slow call.
[[noreturn]] void end_own_process_now(uint32_t code);
