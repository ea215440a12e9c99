// The NT process list walk: plain logic over bytes, built in both trees so it is tested
// natively.
#include "sys/process_list.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/numbers.h"
#include "base/wide.h"

namespace {

// A thread counts as suspended when it is in the thread_waiting state with the wait_suspended
// reason; thread_initialized marks a state that says nothing yet.
constexpr uint32_t thread_initialized = 0;
constexpr uint32_t thread_waiting = 5;
constexpr uint32_t wait_suspended = 5;

// Signed NT times and counters below 1 count as 0.
uint64_t positive(int64_t value) { return value > 0 ? static_cast<uint64_t>(value) : 0; }

// Copies one thread record into a row; the thread ID is the low 32 bits of client_thread, and
// negative times become 0.
ThreadRow thread_row(const NtThreadRecord& t) {
    ThreadRow row;
    row.kernel_time = positive(t.kernel_time);
    row.user_time = positive(t.user_time);
    row.create_time = positive(t.create_time);
    row.start_address = t.start_address;
    row.tid = static_cast<uint32_t>(t.client_thread);
    row.state = t.thread_state;
    row.wait_reason = t.wait_reason;
    row.priority = t.priority;
    row.base_priority = t.base_priority;
    row.context_switches = t.context_switches;
    return row;
}

// Copies the full counters of the one process whose detail was asked for; pid is passed in rather
// than read again from the record.
ProcessDetail process_detail_of(const NtProcessRecord& r, uint32_t pid) {
    ProcessDetail d;
    d.start_time = positive(r.create_time);
    d.virtual_size = r.virtual_size;
    d.peak_virtual_size = r.peak_virtual_size;
    d.working_set = r.working_set_size;
    d.peak_working_set = r.peak_working_set_size;
    d.pagefile_usage = r.pagefile_usage;
    d.paged_pool = r.quota_paged_pool_usage;
    d.nonpaged_pool = r.quota_non_paged_pool_usage;
    d.cycle_time = r.cycle_time;
    d.kernel_time = positive(r.kernel_time);
    d.user_time = positive(r.user_time);
    d.read_ops = positive(r.read_operation_count);
    d.write_ops = positive(r.write_operation_count);
    d.other_ops = positive(r.other_operation_count);
    d.other_bytes = positive(r.other_transfer_count);
    d.thread_count = r.number_of_threads;
    d.handle_count = r.handle_count;
    d.session_id = r.session_id;
    d.page_faults = r.page_fault_count;
    d.hard_faults = r.hard_fault_count;
    d.base_priority = r.base_priority;
    d.pid = pid;
    return d;
}

}  // namespace

// The next buffer size is the larger of the current and the returned size, plus 0x20000 bytes,
// rounded up to a multiple of 8; for example, 1000 and 5000 give 136072.
size_t grown_process_buffer_bytes(size_t current_bytes, size_t returned_bytes) {
    const size_t wanted = std::max(current_bytes, returned_bytes) + 0x20000;
    return (wanted + 7) / 8 * 8;
}

// Copies the text of a counted string whose header lies at offset and whose pointer points into
// data itself. The header and the whole text must fall inside data, or the result is none. A null
// or empty string also gives none.
std::optional<std::u16string> nt_string_in(std::span<const std::byte> data, size_t offset) {
    if (offset > data.size() || data.size() - offset < sizeof(NtUnicodeString)) return std::nullopt;
    const auto s = read_at<NtUnicodeString>(data, offset);
    if (s.buffer == 0 || s.length == 0) return std::nullopt;
    const auto base = reinterpret_cast<uintptr_t>(data.data());
    if (s.buffer < base) return std::nullopt;
    const uint64_t start = s.buffer - base;
    if (start > data.size() || data.size() - start < s.length) return std::nullopt;
    // The length is in bytes, and an odd last byte is dropped.
    std::u16string text(s.length / 2, u'\0');
    std::memcpy(text.data(), data.data() + start, text.size() * 2);
    return text;
}

// Walks the chained records, following each next_entry_offset and stopping at 0 or at an offset
// past the data. Records with pid 0 are not listed but are still followed. Threads are read only
// when they fit before the next record, or before the end of the data for the last one.
ProcessList parse_process_list(std::span<const std::byte> data, std::optional<uint32_t> details_pid) {
    ProcessList list;
    const size_t usable = data.size();
    size_t offset = 0;
    // The size is checked before the subtraction, so data shorter than one record yields an empty
    // list.
    while (usable >= sizeof(NtProcessRecord) && offset <= usable - sizeof(NtProcessRecord)) {
        const auto r = read_at<NtProcessRecord>(data, offset);
        const auto pid = static_cast<uint32_t>(r.unique_process_id);
        if (pid != 0) {
            // The thread records must lie inside this record's own stretch of the list.
            size_t end = usable;
            if (r.next_entry_offset != 0 && r.next_entry_offset <= usable - offset) end = offset + r.next_entry_offset;
            // Computed in 64 bits so that a large thread count cannot wrap the product.
            const uint64_t threads_end = offset + sizeof(NtProcessRecord) +
                                         uint64_t{sizeof(NtThreadRecord)} * r.number_of_threads;
            const bool threads_fit = r.number_of_threads != 0 && threads_end <= end;
            const size_t first_thread = offset + sizeof(NtProcessRecord);
            auto thread_at = [&](uint32_t i) {
                return read_at<NtThreadRecord>(data, first_thread + size_t{i} * sizeof(NtThreadRecord));
            };

            ProcessReading p;
            if (auto name = nt_string_in(data, offset + offsetof(NtProcessRecord, image_name))) {
                p.name = utf16_to_utf8(*name);
            }
            p.pid = pid;
            p.parent_pid = static_cast<uint32_t>(r.inherited_from_unique_process_id);
            p.start_time = positive(r.create_time);
            p.cpu_time = saturating_add(positive(r.kernel_time), positive(r.user_time));
            p.io_bytes = saturating_add(positive(r.read_transfer_count), positive(r.write_transfer_count));
            p.write_bytes = positive(r.write_transfer_count);
            p.private_bytes = positive(r.working_set_private_size);
            // A private size of 0 next to a nonzero working set is marked unknown.
            p.memory_known = p.private_bytes != 0 || r.working_set_size == 0;
            p.threads = r.number_of_threads;
            p.handles = r.handle_count;
            p.session_id = r.session_id;
            p.base_priority = r.base_priority;
            if (threads_fit) {
                // Suspended only if every thread waits with the suspended reason. The state counts
                // as known once any thread is past thread_initialized. A process with no threads
                // counts as known, and threads that do not fit make it unknown.
                p.suspended = true;
                bool any_state = false;
                for (uint32_t i = 0; i < r.number_of_threads; ++i) {
                    const auto t = thread_at(i);
                    p.suspended = p.suspended && t.thread_state == thread_waiting && t.wait_reason == wait_suspended;
                    any_state = any_state || t.thread_state != thread_initialized;
                }
                p.suspended_known = any_state;
            } else {
                p.suspended_known = r.number_of_threads == 0;
            }
            list.processes.push_back(std::move(p));

            if (details_pid && *details_pid == pid) {
                list.detail = process_detail_of(r, pid);
                if (threads_fit) {
                    for (uint32_t i = 0; i < r.number_of_threads; ++i) list.detail->threads.push_back(thread_row(thread_at(i)));
                }
            }
        }
        // Stops at the last record, or at an offset that would leave the data.
        if (r.next_entry_offset == 0 || r.next_entry_offset > usable - offset) break;
        offset += r.next_entry_offset;
    }
    return list;
}
