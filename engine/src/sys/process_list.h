#pragma once
// The system's process list, read into plain readings: Windows' NT process list
// (NtQuerySystemInformation class 5) or, on Linux, /proc (see procfs.h).
//
// The NT records are parsed by pure functions over bytes, so their layout is tested natively.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One process of the list, as this pass read it.
struct ProcessReading {
    std::optional<std::string> name;  // image name; absent when the list gives none
    uint64_t start_time = 0;          // file time of its creation (100 ns since 1601)
    uint64_t cpu_time = 0;            // kernel + user time, 100 ns units
    uint64_t io_bytes = 0;            // bytes read + written, all I/O
    uint64_t write_bytes = 0;         // bytes written, all I/O
    bool io_known = true;             // false when this pass could not read the two above
    uint64_t private_bytes = 0;       // private working set
    // False where the list gives no private working set for a process that has a working set
    // (Wine gives none), so private_bytes says nothing.
    bool memory_known = true;
    uint32_t pid = 0;
    uint32_t parent_pid = 0;
    uint32_t threads = 0;
    uint32_t handles = 0;
    uint32_t session_id = 0;
    int32_t base_priority = 0;
    bool suspended = false;  // every thread is suspended
    // False when the threads' states could not be read: their records do not fit, or every one
    // reads as just made (Wine reads no thread's state), so suspended says nothing.
    bool suspended_known = true;
};

// One thread of the process chosen for the expert detail.
struct ThreadRow {
    uint64_t kernel_time = 0;  // 100 ns units
    uint64_t user_time = 0;
    uint64_t create_time = 0;  // file time
    uint64_t start_address = 0;
    uint32_t tid = 0;
    uint32_t state = 0;        // NT thread state (5: waiting)
    uint32_t wait_reason = 0;  // NT wait reason (5: suspended)
    int32_t priority = 0;
    int32_t base_priority = 0;
    uint32_t context_switches = 0;
    double switches_per_sec = 0;  // since the previous pass
    float cpu_share = 0;          // of the whole PC's processor time since the previous pass
};

// The expert detail of one process: its threads and raw counters.
struct ProcessDetail {
    std::vector<ThreadRow> threads;
    uint64_t start_time = 0;
    uint64_t virtual_size = 0;
    uint64_t peak_virtual_size = 0;
    uint64_t working_set = 0;
    uint64_t peak_working_set = 0;
    uint64_t pagefile_usage = 0;
    uint64_t paged_pool = 0;
    uint64_t nonpaged_pool = 0;
    uint64_t cycle_time = 0;
    uint64_t kernel_time = 0;
    uint64_t user_time = 0;
    uint64_t read_ops = 0;
    uint64_t write_ops = 0;
    uint64_t other_ops = 0;
    uint64_t other_bytes = 0;
    uint32_t thread_count = 0;
    uint32_t handle_count = 0;
    uint32_t session_id = 0;
    uint32_t page_faults = 0;
    uint32_t hard_faults = 0;
    int32_t base_priority = 0;
    uint32_t pid = 0;
};

struct ProcessList {
    std::vector<ProcessReading> processes;  // in list order; the Idle process (pid 0) left out
    std::optional<ProcessDetail> detail;    // the asked-for process, thread rates not yet set
};

struct ProcfsMemory;  // the Linux reader's: see process_list_posix.cpp

// What the reader keeps between passes: on Windows the buffer the NT list is read into (8-byte
// aligned); on Linux what /proc told of the processes already seen, with their files held open.
struct ProcessListBuffer {
    std::vector<uint64_t> nt;
    std::shared_ptr<ProcfsMemory> procfs;
};

// Reads the process list. details_pid asks for that process's ProcessDetail.
// A failed read gives an empty list.
ProcessList read_process_list(ProcessListBuffer& buffer, std::optional<uint32_t> details_pid);

// ---- The 64-bit NT records (public layout; pointers and handles as u64) ----

struct NtUnicodeString {
    uint16_t length = 0;  // bytes, without a NUL
    uint16_t maximum_length = 0;
    uint32_t padding = 0;
    uint64_t buffer = 0;  // address of the UTF-16 text
};
static_assert(sizeof(NtUnicodeString) == 16);

struct NtProcessRecord {
    uint32_t next_entry_offset;
    uint32_t number_of_threads;
    int64_t working_set_private_size;
    uint32_t hard_fault_count;
    uint32_t number_of_threads_high_watermark;
    uint64_t cycle_time;
    int64_t create_time;
    int64_t user_time;
    int64_t kernel_time;
    NtUnicodeString image_name;
    int32_t base_priority;
    uint32_t padding1;
    uint64_t unique_process_id;
    uint64_t inherited_from_unique_process_id;
    uint32_t handle_count;
    uint32_t session_id;
    uint64_t unique_process_key;
    uint64_t peak_virtual_size;
    uint64_t virtual_size;
    uint32_t page_fault_count;
    uint32_t padding2;
    uint64_t peak_working_set_size;
    uint64_t working_set_size;
    uint64_t quota_peak_paged_pool_usage;
    uint64_t quota_paged_pool_usage;
    uint64_t quota_peak_non_paged_pool_usage;
    uint64_t quota_non_paged_pool_usage;
    uint64_t pagefile_usage;
    uint64_t peak_pagefile_usage;
    uint64_t private_page_count;
    int64_t read_operation_count;
    int64_t write_operation_count;
    int64_t other_operation_count;
    int64_t read_transfer_count;
    int64_t write_transfer_count;
    int64_t other_transfer_count;
};
static_assert(sizeof(NtProcessRecord) == 256);
static_assert(offsetof(NtProcessRecord, create_time) == 0x20);
static_assert(offsetof(NtProcessRecord, image_name) == 0x38);
static_assert(offsetof(NtProcessRecord, unique_process_id) == 0x50);
static_assert(offsetof(NtProcessRecord, peak_virtual_size) == 0x70);
static_assert(offsetof(NtProcessRecord, read_operation_count) == 0xD0);

struct NtThreadRecord {
    int64_t kernel_time;
    int64_t user_time;
    int64_t create_time;
    uint32_t wait_time;
    uint32_t padding1;
    uint64_t start_address;
    uint64_t client_process;  // ClientId.UniqueProcess
    uint64_t client_thread;   // ClientId.UniqueThread
    int32_t priority;
    int32_t base_priority;
    uint32_t context_switches;
    uint32_t thread_state;
    uint32_t wait_reason;
    uint32_t padding2;
};
static_assert(sizeof(NtThreadRecord) == 80);
static_assert(offsetof(NtThreadRecord, start_address) == 0x20);
static_assert(offsetof(NtThreadRecord, priority) == 0x38);

constexpr size_t process_buffer_initial_bytes = 512 * 1024;

// The size the buffer grows to after the list did not fit: the larger of the returned length
// and the current size, plus 128 KiB, rounded up to a multiple of 8.
size_t grown_process_buffer_bytes(size_t current_bytes, size_t returned_bytes);

// Walks an NT process list. `data` is the buffer's usable part (the smaller of its size and the
// returned length), at the address where Windows wrote it: string addresses are checked
// against it. Fewer than 256 bytes give an empty list.
ProcessList parse_process_list(std::span<const std::byte> data, std::optional<uint32_t> details_pid);

// The UTF-16 text of an NT string found at `offset` in `data`, when its address is not null,
// its length not 0 and the whole text lies inside `data`.
std::optional<std::u16string> nt_string_in(std::span<const std::byte> data, size_t offset);
