/*
 * Gathers per-process details on Windows beyond the basic process list: token identity and
 * integrity, machine types, priorities, mitigation flags, GUI object counts, loaded modules,
 * thread start addresses and service tags. read_process_deep_details opens the process twice. The
 * handle with limited query rights goes to read_token and read_limited, and the handle with full
 * query rights, when granted, goes to read_full. Each field is set only by the read that succeeded
 * and is left unset otherwise. Optional system functions are looked up by name once into
 * function-local statics, and callers skip their reads when the lookup gives null.
 */
#include "sys/process_deep.h"

// windows.h (through win.h) comes before the headers that build on it.
#include "sys/win.h"

#include <sddl.h>
#include <tlhelp32.h>

#include <fmt/format.h>

#include <array>
#include <thread>
#include <unordered_map>

#include "base/unicode.h"
#include "sys/env.h"
#include "sys/file_version.h"
#include "sys/process_control.h"

namespace {

using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using NtQueryInformationThreadFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
using GetProcessInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
using GetProcessMitigationPolicyFn = BOOL(WINAPI*)(HANDLE, int, PVOID, SIZE_T);
using QueryTagInformationFn = DWORD(WINAPI*)(PCWSTR, int, PVOID);

// Information classes passed by number to NtQueryInformationProcess and NtQueryInformationThread,
// which are themselves resolved from ntdll by name.
constexpr ULONG process_io_priority_class = 33;
constexpr ULONG process_protection_class = 61;
constexpr ULONG thread_basic_information_class = 0;
constexpr ULONG thread_start_address_class = 9;
constexpr int memory_priority_class = 0;  // GetProcessInformation classes
constexpr int power_throttling_class = 4;
constexpr int dep_policy = 0;  // GetProcessMitigationPolicy policies
constexpr int aslr_policy = 1;
constexpr int cfg_policy = 7;
// Caps on how many thread IDs are queried and how many module entries are kept for one process.
constexpr size_t most_threads = 2048;
constexpr size_t most_modules = 4096;
// Byte offset added to a thread's TEB base in thread_service_tags; the 8 bytes read there are
// taken as the thread's tag.
constexpr DWORD tag_offset_in_teb = 0x1720;

// Buffer for GetProcessInformation's power-throttling class; read_limited sets version to 1 before
// the call and reads only bit 0 of the two masks.
struct PowerThrottlingState {
    ULONG version;
    ULONG control_mask;
    ULONG state_mask;
};

// Buffer for the DEP mitigation policy; only bit 0 of flags is read.
struct DepPolicy {
    DWORD flags;
    BOOLEAN permanent;
};

struct ThreadBasics {
    LONG exit_status;
    uint64_t teb_base;
    uint64_t client_process;
    uint64_t client_thread;
    uint64_t affinity;
    LONG priority;
    LONG base_priority;
};
// Pins the layout at 48 bytes: 4 for exit_status, 4 of padding before the 8-aligned teb_base, 32
// for the four 8-byte fields and 8 for the two priorities; thread_service_tags passes sizeof basic
// as the buffer size.
static_assert(sizeof(ThreadBasics) == 48);

// Request and reply for I_QueryTagInformation: pid and tag go in, and name comes back allocated,
// to be released by the caller with LocalFree.
struct TagNameFromTag {
    DWORD pid;
    DWORD tag;
    DWORD tag_type;
    PWSTR name;
};

// Resolved on the first call and cached; null when the export is not found, which the callers here
// check before use.
NtQueryInformationProcessFn query_process() {
    static const auto fn = find_function<NtQueryInformationProcessFn>(L"ntdll.dll", "NtQueryInformationProcess");
    return fn;
}

NtQueryInformationThreadFn query_thread() {
    static const auto fn = find_function<NtQueryInformationThreadFn>(L"ntdll.dll", "NtQueryInformationThread");
    return fn;
}

// Turns a bool into the 1 or 0 stored in flag fields such as elevated, in_job and the mitigation
// flags.
uint8_t tri(bool value) { return value ? 1 : 0; }

// Renders a SID as text; the system-allocated string is released with LocalFree after it is copied
// to UTF-8, and a failed conversion gives none.
std::optional<std::string> sid_text(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return std::nullopt;
    std::string result = from_wide(text);
    LocalFree(text);
    return result;
}

// The identifier of this program's own token user.
std::optional<std::string> own_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
    UniqueHandle token(raw);
    // 1024 bytes, 8-aligned so that the TOKEN_USER header and the SID it points into can be read
    // in place; a reply too large for it makes GetTokenInformation fail and gives none.
    alignas(8) std::array<BYTE, 1024> buffer{};
    DWORD got = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), buffer.size(), &got)) return std::nullopt;
    return sid_text(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// Names the account behind a SID. SIDs starting with S-1-5-21- are not looked up. One equal to
// this program's own user is named from USERNAME and USERDOMAIN as domain\name, or as the name
// alone when there is no domain. Any other, including when the own SID cannot be read, is shown as
// another account. Remaining SIDs go through LookupAccountSidW with 256-character buffers, and a
// failed lookup gives none.
std::optional<std::string> user_text(PSID sid, const std::string& text) {
    if (text.starts_with("S-1-5-21-")) {
        if (text != own_sid()) return fmt::format("Another account ({})", text);
        const std::string name = env_var("USERNAME").value_or("");
        const std::string domain = env_var("USERDOMAIN").value_or("");
        return domain.empty() ? name : fmt::format("{}\\{}", domain, name);
    }
    std::array<wchar_t, 256> name{};
    std::array<wchar_t, 256> domain{};
    DWORD name_size = name.size();
    DWORD domain_size = domain.size();
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid, name.data(), &name_size, domain.data(), &domain_size, &use)) return std::nullopt;
    const std::string n = from_wide(name.data());
    const std::string d = from_wide(domain.data());
    return d.empty() ? n : fmt::format("{}\\{}", d, n);
}

// Fills sid, user, integrity, elevated and elevation_type from the process token; each field is
// set only if its own query succeeds, and a token that cannot be opened leaves all of them unset.
void read_token(HANDLE process, ProcessDeepDetails& d) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return;
    UniqueHandle token(raw);
    alignas(8) std::array<BYTE, 1024> buffer{};
    DWORD got = 0;
    if (GetTokenInformation(token.get(), TokenUser, buffer.data(), buffer.size(), &got)) {
        PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        d.sid = sid_text(sid);
        if (d.sid) d.user = user_text(sid, *d.sid);
    }
    // Clears what the user query left in the buffer before it is reused for the integrity label.
    buffer.fill(0);
    if (GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), buffer.size(), &got)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
        // The integrity level is the last sub-authority of the label SID; a SID with no
        // sub-authorities leaves integrity unset.
        const UCHAR count = *GetSidSubAuthorityCount(sid);
        if (count > 0) d.integrity = *GetSidSubAuthority(sid, count - 1);
    }
    TOKEN_ELEVATION elevation{};
    if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &got))
        d.elevated = tri(elevation.TokenIsElevated != 0);
    TOKEN_ELEVATION_TYPE type{};
    if (GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &got))
        d.elevation_type = static_cast<uint32_t>(type);
}

// Reads what limited query rights allow: machine types, protection byte, priority class, affinity,
// job membership, eco mode and memory priority.
void read_limited(HANDLE process, ProcessDeepDetails& d) {
    static const auto wow64 = find_function<IsWow64Process2Fn>(L"kernel32.dll", "IsWow64Process2");
    USHORT process_machine = 0;
    USHORT native_machine = 0;
    if (wow64 && wow64(process, &process_machine, &native_machine))
        d.machine = std::pair<uint16_t, uint16_t>{process_machine, native_machine};
    if (const auto query = query_process()) {
        UCHAR protection = 0;
        // NT status values of 0 or above count as success.
        if (query(process, process_protection_class, &protection, sizeof protection, nullptr) >= 0)
            d.protection = protection;
    }
    // GetPriorityClass returns 0 on failure, so 0 is never stored.
    if (const DWORD cls = GetPriorityClass(process); cls != 0) d.priority_class = cls;
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    // A zero process mask is treated as a failed read and leaves affinity unset.
    if (GetProcessAffinityMask(process, &process_mask, &system_mask) && process_mask != 0)
        d.affinity = std::pair<uint64_t, uint64_t>{process_mask, system_mask};
    BOOL in_job = FALSE;
    if (IsProcessInJob(process, nullptr, &in_job)) d.in_job = tri(in_job != FALSE);
    static const auto information = find_function<GetProcessInformationFn>(L"kernel32.dll", "GetProcessInformation");
    if (information) {
        PowerThrottlingState power{};
        power.version = 1;
        if (information(process, power_throttling_class, &power, sizeof power))
            d.eco = tri((power.control_mask & power.state_mask & 1) != 0);
        ULONG memory = 0;
        if (information(process, memory_priority_class, &memory, sizeof memory)) d.memory_priority = memory;
    }
}

// Reads what needs full query rights: mitigation policies, I/O priority and GUI object counts.
void read_full(HANDLE process, ProcessDeepDetails& d) {
    static const auto policy = find_function<GetProcessMitigationPolicyFn>(L"kernel32.dll", "GetProcessMitigationPolicy");
    if (policy) {
        DepPolicy dep{};
        if (policy(process, dep_policy, &dep, sizeof dep)) d.dep = tri((dep.flags & 1) != 0);
        DWORD aslr = 0;
        if (policy(process, aslr_policy, &aslr, sizeof aslr)) {
            // ASLR counts as on when either low bit is set, and bit 2 sets high_entropy; for
            // example, a value of 5 gives 1 for both.
            d.aslr = tri((aslr & 3) != 0);
            d.high_entropy = tri((aslr & 4) != 0);
        }
        DWORD cfg = 0;
        if (policy(process, cfg_policy, &cfg, sizeof cfg)) d.cfg = tri((cfg & 1) != 0);
    }
    if (const auto query = query_process()) {
        ULONG io = 0;
        if (query(process, process_io_priority_class, &io, sizeof io, nullptr) >= 0) d.io_priority = io;
    }
    const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
    // GetGuiResources returns 0 both on failure and for a process without GUI objects, so both
    // counts are stored only when at least one of them is nonzero.
    if (gdi != 0 || user != 0) {
        d.gdi_objects = gdi;
        d.user_objects = user;
    }
}

}  // namespace

// Without even limited query rights the details come back empty. The full handle is optional and
// only adds read_full's fields. The folder is read last, through a separate handle that also needs
// rights to read memory.
ProcessDeepDetails read_process_deep_details(uint32_t pid) {
    ProcessDeepDetails d;
    UniqueHandle limited(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!limited) return d;
    UniqueHandle full(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    read_token(limited.get(), d);
    read_limited(limited.get(), d);
    if (full) read_full(full.get(), d);
    const CheckedProcess readable = open_process_checked(pid, 0, process_query_limited_information | process_vm_read);
    if (readable) d.folder = read_process_parameters(readable.handle);
    return d;
}

// Up to five snapshot attempts are made 20 ms apart, which is at most 80 ms of waiting; if every
// attempt fails, the listing carries only the message from handles_denied_text.
ModuleListing list_loaded_modules(uint32_t pid, bool elevated) {
    ModuleListing listing;
    UniqueHandle snapshot;
    for (int attempt = 0; attempt < 5 && !snapshot; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        snapshot = UniqueHandle(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid));
    }
    if (!snapshot) {
        listing.message = handles_denied_text("its loaded files", elevated);
        return listing;
    }
    std::unordered_map<std::string, std::optional<std::string>> makers;  // by lower-cased path
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more && listing.modules.size() < most_modules;
         more = Module32NextW(snapshot.get(), &entry)) {
        LoadedModule m;
        m.name = from_wide(entry.szModule);
        m.path = from_wide(entry.szExePath);
        m.base = reinterpret_cast<uintptr_t>(entry.modBaseAddr);
        m.size = entry.modBaseSize;
        // Company names are cached per lower-cased path, so the version strings of a file listed
        // more than once are read only once.
        const std::string key = unicode_lower(m.path);
        auto found = makers.find(key);
        if (found == makers.end()) found = makers.emplace(key, file_version_strings(m.path).company).first;
        m.maker = found->second;
        listing.modules.push_back(std::move(m));
        // Resets the entry and sets dwSize again before each next call, so no field of the
        // previous module carries over.
        entry = MODULEENTRY32W{};
        entry.dwSize = sizeof entry;
    }
    sort_modules(listing.modules);
    return listing;
}

// Maps thread ID to start address, trying full query rights first and then limited rights. Threads
// that cannot be opened, or that report address 0, are left out. Only the first most_threads IDs
// are tried.
std::map<uint32_t, uint64_t> thread_start_addresses(const std::vector<uint32_t>& thread_ids) {
    std::map<uint32_t, uint64_t> addresses;
    const auto query = query_thread();
    if (!query) return addresses;
    for (size_t i = 0; i < thread_ids.size() && i < most_threads; ++i) {
        UniqueHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, thread_ids[i]));
        if (!thread) thread = UniqueHandle(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread_ids[i]));
        if (!thread) continue;
        uint64_t address = 0;
        if (query(thread.get(), thread_start_address_class, &address, sizeof address, nullptr) >= 0 && address != 0)
            addresses[thread_ids[i]] = address;
    }
    return addresses;
}

// Maps thread ID to the service name that its tag resolves to; threads without a readable nonzero
// tag, or whose tag lookup fails, are left out.
std::map<uint32_t, std::string> thread_service_tags(uint32_t pid, const std::vector<uint32_t>& thread_ids) {
    std::map<uint32_t, std::string> services;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    // advapi32 is loaded with the program; it is not loaded for this.
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    // If advapi32 or its I_QueryTagInformation export is not found, or the process cannot be
    // opened for memory reads, the result is empty.
    const auto query_tag = advapi ? reinterpret_cast<QueryTagInformationFn>(
                                        reinterpret_cast<void*>(GetProcAddress(advapi, "I_QueryTagInformation")))
                                  : nullptr;
    const auto query = query_thread();
    if (!process || !query_tag || !query) return services;
    std::map<uint64_t, std::string> names;  // by tag, within this call
    for (size_t i = 0; i < thread_ids.size() && i < most_threads; ++i) {
        UniqueHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread_ids[i]));
        if (!thread) continue;
        ThreadBasics basic{};
        if (query(thread.get(), thread_basic_information_class, &basic, sizeof basic, nullptr) < 0 || basic.teb_base == 0)
            continue;
        uint64_t tag = 0;
        SIZE_T read = 0;
        // A failed read, a short read or a zero tag skips the thread.
        if (!ReadProcessMemory(process.get(), reinterpret_cast<LPCVOID>(basic.teb_base + tag_offset_in_teb), &tag,
                               sizeof tag, &read) ||
            read != sizeof tag || tag == 0)
            continue;
        auto known = names.find(tag);
        if (known == names.end()) {
            TagNameFromTag request{};
            request.pid = pid;
            // Only the low 32 bits of the tag are passed in the request.
            request.tag = static_cast<DWORD>(tag);
            if (query_tag(nullptr, 1, &request) != ERROR_SUCCESS || !request.name) continue;
            // The returned name is read up to at most 4096 characters, then released.
            const std::string name = from_wide(std::wstring_view(request.name, wcsnlen(request.name, 4096)));
            LocalFree(request.name);
            // Cached by tag, so threads that share a tag cost one lookup; a failed lookup is not
            // cached and is tried again for the next thread with that tag.
            known = names.emplace(tag, name).first;
        }
        services[thread_ids[i]] = known->second;
    }
    return services;
}
