#pragma once
// What the locked-file lookup reads: a path's kind, a folder's entries, the Restart Manager's
// processes for a batch of files and the ids of the processes that have one file open. On Linux
// the stand-ins read /proc (each process's open files and working folder).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The separator that the folder walk joins names with.
#ifdef _WIN32
constexpr char native_separator = '\\';
#else
constexpr char native_separator = '/';
#endif

// Whether the path, links followed, is a folder; none when its attributes cannot be read. A
// symbolic link or junction to a folder counts as a file (it is not walked).
std::optional<bool> path_is_folder(const std::string& path);

// One entry of a folder listing.
struct WalkEntry {
    std::string name;
    bool is_folder = false;
    bool name_surrogate = false;  // a symbolic link, junction or mount point
};

// Lists a folder in the system's order, calling `each` per entry until it returns false.
// A folder that cannot be listed gives no entries; a failure part-way ends the listing.
void list_folder(const std::string& folder, const std::function<bool(const WalkEntry&)>& each);

// One process that the Restart Manager names for a batch of files.
struct RmHolder {
    std::string app_name;
    std::string service_name;
    uint64_t start_time = 0;  // file time
    uint32_t pid = 0;
    uint32_t app_type = 0;  // RM_APP_TYPE
    bool operator==(const RmHolder&) const = default;
};

// The processes that use any of the paths (one Restart Manager session); none when the session
// could not be started, a registration failed or the list could not be had.
std::optional<std::vector<RmHolder>> restart_manager_holders(std::span<const std::string> paths);

// The ids of the processes that have the file (or folder) open, in Windows' order; none when
// it cannot be opened for the query or the query fails.
std::optional<std::vector<uint32_t>> pids_using_file(const std::string& path);

// Brackets one lookup (true at its start, false at its end): on Linux the open files of every
// process are then read from /proc once for the whole lookup instead of once per query. Nothing
// on Windows, whose queries each ask the system.
void cache_open_files(bool on);

// ---- Plain readers of Windows' buffers (both trees) ----

// RM_PROCESS_INFO as Windows lays it out (668 bytes).
struct RmProcessInfo {
    uint32_t pid;
    uint32_t start_low;
    uint32_t start_high;
    char16_t app_name[256];
    char16_t service_name[64];
    uint32_t app_type;
    uint32_t app_status;
    uint32_t session_id;
    int32_t restartable;
};
static_assert(sizeof(RmProcessInfo) == 668);

// The holders of the first `count` entries that fit in the buffer of RM_PROCESS_INFO entries.
std::vector<RmHolder> parse_rm_process_list(std::span<const std::byte> entries, size_t count);

// FILE_PROCESS_IDS_USING_FILE_INFORMATION: a u32 count, then 8-byte entries from byte 8; at
// most 1,023 are read, the low 32 bits of each is a pid, zero ids are skipped.
std::vector<uint32_t> parse_pids_using_file(std::span<const std::byte> buffer);
