// The NT process-list walk, fed any bytes at any length: it never reads past the buffer it was
// given (the buffer is a heap block of exactly the input's size, which AddressSanitizer
// guards), and what it gives fits in that buffer.
//
// Input: 4 bytes of the pid whose detail is asked for (0: none), then the list. A name's
// address is written as its offset in the list and moved to where the list lies, as Windows
// gives real addresses.
#include "sys/process_list.h"

#include <cstring>
#include <memory>

#include "fuzz_check.h"

namespace {

// Makes the name addresses of the records the walk reaches absolute; the walk itself is the
// parser's, so records it would not reach are left alone.
void place_names(std::byte* list, size_t size) {
    const auto base = reinterpret_cast<uintptr_t>(list);
    size_t offset = 0;
    while (size >= sizeof(NtProcessRecord) && offset <= size - sizeof(NtProcessRecord)) {
        NtProcessRecord r;
        std::memcpy(&r, list + offset, sizeof r);
        if (r.image_name.buffer != 0) r.image_name.buffer += base;
        std::memcpy(list + offset, &r, sizeof r);
        if (r.next_entry_offset == 0 || r.next_entry_offset > size - offset) break;
        offset += r.next_entry_offset;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t details_pid = 0;
    std::memcpy(&details_pid, data, 4);
    const size_t list_size = size - 4;
    const auto list = std::make_unique<std::byte[]>(list_size);
    if (list_size > 0) std::memcpy(list.get(), data + 4, list_size);
    place_names(list.get(), list_size);

    const ProcessList parsed = parse_process_list(std::span<const std::byte>(list.get(), list_size),
                                                  details_pid ? std::optional(details_pid) : std::nullopt);
    for (const ProcessReading& p : parsed.processes) {
        fuzz_check(p.pid != 0, "the Idle process (pid 0) is left out");
        fuzz_check(!p.name || p.name->size() <= list_size / 2 * 3, "a name fits in the buffer");
    }
    if (parsed.detail) {
        fuzz_check(parsed.detail->pid == details_pid, "the detail is the asked-for process's");
        fuzz_check(parsed.detail->threads.size() * sizeof(NtThreadRecord) <= list_size, "its threads fit in the buffer");
    }
    return 0;
}
