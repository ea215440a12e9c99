/*
 * Opens, controls and starts Windows processes. open_process_checked turns a pid and an optional
 * start time into a ProcessHandle, checking that the pid has not been reused, and the control
 * calls act on that handle. Failures come back as ControlFailure values sorted into Gone, Denied
 * and Failed, each keeping the Windows error code or the NTSTATUS. To start a program as the user,
 * find_desktop_shell opens the shell's process and create_child_of names it as the parent, so the
 * child takes the shell's token. environment_of_process_account then picks the environment that
 * matches that token's account.
 */
#include "sys/process_control.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sys/desktop_shell_win.h"
#include "sys/user_token_win.h"
#include "sys/win.h"

#include <sddl.h>
#include <userenv.h>
#include <winternl.h>

namespace {

// ProcessHandle keeps the HANDLE as an integer (see open_process_checked), so each Windows call
// casts it back here.
HANDLE handle_of(const ProcessHandle& process) { return reinterpret_cast<HANDLE>(process.native()); }

constexpr DWORD still_active = 259;
constexpr DWORD error_invalid_parameter = 87;  // OpenProcess: no such process
constexpr DWORD error_access_denied = 5;
constexpr LONG status_process_is_terminating = static_cast<LONG>(0xC000010A);
constexpr LONG status_access_denied = static_cast<LONG>(0xC0000022);

// A process still running reads exit code still_active. A failed GetExitCodeProcess counts as not
// ended, so callers go on treating the process as alive.
bool has_ended(HANDLE process) {
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) && code != still_active;
}

// A failed call on an open process: gone when it has meanwhile ended, else by the error code.
ControlFailure call_failure(HANDLE process, DWORD code) {
    // Checking for an ended process first means a call that failed because the process exited in
    // the meantime reads as Gone, even when Windows reported access denied.
    if (has_ended(process)) return {FailureKind::Gone, code};
    if (code == error_access_denied) return {FailureKind::Denied, code};
    return {FailureKind::Failed, code};
}

// `done` is the call's result, evaluated as an argument before this body runs, so GetLastError is
// read straight after the Windows call. The template accepts BOOL and any other result that
// converts to bool.
template <class Done>
std::optional<ControlFailure> checked_call(HANDLE process, Done done) {
    if (done) return std::nullopt;
    return call_failure(process, GetLastError());
}

// NtSuspendProcess and NtResumeProcess, which no header declares; the NTSTATUS is the code.
using NtProcessCallFn = LONG(NTAPI*)(HANDLE);

// A null `call` means ntdll had no such export, which is reported as ERROR_PROC_NOT_FOUND. An
// NTSTATUS counts as success when it is non-negative, which covers both success and informational
// values. Only two failure statuses are mapped to Gone and Denied; every other status is Failed.
std::optional<ControlFailure> nt_process_call(NtProcessCallFn call, HANDLE process) {
    if (!call) return ControlFailure{FailureKind::Failed, ERROR_PROC_NOT_FOUND};
    const LONG status = call(process);
    if (status >= 0) return std::nullopt;
    const uint32_t code = static_cast<uint32_t>(status);
    if (status == status_process_is_terminating) return ControlFailure{FailureKind::Gone, code};
    if (status == status_access_denied) return ControlFailure{FailureKind::Denied, code};
    return ControlFailure{FailureKind::Failed, code};
}

// Whether the process's token is elevated; none when it cannot be read.
std::optional<bool> token_elevation(HANDLE process) {
    // The token is opened only for TOKEN_QUERY. owner closes it on every return path, including
    // when GetTokenInformation fails.
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
    const UniqueHandle owner(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

// A partial read counts as failure, so the caller never works with a half-filled buffer.
bool read_memory(HANDLE process, uint64_t address, void* out, size_t size) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, reinterpret_cast<const void*>(address), out, size, &read) && read == size;
}

Error start_error(DWORD code) { return Error{"Windows could not start the program.", code}; }

}  // namespace

// A pid of 0 is treated as Gone without calling Windows. PROCESS_QUERY_LIMITED_INFORMATION is
// always added to `access` because GetProcessTimes and GetExitCodeProcess below need it. A
// start_time of 0 skips the reuse check.
CheckedProcess open_process_checked(uint32_t pid, uint64_t start_time, uint32_t access) {
    if (pid == 0) return {ProcessHandle(), {FailureKind::Gone, 0}};
    const HANDLE opened = OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!opened) {
        const DWORD code = GetLastError();
        // OpenProcess gives error_invalid_parameter when no process has the pid, so that code maps
        // to Gone.
        const FailureKind kind = code == error_invalid_parameter ? FailureKind::Gone
                                 : code == error_access_denied  ? FailureKind::Denied
                                                                : FailureKind::Failed;
        return {ProcessHandle(), {kind, code}};
    }
    ProcessHandle handle(reinterpret_cast<intptr_t>(opened));
    if (start_time != 0) {
        FILETIME created{}, exited{}, kernel{}, user{};
        // Without its start time the pid may have been reused: do not act.
        if (!GetProcessTimes(opened, &created, &exited, &kernel, &user))
            return {ProcessHandle(), {FailureKind::Failed, GetLastError()}};
        // The creation FILETIME is joined into one 64-bit count to compare with start_time. For
        // example, high 1 and low 2 give 4294967298.
        const uint64_t started = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        if (started != start_time) return {ProcessHandle(), {FailureKind::Gone, 0}};
    }
    // A process that has exited can still be opened while handles to it remain, so an open handle
    // alone does not prove it runs.
    if (has_ended(opened)) return {ProcessHandle(), {FailureKind::Gone, 0}};
    return {std::move(handle), {}};
}

std::optional<ControlFailure> terminate_process(const ProcessHandle& process, uint32_t exit_code) {
    return checked_call(handle_of(process), TerminateProcess(handle_of(process), exit_code));
}

// A timeout is reported as Failed with WAIT_TIMEOUT as the code. WAIT_FAILED takes its code from
// GetLastError.
std::optional<ControlFailure> wait_until_ended(const ProcessHandle& process, uint32_t timeout_ms) {
    const DWORD waited = WaitForSingleObject(handle_of(process), timeout_ms);
    if (waited == WAIT_OBJECT_0) return std::nullopt;
    return ControlFailure{FailureKind::Failed, waited == WAIT_TIMEOUT ? static_cast<uint32_t>(WAIT_TIMEOUT)
                                                                      : static_cast<uint32_t>(GetLastError())};
}

std::optional<ControlFailure> suspend_process(const ProcessHandle& process) {
    // The function-local static looks the export up once, on the first call, and C++ makes that
    // first initialization thread-safe.
    static const auto suspend = find_function<NtProcessCallFn>(L"ntdll.dll", "NtSuspendProcess");
    return nt_process_call(suspend, handle_of(process));
}

std::optional<ControlFailure> resume_process(const ProcessHandle& process) {
    static const auto resume = find_function<NtProcessCallFn>(L"ntdll.dll", "NtResumeProcess");
    return nt_process_call(resume, handle_of(process));
}

// Both masks come back together or not at all.
std::optional<AffinityMasks> read_affinity(const ProcessHandle& process) {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!GetProcessAffinityMask(handle_of(process), &process_mask, &system_mask)) return std::nullopt;
    return AffinityMasks{process_mask, system_mask};
}

std::optional<ControlFailure> set_affinity(const ProcessHandle& process, uint64_t mask) {
    // On a 32-bit build the cast keeps only the low 32 bits of the mask.
    return checked_call(handle_of(process), SetProcessAffinityMask(handle_of(process), static_cast<DWORD_PTR>(mask)));
}

// GetPriorityClass returns 0 on failure, and callers such as read_process_deep_details treat 0 as
// not known.
uint32_t read_priority_class(const ProcessHandle& process) { return GetPriorityClass(handle_of(process)); }

std::optional<ControlFailure> set_priority_class(const ProcessHandle& process, uint32_t priority_class) {
    return checked_call(handle_of(process), SetPriorityClass(handle_of(process), priority_class));
}

// Windows has no nice values, so this is always empty.
std::optional<NiceReadings> read_nice_readings(const ProcessHandle&) { return std::nullopt; }

// A token that cannot be read counts as not elevated here. start_helper counts the same case as
// elevated.
bool process_is_elevated(const ProcessHandle& process) { return token_elevation(handle_of(process)).value_or(false); }

namespace {

// The account of a process's token as a SID's text ("S-1-5-21-..."); none when it cannot be read.
std::optional<std::string> process_account(HANDLE process) {
    // token_user_sid yields the SID as raw bytes. ConvertSidToStringSidW allocates the text, which
    // is why LocalFree follows the copy.
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
    const UniqueHandle token(raw);
    std::optional<std::vector<std::byte>> sid = token_user_sid(token.get());
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(reinterpret_cast<PSID>(sid->data()), &text)) return std::nullopt;
    std::string account = from_wide(text);
    LocalFree(text);
    return account;
}

}  // namespace

// The three accounts are read independently, and any of them may be empty. The result always has a
// value, even when the shell is not found.
std::optional<RestartAccounts> read_restart_accounts(const ProcessHandle& process) {
    RestartAccounts accounts;
    accounts.process = process_account(handle_of(process));
    accounts.ours = process_account(GetCurrentProcess());
    const DesktopShell shell = find_desktop_shell();
    if (shell.process) accounts.shell = process_account(shell.process.get());
    return accounts;
}

// Finds the process's PEB and hands it to read_current_folder, with the layout that matches its
// bitness. Every memory read goes through read_memory on this handle.
std::optional<std::string> read_process_parameters(const ProcessHandle& process) {
    using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    static const auto query =
        find_function<NtQueryInformationProcessFn>(L"ntdll.dll", "NtQueryInformationProcess");
    constexpr ULONG process_basic_information = 0;
    constexpr ULONG process_wow64_information = 26;  // the 32-bit PEB's address; 0 for a 64-bit process
    const HANDLE h = handle_of(process);
    if (!query) return std::nullopt;
    const MemoryReader read = [h](uint64_t address, void* out, size_t size) { return read_memory(h, address, out, size); };
    ULONG_PTR peb32 = 0;
    ULONG written = 0;
    // The WOW64 query comes first. A 32-bit process has a 32-bit PEB whose layout differs, while
    // basic information would point at its 64-bit PEB.
    if (query(h, process_wow64_information, &peb32, sizeof peb32, &written) >= 0 && peb32 != 0)
        return read_current_folder(read, peb32, peb32_layout);
    PROCESS_BASIC_INFORMATION basic{};
    if (query(h, process_basic_information, &basic, sizeof basic, &written) < 0 || !basic.PebBaseAddress)
        return std::nullopt;
    return read_current_folder(read, reinterpret_cast<uintptr_t>(basic.PebBaseAddress), peb64_layout);
}

namespace {

// CreateProcessW with the creation flags given; the new pid.
// With keep, the new process's handle goes there instead of being closed.
Result<uint32_t> create_process(const std::string& path, const std::string& command_line,
                                const std::optional<std::string>& folder, DWORD flags, UniqueHandle* keep = nullptr) {
    // Handles are not inherited, and a null environment gives the child ours.
    const std::wstring application = to_wide(path);
    std::wstring line = to_wide(command_line);  // CreateProcessW may write into it
    const std::wstring directory = folder ? to_wide(*folder) : std::wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        folder ? directory.c_str() : nullptr, &startup, &info))
        return start_error(GetLastError());
    // The primary thread's handle is never needed, so it is closed at once. The process handle is
    // closed too unless `keep` asks for it.
    CloseHandle(info.hThread);
    if (keep) *keep = UniqueHandle(info.hProcess);
    else CloseHandle(info.hProcess);
    return static_cast<uint32_t>(info.dwProcessId);
}

}  // namespace

// The cases where no shell is running report error_access_denied with the last field true: no
// shell window, no owning pid, or a process that has ended. Any other OpenProcess refusal reports
// its own code with that field false. PROCESS_CREATE_PROCESS is what allows the handle to be named
// as a new process's parent.
DesktopShell find_desktop_shell() {
    const HWND shell = GetShellWindow();
    if (!shell) return {UniqueHandle(), error_access_denied, true};
    DWORD shell_pid = 0;
    GetWindowThreadProcessId(shell, &shell_pid);
    if (shell_pid == 0) return {UniqueHandle(), error_access_denied, true};
    UniqueHandle process(OpenProcess(PROCESS_CREATE_PROCESS | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shell_pid));
    if (!process) {
        const DWORD code = GetLastError();
        if (code == error_invalid_parameter) return {UniqueHandle(), error_access_denied, true};  // it has ended
        return {UniqueHandle(), code, false};
    }
    if (has_ended(process.get())) return {UniqueHandle(), error_access_denied, true};
    return {std::move(process), 0, false};
}

namespace {

// An environment block that CreateEnvironmentBlock made, destroyed when it goes; null for ours.
class EnvironmentBlock {
public:
    // Not copyable, so each block is destroyed exactly once. out() hands CreateEnvironmentBlock
    // the address to fill.
    EnvironmentBlock() = default;
    EnvironmentBlock(const EnvironmentBlock&) = delete;
    EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;
    ~EnvironmentBlock() {
        if (block_) DestroyEnvironmentBlock(block_);
    }
    void** out() { return &block_; }
    void* get() const { return block_; }

private:
    void* block_ = nullptr;
};

// The environment for a program that runs with the token of `process`: ours where that
// process runs as our account, else its account's own (start_environment). Windows' error code
// when that cannot be made.
DWORD environment_of_process_account(HANDLE process, EnvironmentBlock& environment) {
    HANDLE raw = nullptr;
    // CreateEnvironmentBlock needs both TOKEN_QUERY and TOKEN_DUPLICATE on the token.
    if (!OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &raw)) return GetLastError();
    const UniqueHandle token(raw);
    std::optional<bool> same_account;
    if (HANDLE own = nullptr; OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) {
        const UniqueHandle owner(own);
        const auto ours = token_user_sid(own);
        const auto theirs = token_user_sid(token.get());
        // same_account stays empty when either SID cannot be read, and start_environment decides
        // what that means.
        if (ours && theirs) same_account = *ours == *theirs;
    }
    // Returning 0 with the block still null means the child gets our environment.
    if (start_environment(same_account) == StartEnvironment::Ours) return 0;
    // Only the account's own variables, none of ours.
    if (!CreateEnvironmentBlock(environment.out(), token.get(), FALSE)) return GetLastError();
    return 0;
}

// CreateProcessW as a child of parent, which gives it the parent's token, not ours, and the
// environment of the parent's account; with a token, CreateProcessAsUserW with that token and
// our environment instead. keep as create_process's.
Result<uint32_t> create_child_of(HANDLE parent, const std::string& path, const std::string& command_line,
                                 const std::optional<std::string>& folder, DWORD flags, UniqueHandle* keep = nullptr,
                                 HANDLE token = nullptr) {
    const std::wstring application = to_wide(path);
    std::wstring line = to_wide(command_line);  // CreateProcessW may write into it
    const std::wstring directory = folder ? to_wide(*folder) : std::wstring();
    // With a parent the environment still comes from us.
    EnvironmentBlock environment;
    // With a token, the child runs under our own rights, so no other account's environment is
    // built.
    if (!token) {
        if (const DWORD failed = environment_of_process_account(parent, environment); failed != 0)
            return start_error(failed);
        // CreateEnvironmentBlock produces a wide-character block, and CreateProcessW must be told
        // so with CREATE_UNICODE_ENVIRONMENT.
        if (environment.get()) flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    PROCESS_INFORMATION info{};
    SIZE_T size = 0;
    // The first call only reports the size the list needs. A size of 0 means even that failed.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::byte> storage(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return start_error(GetLastError());
    // The lambda sits behind &&, so no process is started when the parent attribute could not be
    // set. The attribute points at `parent`, which stays alive through the create call.
    const bool created =
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent, sizeof parent, nullptr,
                                  nullptr) &&
        [&] {
            STARTUPINFOEXW startup{};
            startup.StartupInfo.cb = sizeof startup;
            startup.lpAttributeList = list;
            const DWORD extended = EXTENDED_STARTUPINFO_PRESENT | flags;
            const wchar_t* in = folder ? directory.c_str() : nullptr;
            if (token)
                return CreateProcessAsUserW(token, application.c_str(), line.data(), nullptr, nullptr, FALSE, extended,
                                            nullptr, in, &startup.StartupInfo, &info) != FALSE;
            return CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, extended,
                                  environment.get(), in, &startup.StartupInfo, &info) != FALSE;
        }();
    // The error is read before DeleteProcThreadAttributeList, which could overwrite it.
    const DWORD code = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!created) return start_error(code);
    CloseHandle(info.hThread);
    if (keep) *keep = UniqueHandle(info.hProcess);
    else CloseHandle(info.hProcess);
    return static_cast<uint32_t>(info.dwProcessId);
}

// Without as_user the program starts as our child with our token. With it, the program starts
// under the shell and fails with the shell's code when there is none.
Result<uint32_t> start_with_flags(const std::string& path, const std::string& command_line,
                                  const std::optional<std::string>& folder, bool as_user, DWORD flags) {
    if (!as_user) return create_process(path, command_line, folder, flags);
    const DesktopShell shell = find_desktop_shell();
    if (!shell.process) return start_error(shell.failure);
    return create_child_of(shell.process.get(), path, command_line, folder, flags);
}

// A primary token with this process's own rights, to start a program with them.
UniqueHandle own_primary_token() {
    // CreateProcessAsUserW needs a primary token carrying TOKEN_ASSIGN_PRIMARY. The opened process
    // token is duplicated into one, and the original is closed by owner.
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &own))
        return UniqueHandle();
    const UniqueHandle owner(own);
    HANDLE primary = nullptr;
    if (!DuplicateTokenEx(own, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        return UniqueHandle();
    return UniqueHandle(primary);
}

}  // namespace

bool desktop_shell_runs() { return static_cast<bool>(find_desktop_shell().process); }

// Windows has no run-as identity to read or start with, so these two always report none and
// ERROR_NOT_SUPPORTED.
std::optional<RunAs> process_run_as(const ProcessHandle&) { return std::nullopt; }

Result<uint32_t> start_process_as(const std::string&, const std::string&, const std::optional<std::string>&,
                                  const RunAs&) {
    return start_error(ERROR_NOT_SUPPORTED);
}

bool desktop_shell_elevated() {
    const DesktopShell shell = find_desktop_shell();
    return shell.process && token_elevation(shell.process.get()).value_or(false);
}

// Both branches make the shell the parent. Without own_rights the child takes the shell's token
// and its account's environment. With own_rights it runs under a copy of our token and inherits
// our environment.
Result<uint32_t> start_under_shell(const std::string& path, const std::string& command_line,
                                   const std::optional<std::string>& folder, bool own_rights) {
    const DesktopShell shell = find_desktop_shell();
    if (!shell.process) return start_error(shell.failure);
    if (!own_rights) return create_child_of(shell.process.get(), path, command_line, folder, CREATE_NEW_CONSOLE);
    const UniqueHandle token = own_primary_token();
    if (!token) return start_error(GetLastError());
    return create_child_of(shell.process.get(), path, command_line, folder, CREATE_NEW_CONSOLE, nullptr, token.get());
}

// A console program gets a console without a window: what it writes and its exit code stay as
// they are, and nothing flashes on the user's screen.
Result<uint32_t> start_hidden_process(const std::string& path, const std::string& command_line,
                                      const std::optional<std::string>& folder, bool as_user) {
    return start_with_flags(path, command_line, folder, as_user, CREATE_NO_WINDOW);
}

Result<uint32_t> start_process(const std::string& path, const std::string& command_line,
                               const std::optional<std::string>& folder, bool as_user) {
    return start_with_flags(path, command_line, folder, as_user, CREATE_NEW_CONSOLE);
}

namespace {

// The shell is looked up only when we run elevated. helper_start receives whether we are elevated
// and whether a shell was found, and calls back with the way to start. Both ways pass `keep`
// along.
Result<uint32_t> start_helper(const std::string& path, const std::string& command_line,
                              const std::optional<std::string>& folder, UniqueHandle* keep) {
    // A token that cannot be read counts as elevated. An elevated shell (UAC turned off) gives
    // its child no more than every other program of the user has.
    const bool elevated = token_elevation(GetCurrentProcess()).value_or(true);
    const DesktopShell shell = elevated ? find_desktop_shell() : DesktopShell{};
    const bool shell_found = static_cast<bool>(shell.process);
    return helper_start(elevated, shell_found, [&](bool as_user) {
        return as_user ? create_child_of(shell.process.get(), path, command_line, folder, CREATE_NO_WINDOW, keep)
                       : create_process(path, command_line, folder, CREATE_NO_WINDOW, keep);
    });
}

}  // namespace

Result<uint32_t> start_helper_as_user(const std::string& path, const std::string& command_line,
                                      const std::optional<std::string>& folder) {
    return start_helper(path, command_line, folder, nullptr);
}

// The handle is kept so that the wait and the exit code refer to this very process, not to a pid
// that could be reused. On timeout the helper is left running.
Result<uint32_t> run_helper_as_user(const std::string& path, const std::string& command_line,
                                    const std::optional<std::string>& folder, uint32_t timeout_ms) {
    UniqueHandle process;
    if (Result<uint32_t> started = start_helper(path, command_line, folder, &process); !started)
        return started.error();
    if (WaitForSingleObject(process.get(), timeout_ms) != WAIT_OBJECT_0)
        return Error{"The helper did not end in time.", WAIT_TIMEOUT};
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return Error{"The helper's exit code could not be read.", GetLastError()};
    return static_cast<uint32_t>(code);
}

// Success only means the message was queued. The window may still refuse to close.
bool post_close_message(WindowHandle window) {
    return PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0) != FALSE;
}

// The deadline is fixed once at the start. The value wait_without_end_ms makes every wait
// unbounded. When the process can be waited on, one blocking wait is used. When only querying is
// allowed, the process is polled every poll_ms. When even that fails, the loop sleeps and retries.
// For example, a 250 ms poll sleeps 100, 100 and then 50 ms.
Result<void> wait_for_process_end(uint32_t pid, uint32_t timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    const auto left = [deadline, timeout_ms] {
        if (timeout_ms == wait_without_end_ms) return DWORD{INFINITE};
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? DWORD{0} : static_cast<DWORD>(deadline - now);
    };
    const Error late{"The program did not end in time.", WAIT_TIMEOUT};
    constexpr DWORD poll_ms = 100;
    for (;;) {
        if (const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid)); process) {
            const DWORD waited = WaitForSingleObject(process.get(), left());
            if (waited == WAIT_OBJECT_0) return {};
            return waited == WAIT_TIMEOUT ? late : Error{"The program did not end in time.", GetLastError()};
        }
        const DWORD error = GetLastError();
        // refused_wait sorts the OpenProcess error. Running falls through to polling with a weaker
        // handle.
        switch (refused_wait(error)) {
            case RefusedWait::Ended: return {};
            case RefusedWait::Failed: return Error{"Windows would not let Varnoke wait for the program.", error};
            case RefusedWait::Running: break;
        }
        // A handle that may only query keeps the pid from going to another process meanwhile.
        if (const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)); process) {
            while (!has_ended(process.get())) {
                if (left() == 0) return late;
                Sleep(std::min(poll_ms, left()));
            }
            return {};
        }
        // Neither handle could be opened, yet the process may still run, so the loop tries again
        // until the deadline.
        if (left() == 0) return late;
        Sleep(std::min(poll_ms, left()));
    }
}

void end_own_process_now(uint32_t code) {
    // TerminateProcess skips the C runtime's exit work, so every C output stream is flushed first.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), code);
    // TerminateProcess on this process does not return; should it, ExitProcess ends it.
    ExitProcess(code);
}
