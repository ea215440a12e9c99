#pragma once
// The slow, per-process reads of the expert view: a process's token, machine, protection,
// priorities and exploit protection; its loaded files; its threads' start addresses and
// service tags. None fails: what cannot be read is absent or not known.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A tri-state byte: 0 no, 1 yes, 2 not known.
inline constexpr uint8_t tri_unknown = 2;

struct ProcessDeepDetails {
    std::optional<std::pair<uint64_t, uint64_t>> affinity;  // process and system masks
    std::optional<std::string> user;
    std::optional<std::string> sid;
    std::optional<std::string> folder;  // working folder
    std::optional<uint32_t> integrity;  // the integrity label's last sub-authority
    std::optional<uint32_t> priority_class;  // Windows' class value (0x20 normal, ...)
    std::optional<uint32_t> io_priority;     // 0 very low .. 4 critical
    std::optional<uint32_t> memory_priority;  // 1 .. 5
    std::optional<uint32_t> gdi_objects;
    std::optional<uint32_t> user_objects;
    uint32_t elevation_type = 0;  // 1 default, 2 full, 3 limited; 0 not known
    std::optional<std::pair<uint16_t, uint16_t>> machine;  // process machine (0: native), native machine
    std::optional<uint8_t> protection;  // type in bits 0-2, signer in bits 4-7
    uint8_t aslr = tri_unknown;
    uint8_t high_entropy = tri_unknown;
    uint8_t elevated = tri_unknown;
    uint8_t dep = tri_unknown;
    uint8_t cfg = tri_unknown;
    uint8_t eco = tri_unknown;
    uint8_t in_job = tri_unknown;
    bool operator==(const ProcessDeepDetails&) const = default;
};

struct LoadedModule {
    std::string name;  // file name
    std::string path;
    std::optional<std::string> maker;  // company name from the version resource
    uint64_t base = 0;
    uint32_t size = 0;
    bool operator==(const LoadedModule&) const = default;
};

// The loaded files sorted by name without regard to case, or a message for the user.
struct ModuleListing {
    std::vector<LoadedModule> modules;
    std::optional<std::string> message;
    bool operator==(const ModuleListing&) const = default;
};

// Machine values of the PE format and IsWow64Process2.
inline constexpr uint16_t machine_x86 = 0x14C;
inline constexpr uint16_t machine_arm = 0x1C4;
inline constexpr uint16_t machine_x64 = 0x8664;
inline constexpr uint16_t machine_arm64 = 0xAA64;

ProcessDeepDetails read_process_deep_details(uint32_t pid);

// At most 4,096 files, sorted by name without regard to case. `elevated` picks the wording of
// the refusal message.
ModuleListing list_loaded_modules(uint32_t pid, bool elevated);

// Each thread's start address, for at most 2,048 threads; zero answers are left out.
std::map<uint32_t, uint64_t> thread_start_addresses(const std::vector<uint32_t>& thread_ids);

// The service each thread works for, from its service tag; empty where Windows has none.
std::map<uint32_t, std::string> thread_service_tags(uint32_t pid, const std::vector<uint32_t>& thread_ids);

// ---- Plain rules over what was read (both trees) ----

// The Windows machine value of an ELF file's header (x86-64, i386, Arm, AArch64); none for
// another machine or bytes that are not an ELF header.
std::optional<uint16_t> elf_machine(std::span<const std::byte> header);

// The file-backed mappings of a /proc/PID/maps text as loaded files, one per path: the lowest
// address, the span from it to the highest end (capped at 4 GB - 1), no maker. Sorted by name
// without regard to case; at most 4,096.
std::vector<LoadedModule> parse_module_maps(std::string_view maps);

// Sorts loaded files by name without regard to case.
void sort_modules(std::vector<LoadedModule>& modules);

// Why Windows shows nothing of `what` ("its loaded files", "its handles") for a process: only
// for one's own programs without administrator rights, or not even to an administrator.
std::string handles_denied_text(std::string_view what, bool elevated);
