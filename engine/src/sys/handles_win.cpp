/*
 * Lists the handles another process holds open, with each handle's type name and, where one can be
 * had, its object name. read_open_handles takes a snapshot of the process's handles through
 * NtQueryInformationProcess and maps type indexes to names with the type table from NtQueryObject.
 * It then duplicates each handle into this process and names the copy. Non-file copies are named
 * and closed at once. File copies are gathered and named in one batch by the shared resolver, and
 * the indexes kept alongside put each result back in its row. The skipped and unnamed files
 * together make up list.unnamed.
 */
#include "sys/handles.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "sys/name_resolver.h"
#include "sys/win.h"

namespace {

using NtQueryObjectFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// Each of these statuses is negative as a LONG, so a plain `status < 0` test would also count it
// as failure; that is why they are compared before that check.
constexpr LONG status_info_length_mismatch = static_cast<LONG>(0xC0000004);
constexpr LONG status_buffer_overflow = static_cast<LONG>(0x80000005);
constexpr LONG status_buffer_too_small = static_cast<LONG>(0xC0000023);
// These are information classes: the first two for NtQueryObject (name, types), the third for
// NtQueryInformationProcess (handle list).
constexpr ULONG object_name_information = 1;
constexpr ULONG object_types_information = 3;
constexpr ULONG process_handle_information = 51;

// Looked up once per process on first call. When it is null, object_name gives "" and
// read_type_table gives an empty table.
NtQueryObjectFn query_object() {
    static const auto f = find_function<NtQueryObjectFn>(L"ntdll.dll", "NtQueryObject");
    return f;
}

// Returns the buffer's bytes cut to `size`, never past the vector's own length of 8 bytes per
// element. For a 2048-byte buffer and a size of 4096, the span stays 2048 bytes.
std::span<const std::byte> bytes_of(const std::vector<uint64_t>& buffer, size_t size) {
    return std::as_bytes(std::span(buffer)).first(std::min(size, buffer.size() * 8));
}

// The buffer's address as a number, handed to the parsers together with its bytes.
uint64_t address_of(const std::vector<uint64_t>& buffer) { return reinterpret_cast<uintptr_t>(buffer.data()); }

std::map<uint8_t, std::string> read_type_table() {
    const auto query = query_object();
    if (!query) return {};
    // Tries 32 KiB and doubles up to 2 MiB; the loop stops before 4 MiB. Only a length mismatch
    // leads to a retry. Any other failure, or running out of sizes, gives an empty table.
    for (size_t size = 32768; size < (size_t{4} << 20); size *= 2) {
        // The uint64_t elements give a zeroed, 8-byte-aligned buffer of `size` bytes.
        std::vector<uint64_t> buffer(size / 8, 0);
        ULONG returned = 0;
        // No handle is passed, because the type table is not tied to one object.
        const LONG status = query(nullptr, object_types_information, buffer.data(), static_cast<ULONG>(size), &returned);
        if (status == status_info_length_mismatch) continue;
        if (status < 0) return {};
        return parse_type_table(bytes_of(buffer, size), address_of(buffer));
    }
    return {};
}

// File handles are named on one long-lived thread: naming a pipe-like handle can block until
// its other end answers, which may be never.
NameResolver& file_name_resolver() {
    static NameResolver resolver([](void* handle) { return file_handle_name(handle); },
                                 [](void* handle) { CloseHandle(handle); }, std::chrono::milliseconds(400),
                                 "handle-names");
    return resolver;
}

}  // namespace

std::string object_name(void* handle) {
    const auto query = query_object();
    if (!query) return "";
    // The first try uses 2048 bytes. Only one of the three too-small statuses leads to a second
    // call sized from `needed`.
    std::vector<uint64_t> buffer(2048 / 8, 0);
    ULONG needed = 0;
    LONG status = query(handle, object_name_information, buffer.data(), 2048, &needed);
    if (status == status_buffer_overflow || status == status_info_length_mismatch || status == status_buffer_too_small) {
        // A required size over 64 KiB is refused rather than allocated.
        if (needed > 65536) return "";
        // Rounds the required size up to a multiple of 8 and adds 64 bytes of room. For example, a
        // need of 3001 gives 3008 + 64 = 3072.
        const size_t size = (size_t{needed} + 7) / 8 * 8 + 64;
        buffer.assign(size / 8, 0);
        status = query(handle, object_name_information, buffer.data(), static_cast<ULONG>(size), &needed);
    }
    // This one check covers the first call when no retry was made and also the retry's result.
    if (status < 0) return "";
    return parse_object_name(bytes_of(buffer, buffer.size() * 8), address_of(buffer));
}

std::string file_handle_name(void* handle) {
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
        // GetFinalPathNameByHandleW returns the length it wrote, or the length it needs when 1024
        // units are too few. A result of 0, or of 1024 or more, falls back to the object name.
        std::wstring path(1024, L'\0');
        const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), 1024, 0);
        if (n == 0 || n >= 1024) return object_name(handle);
        return final_path_text(from_wide(std::wstring_view(path.data(), n)));
    }
    // Console and pipe handles get fixed labels without any naming call.
    case FILE_TYPE_CHAR: return "Console or device";
    case FILE_TYPE_PIPE: return "Pipe";
    default: return object_name(handle);
    }
}

std::string named_handle(void* handle, std::string_view type) {
    // Registry keys go through key_name_text. Threads and processes are described by their ids,
    // not their object names.
    if (type == "Key") return key_name_text(object_name(handle));
    if (type == "Thread") return fmt::format("Thread {} of process {}", GetThreadId(handle), GetProcessIdOfThread(handle));
    if (type == "Process") return fmt::format("Process {}", GetProcessId(handle));
    // Handles of these types get an empty name without the object being queried.
    for (const std::string_view unnamed : {"Token", "IRTimer", "IoCompletion", "EtwRegistration", "TpWorkerFactory",
                                           "WaitCompletionPacket"})
        if (type == unnamed) return "";
    return object_name(handle);
}

std::optional<HandleList> read_open_handles(uint32_t pid, size_t limit) {
    static const auto query_process =
        find_function<NtQueryInformationProcessFn>(L"ntdll.dll", "NtQueryInformationProcess");
    if (!query_process) return std::nullopt;
    // If the process cannot be opened with both the query and the duplicate rights, the result is
    // nullopt.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE, FALSE, pid));
    if (!process) return std::nullopt;

    size_t size = 65536;
    std::vector<uint64_t> buffer;
    ULONG returned = 0;
    // Grows the buffer while the query reports a length mismatch, with grown_handle_buffer
    // choosing the next size from the current one and `returned`. A 0 from it, or any other failed
    // status, ends with nullopt.
    while (true) {
        buffer.assign(size / 8, 0);
        returned = 0;
        const LONG status = query_process(process.get(), process_handle_information, buffer.data(),
                                          static_cast<ULONG>(size), &returned);
        if (status >= 0) break;
        if (status != status_info_length_mismatch) return std::nullopt;
        size = grown_handle_buffer(size, returned);
        if (size == 0) return std::nullopt;
    }
    // Only the bytes the query reported are parsed, capped at the buffer size.
    const std::vector<HandleEntry> entries = parse_handle_snapshot(bytes_of(buffer, std::min<size_t>(size, returned)));
    HandleList list;
    // total counts every handle in the snapshot, including those past `limit` that get no row.
    list.total = entries.size();
    const auto types = read_type_table();

    std::vector<size_t> file_rows;
    std::vector<void*> file_copies;
    uint64_t skipped = 0;
    // Makes at most `limit` rows, in snapshot order. An entry that cannot be duplicated still gets
    // a row, with an empty name.
    for (size_t i = 0; i < entries.size() && i < limit; ++i) {
        const HandleEntry& e = entries[i];
        HandleRow row{handle_type_text(types, e.type_index), "", e.handle, e.access};
        const bool file = row.type_name == "File";
        // File handles that is_skipped_file_access flags are never duplicated; they are only
        // counted.
        if (file && is_skipped_file_access(e.access)) {
            ++skipped;
        } else {
            HANDLE copy = nullptr;
            // Success needs both a true return and a non-null copy. The copy keeps the original's
            // access.
            const bool copied = DuplicateHandle(process.get(), reinterpret_cast<HANDLE>(e.handle), GetCurrentProcess(),
                                                &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) &&
                                copy;
            if (copied && file) {
                // The row's index is taken before the row is pushed, so file_rows[i] is the
                // position of the row that file_copies[i] belongs to.
                file_rows.push_back(list.rows.size());
                file_copies.push_back(copy);
            } else if (copied) {
                row.name = named_handle(copy, row.type_name);
                // Non-file copies are closed right after naming. File copies are not closed in
                // this function; they go to the resolver, which was built with a closer.
                CloseHandle(copy);
            }
        }
        list.rows.push_back(std::move(row));
    }

    uint64_t unnamed_files = 0;
    if (!file_copies.empty()) {
        // names is indexed like file_copies. An empty optional means no name came back for that
        // file, and its row keeps an empty name.
        std::vector<std::optional<std::string>> names = file_name_resolver().resolve(file_copies);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i])
                list.rows[file_rows[i]].name = std::move(*names[i]);
            else
                ++unnamed_files;
        }
    }
    // The sum counts only the skipped files and the files the resolver could not name. Other rows
    // with empty names are not included.
    list.unnamed = skipped + unnamed_files;
    return list;
}
