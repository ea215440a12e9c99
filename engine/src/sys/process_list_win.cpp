/*
 * Fills a caller-kept buffer with the system's process snapshot from NtQuerySystemInformation,
 * found in ntdll at run time, and hands the filled bytes to parse_process_list. The static_asserts
 * tie the platform headers' process and thread records to NtProcessRecord and NtThreadRecord field
 * by field, so the parser reads the same layout. The query repeats with a larger buffer while it
 * reports a length mismatch. The buffer stays in list_buffer, so later calls start at the size
 * last needed.
 */
#include "sys/process_list.h"

#include <algorithm>

#include "sys/win.h"

#include <winternl.h>

// mingw's reduced declarations agree with ours where they overlap.
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, CreateTime) == offsetof(NtProcessRecord, create_time));
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, ImageName) == offsetof(NtProcessRecord, image_name));
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, UniqueProcessId) == offsetof(NtProcessRecord, unique_process_id));
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, SessionId) == offsetof(NtProcessRecord, session_id));
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, VirtualMemoryCounters) ==
              offsetof(NtProcessRecord, peak_virtual_size));
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, IoCounters) == offsetof(NtProcessRecord, read_operation_count));
static_assert(sizeof(SYSTEM_PROCESS_INFORMATION) == sizeof(NtProcessRecord));
static_assert(offsetof(SYSTEM_THREAD_INFORMATION, ClientId) == offsetof(NtThreadRecord, client_process));
static_assert(offsetof(SYSTEM_THREAD_INFORMATION, ThreadState) == offsetof(NtThreadRecord, thread_state));
static_assert(sizeof(SYSTEM_THREAD_INFORMATION) == sizeof(NtThreadRecord));

namespace {
using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG system_process_information = 5;
constexpr LONG length_mismatch = static_cast<LONG>(0xC0000004);
// A list this large means something is wrong; give up rather than grow without end.
constexpr size_t largest_buffer_bytes = 256 * 1024 * 1024;
}  // namespace

ProcessList read_process_list(ProcessListBuffer& list_buffer, std::optional<uint32_t> details_pid) {
    // Words of 64 bits give the buffer the 8-byte alignment that the records' 64-bit fields need.
    std::vector<uint64_t>& buffer = list_buffer.nt;
    // Looked up once; when ntdll lacks the export, every call returns an empty list.
    static const auto query =
        find_function<NtQuerySystemInformationFn>(L"ntdll.dll", "NtQuerySystemInformation");
    if (!query) return {};
    if (buffer.empty()) buffer.assign(process_buffer_initial_bytes / 8, 0);
    for (;;) {
        const size_t bytes = buffer.size() * 8;
        ULONG returned = 0;
        const LONG status =
            query(system_process_information, buffer.data(), static_cast<ULONG>(bytes), &returned);
        if (status == length_mismatch) {
            const size_t grown = grown_process_buffer_bytes(bytes, returned);
            // A size past the cap ends the read with an empty list instead of another try.
            if (grown > largest_buffer_bytes) return {};
            buffer.resize(grown / 8, 0);
            continue;
        }
        if (status < 0) return {};
        // Bounded by both the buffer and the count the call reported, so the parser never reads
        // bytes beyond either.
        const size_t usable = std::min<size_t>(bytes, returned);
        return parse_process_list(std::as_bytes(std::span(buffer)).first(usable), details_pid);
    }
}
