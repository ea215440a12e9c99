// A kernel trace event of any kind (first byte) with any description and payload (the length of
// the TRACE_EVENT_INFO in the next two bytes, the event's user data after it): the description
// never yields more properties than fit, property reads stay inside the payload, and one event
// counts at most once.
#include <cstring>
#include <memory>

#include "activity/trace_decode.h"
#include "base/text.h"
#include "fuzz_check.h"

namespace {

constexpr uint16_t kinds[] = {10, 11, 12, 15, 16, 26, 27, 42, 43, 58, 59, 10, 11, 26, 42, 59};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t selector = data[0];
    // The info length is bytes 1 and 2, low byte first, capped at what follows the header. For
    // example, size 10 with a length of 0x0100 gives info_size 7 and leaves data_size 0.
    const size_t info_size = std::min<size_t>(data[1] | size_t{data[2]} << 8, size - 3);
    const size_t data_size = size - 3 - info_size;
    const auto info = std::make_unique<std::byte[]>(info_size + 1);
    const auto payload = std::make_unique<std::byte[]>(data_size + 1);
    std::memcpy(info.get(), data + 3, info_size);
    std::memcpy(payload.get(), data + 3 + info_size, data_size);
    const std::span<const std::byte> info_bytes(info.get(), info_size);
    const std::span<const std::byte> user_data(payload.get(), data_size);
    const uint32_t pointer_size = selector & 1 ? 8 : 4;

    const std::vector<EventProperty> properties = event_properties(info_bytes);
    fuzz_check(info_size < event_info_header ? properties.empty()
                                             : properties.size() <= (info_size - event_info_header) / event_property_size,
               "only properties that fit");
    const EventLayout layout = build_event_layout(properties, pointer_size);
    for (const auto& [name, slot] : layout.fixed) {
        fuzz_check(slot.size > 0, "a fixed property has a size");
        const auto value = read_integer_property(user_data, layout, name);
        const bool integer = slot.size == 1 || slot.size == 2 || slot.size == 4 || slot.size == 8;
        fuzz_check(!value || (integer && slot.offset + slot.size <= data_size), "integers only from inside the data");
        // Any bits above the slot's width must be zero. An 8-byte slot is exempt because shifting
        // by 64 would be undefined.
        fuzz_check(!value || slot.size == 8 || *value >> (8 * slot.size) == 0, "an integer fits its size");
        const auto bytes = read_bytes_property(user_data, layout, name);
        fuzz_check(!bytes || (bytes->size() == slot.size && bytes->data() >= user_data.data() &&
                              bytes->data() + bytes->size() <= user_data.data() + data_size),
                   "bytes only from inside the data");
    }
    for (const auto& [name, offset] : layout.strings) {
        const auto text = read_string_property(user_data, layout, name);
        fuzz_check(!text || (offset <= data_size && is_valid_utf8(*text)), "strings inside the data, as UTF-8");
    }

    // The same bytes through the consumer, as Windows' description of the event.
    const SharedTraceState shared = new_shared_trace_state(std::nullopt);
    // The lookup acts like a two-call size query. With no buffer, or one too small, it reports the
    // needed size and the insufficient-buffer code. Otherwise it copies the info bytes.
    TraceConsumer consumer(shared, [&](const TraceEventRecord&, std::byte* buffer, uint32_t& asked) -> uint32_t {
        const auto needed = static_cast<uint32_t>(info_size);
        if (!buffer || asked < needed) {
            asked = needed;
            return error_insufficient_buffer;
        }
        if (needed) std::memcpy(buffer, info.get(), needed);
        asked = needed;
        return 0;
    });
    TraceEventRecord record;
    const uint16_t id = kinds[selector >> 1 & 15];
    record.provider = (selector >> 1 & 15) < 5 ? TraceProvider::File : TraceProvider::Network;
    record.id = id;
    record.pid = 4;
    record.flags = selector & 1 ? trace_flag_64_bit : 0;
    record.user_data = user_data;
    // The same record goes in twice, so an event counted more than once per delivery would push
    // the total past 2.
    on_trace_event(record, consumer);
    on_trace_event(record, consumer);
    const TraceCounts counts = take_trace_counts(*shared);
    fuzz_check(counts.events <= 2, "each event counts at most once");
    for (const auto& [pid, io] : counts.network) fuzz_check(pid != 0 && io.endpoints.size() <= 1, "one endpoint per event");
    return 0;
}
