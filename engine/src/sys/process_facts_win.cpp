/*
 * Implements the process-facts functions on Windows, over a HANDLE kept as an integer in
 * ProcessHandle. Handles are opened with limited query rights. Start time, exit code and image
 * path come straight from GetProcessTimes, GetExitCodeProcess and QueryFullProcessImageNameW. The
 * command line is read through NtQueryInformationProcess's command-line class. Where that class is
 * rejected, it is read instead from the process's parameters block, through a second, stronger
 * handle that must show the same creation time.
 */
#include "sys/process_facts.h"

#include <algorithm>
#include <span>
#include <vector>

#include "sys/process_list.h"
#include "sys/win.h"

#include <winternl.h>

namespace {
// ProcessHandle stores the HANDLE as an integer; this turns it back into one.
HANDLE native_handle(const ProcessHandle& process) { return reinterpret_cast<HANDLE>(process.native()); }

using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

NtQueryInformationProcessFn query_information() {
    static const auto query =
        find_function<NtQueryInformationProcessFn>(L"ntdll.dll", "NtQueryInformationProcess");
    return query;
}

constexpr ULONG process_basic_information = 0;
constexpr ULONG process_command_line_information = 60;
constexpr ULONG largest_command_line_bytes = 0x100000;
// Statuses meaning the command-line class is unknown to the system; either one sends
// process_command_line to the parameters-block path.
constexpr LONG status_not_implemented = static_cast<LONG>(0xC0000002);
constexpr LONG status_invalid_info_class = static_cast<LONG>(0xC0000003);

// Joins the FILETIME halves into one 64-bit count; for example, high 1 and low 2 give 0x100000002.
std::optional<uint64_t> start_time_of(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// True only when the whole range was read; a partial read counts as failure.
bool read_remote(HANDLE process, uint64_t address, void* out, size_t size) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, reinterpret_cast<const void*>(address), out, size, &read) && read == size;
}

// Where the command-line class is unknown (Wine, Windows before 8.1), the command line is read
// from the process's parameters block. That needs the right to read its memory, so the process
// is opened again by pid and checked to be the same one.
std::optional<std::string> command_line_from_parameters(const ProcessHandle& process) {
    const auto started = start_time_of(native_handle(process));
    const UniqueHandle reader(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetProcessId(native_handle(process))));
    // Matching creation times ensure that the reopened handle is the same process and not a newer
    // one with the same pid.
    if (!reader || !started || start_time_of(reader.get()) != started) return std::nullopt;

    PROCESS_BASIC_INFORMATION basic{};
    ULONG written = 0;
    if (query_information()(reader.get(), process_basic_information, &basic, sizeof basic, &written) < 0 ||
        !basic.PebBaseAddress) {
        return std::nullopt;
    }
    uint64_t parameters = 0;
    NtUnicodeString line{};
    // Follows the PEB to its parameters and then to the CommandLine string header; a null
    // parameters pointer, a null text pointer or a zero length gives none.
    if (!read_remote(reader.get(), reinterpret_cast<uintptr_t>(basic.PebBaseAddress) + offsetof(PEB, ProcessParameters),
                     &parameters, sizeof parameters) ||
        parameters == 0 ||
        !read_remote(reader.get(), parameters + offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine), &line, sizeof line) ||
        line.buffer == 0 || line.length == 0) {
        return std::nullopt;
    }
    // The length is in bytes, so a length of 10 gives 5 UTF-16 units.
    std::u16string text(line.length / 2, u'\0');
    if (!read_remote(reader.get(), line.buffer, text.data(), text.size() * 2)) return std::nullopt;
    return command_line_text(text);
}
}  // namespace

void ProcessHandle::reset() {
    if (native_ != none) CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = none;
}

ProcessHandle open_process_for_query(uint32_t pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    return h ? ProcessHandle(reinterpret_cast<intptr_t>(h)) : ProcessHandle();
}

std::optional<uint64_t> process_start_time(const ProcessHandle& process) { return start_time_of(native_handle(process)); }

std::optional<uint32_t> process_exit_code(const ProcessHandle& process) {
    DWORD code = 0;
    if (!process || !GetExitCodeProcess(native_handle(process), &code)) return std::nullopt;
    return static_cast<uint32_t>(code);
}

std::optional<std::string> process_image_path(const ProcessHandle& process) {
    // The longest path Windows has: a program may run from a long-path-aware folder.
    std::vector<wchar_t> buffer(32'768, L'\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    // On success, length holds the characters written, and a length of zero is still treated as
    // failure.
    if (!QueryFullProcessImageNameW(native_handle(process), 0, buffer.data(), &length) || length == 0)
        return std::nullopt;
    return from_wide(std::wstring_view(buffer.data(), std::min<size_t>(length, buffer.size())));
}

std::optional<std::string> process_command_line(const ProcessHandle& process) {
    const auto query = query_information();
    if (!query) return std::nullopt;
    ULONG length = 0;
    // This first call, with no buffer, asks only for the needed length in bytes.
    const LONG status = query(native_handle(process), process_command_line_information, nullptr, 0, &length);
    if (status == status_invalid_info_class || status == status_not_implemented) {
        return command_line_from_parameters(process);
    }
    // Lengths of 0, or of more than 1 MiB, give none.
    if (length == 0 || length > largest_command_line_bytes) return std::nullopt;
    // The length rounded up to 8 bytes, plus 8.
    std::vector<uint64_t> buffer((length + 7) / 8 + 1, 0);
    ULONG written = 0;
    if (query(native_handle(process), process_command_line_information, buffer.data(),
              static_cast<ULONG>(buffer.size() * 8), &written) < 0) {
        return std::nullopt;
    }
    // The reply begins with a counted string header whose pointer points into this same buffer;
    // nt_string_in checks that the text lies inside the buffer before copying it.
    const auto text = nt_string_in(std::as_bytes(std::span(buffer)), 0);
    if (!text) return std::nullopt;
    return command_line_text(*text);
}

bool process_is_critical(const ProcessHandle& process) {
    using IsProcessCriticalFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    static const auto is_critical = find_function<IsProcessCriticalFn>(L"kernel32.dll", "IsProcessCritical");
    BOOL critical = FALSE;
    // False when IsProcessCritical is not found, when the call fails, or when the process is not
    // critical.
    return is_critical && is_critical(native_handle(process), &critical) && critical;
}
