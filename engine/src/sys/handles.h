#pragma once
// The open handles of one process with their types, names and access masks: Windows' handle
// snapshot (NtQueryInformationProcess class 51) named through NtQueryObject, file handles on a
// thread of their own with a time limit; on Linux the descriptors under /proc/<pid>/fd.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct HandleRow {
    std::string type_name;  // "File", "Key", ... or "Type {index}"
    std::string name;       // empty when it has none or was not named
    uint64_t handle = 0;
    uint32_t access = 0;
    bool operator==(const HandleRow&) const = default;
};

struct HandleList {
    std::vector<HandleRow> rows;  // snapshot order, at most the limit
    uint64_t total = 0;           // handles in the snapshot
    uint64_t unnamed = 0;         // file handles among rows not named (skipped or too slow)
    bool operator==(const HandleList&) const = default;
};

// None when the process cannot be opened or Windows refuses the snapshot.
std::optional<HandleList> read_open_handles(uint32_t pid, size_t limit);

// ---- Plain readers of Windows' buffers and naming rules (both trees) ----

// One PROCESS_HANDLE_TABLE_ENTRY_INFO.
struct HandleEntry {
    uint64_t handle = 0;
    uint32_t access = 0;
    uint32_t type_index = 0;
    bool operator==(const HandleEntry&) const = default;
};

// PROCESS_HANDLE_SNAPSHOT_INFORMATION: a u64 count, then 40-byte entries from byte 16; only
// whole entries. Empty under 16 bytes.
std::vector<HandleEntry> parse_handle_snapshot(std::span<const std::byte> valid);

// OBJECT_TYPES_INFORMATION at address `base` (names are absolute addresses inside it):
// type index → name.
std::map<uint8_t, std::string> parse_type_table(std::span<const std::byte> buffer, uint64_t base);

// The UNICODE_STRING at the start of an OBJECT_NAME_INFORMATION at address `base`; empty when
// its text is not inside the buffer.
std::string parse_object_name(std::span<const std::byte> buffer, uint64_t base);

// The type name of an index, or "Type {index}".
std::string handle_type_text(const std::map<uint8_t, std::string>& types, uint32_t index);

// File handles with these access masks are never queried (a query may not return).
bool is_skipped_file_access(uint32_t access);

// A registry object name as a key path: "HKLM\…", "HKU\…", "App hive\…".
std::string key_name_text(std::string_view object_name);

// A final path without its long-path prefix: "\\?\UNC\server\share" → "\\server\share".
std::string final_path_text(std::string_view path);

// The snapshot buffer's next size: the larger of `returned` and twice the current size, in
// whole 8-byte units, plus 4,096 bytes; 0 (give up) from 64 MiB on.
size_t grown_handle_buffer(size_t current, size_t returned);

#ifdef _WIN32
// Names of handles of this process (Windows tree only).
std::string object_name(void* handle);
std::string file_handle_name(void* handle);
// A non-file handle named by its type; empty for the types that are never named.
std::string named_handle(void* handle, std::string_view type_name);
#endif
