/*
 * Decodes file and network kernel events into the shared trace counts. For each event kind, keyed
 * by provider, id and version, the consumer asks the describer once for a description. It reads
 * the top-level properties, lays out their fixed offsets up to the first that cannot be known and
 * caches the named slots it needs, remembering failures too. on_trace_event sends file events to
 * count_file_event and network events to count_network_event. These read the slots from the
 * event's user data with bounds checks and update the state under its lock. Every other event only
 * bumps the event count.
 */
#include "activity/trace_decode.h"

#include <algorithm>

namespace {

constexpr uint16_t in_unicode_string = 1;
constexpr uint16_t in_binary = 14;
constexpr uint16_t in_pointer = 16;
constexpr uint16_t in_sid = 19;
constexpr uint32_t complex_flags = 0x7;  // PropertyStruct, PropertyParamLength, PropertyParamCount

uint64_t little_endian(std::span<const std::byte> bytes) {
    uint64_t value = 0;
    // Builds the value from the last byte down, so the first byte ends up lowest. Example: bytes
    // 34 12 give 0x1234.
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | std::to_integer<uint64_t>(bytes[i]);
    return value;
}

uint32_t u32_at(std::span<const std::byte> data, size_t at) { return static_cast<uint32_t>(little_endian(data.subspan(at, 4))); }
uint16_t u16_at(std::span<const std::byte> data, size_t at) { return static_cast<uint16_t>(little_endian(data.subspan(at, 2))); }

// The size of one value of an in-type with a fixed size; 0 when its size is not fixed.
uint64_t in_type_size(uint16_t in_type, uint16_t length, uint32_t pointer_size) {
    switch (in_type) {
        case 3: case 4: return 1;
        case 5: case 6: return 2;
        case 7: case 8: case 11: case 13: case 20: return 4;
        case 9: case 10: case 12: case 17: case 21: return 8;
        case 15: case 18: return 16;
        case in_pointer: return pointer_size;
        // A binary property takes its size from the property's length, and a pointer takes the
        // event's pointer size.
        case in_binary: return length;
        default: return 0;  // SID and anything unknown
    }
}

std::optional<std::span<const std::byte>> bytes_at(std::span<const std::byte> data, const FixedProperty& slot) {
    // The offset is checked first so that data.size() - offset cannot wrap, and then the size is
    // compared with what remains. Example: offset 8 and size 4 in 10 bytes fails, since 4 > 2.
    if (slot.offset > data.size() || slot.size > data.size() - slot.offset) return std::nullopt;
    return data.subspan(slot.offset, slot.size);
}

std::optional<uint64_t> integer_at(std::span<const std::byte> data, const std::optional<FixedProperty>& slot) {
    // Only widths a uint64_t holds whole are read; any other size, or a missing slot, gives none.
    if (!slot || (slot->size != 1 && slot->size != 2 && slot->size != 4 && slot->size != 8)) return std::nullopt;
    const auto bytes = bytes_at(data, *slot);
    if (!bytes) return std::nullopt;
    return little_endian(*bytes);
}

std::optional<std::string> string_at(std::span<const std::byte> data, const std::optional<uint64_t>& offset) {
    // An offset equal to the data's size passes this check, and what it yields is left to
    // wide_string_at.
    if (!offset || *offset > data.size()) return std::nullopt;
    return wide_string_at(data, *offset);
}

std::optional<FixedProperty> slot_of(const EventLayout& layout, const char* name) {
    const auto found = layout.fixed.find(name);
    if (found == layout.fixed.end()) return std::nullopt;
    return found->second;
}

// Takes the layout by value so it can be moved into the slots after every name is looked up.
TraceEventSlots slots_of(EventLayout layout) {
    TraceEventSlots slots;
    slots.file_key = slot_of(layout, "FileKey");
    slots.file_object = slot_of(layout, "FileObject");
    slots.io_size = slot_of(layout, "IOSize");
    slots.pid = slot_of(layout, "PID");
    slots.size = slot_of(layout, "size");
    slots.daddr = slot_of(layout, "daddr");
    slots.dport = slot_of(layout, "dport");
    if (const auto found = layout.strings.find("FileName"); found != layout.strings.end())
        slots.file_name = found->second;
    slots.layout = std::move(layout);
    return slots;
}

bool is_file_event(uint16_t id) { return id == 10 || id == 11 || id == 12 || id == 15 || id == 16; }

bool is_network_event(uint16_t id) {
    switch (id) {
        case 10: case 11: case 26: case 27: case 42: case 43: case 58: case 59: return true;
        default: return false;
    }
}

bool is_send(uint16_t id) { return id == 10 || id == 26 || id == 42 || id == 58; }

void count_file_event(const TraceEventRecord& record, const TraceEventSlots& slots, LockedTraceState& shared) {
    const std::span<const std::byte> data = record.user_data;
    switch (record.id) {
        case 10:
        case 12: {
            // Id 10 stores a name under the file key and id 12 under the file object. Both need
            // the key and the name, or the event is dropped without being counted.
            const auto key = integer_at(data, record.id == 10 ? slots.file_key : slots.file_object);
            auto name = string_at(data, slots.file_name);
            if (!key || !name) return;
            const std::lock_guard lock(shared.lock);
            TraceState& state = shared.state;
            remember_file_name(record.id == 10 ? state.names_by_key : state.names_by_object, *key, std::move(*name));
            // remember_file_name does not count, so the event is counted here, inside the same
            // lock.
            ++state.events;
            return;
        }
        case 11: {
            const auto key = integer_at(data, slots.file_key);
            if (!key) return;
            const std::lock_guard lock(shared.lock);
            forget_file_key(shared.state, *key);
            ++shared.state.events;
            return;
        }
        default: {
            // Missing properties read as 0, so the event still counts but adds 0 bytes when its
            // size is absent.
            const uint64_t object = integer_at(data, slots.file_object).value_or(0);
            const uint64_t key = integer_at(data, slots.file_key).value_or(0);
            const uint64_t bytes = integer_at(data, slots.io_size).value_or(0);
            const std::lock_guard lock(shared.lock);
            // Id 16 counts as a write, and the other ids reaching here count as reads.
            count_file_io(shared.state, record.pid, object, key, bytes, record.id == 16);
        }
    }
}

void count_network_event(const TraceEventRecord& record, const TraceEventSlots& slots, LockedTraceState& shared) {
    const std::span<const std::byte> data = record.user_data;
    // The payload's PID property is preferred, and the record's own pid is used only when that
    // property cannot be read.
    const auto pid = integer_at(data, slots.pid);
    const uint64_t bytes = integer_at(data, slots.size).value_or(0);
    std::optional<SocketAddress> remote;
    const auto address = slots.daddr ? bytes_at(data, *slots.daddr) : std::nullopt;
    const auto port = slots.dport && slots.dport->size == 2 ? bytes_at(data, *slots.dport) : std::nullopt;
    // An address is taken only when it is 4 or 16 bytes and a 2-byte port lies in the data.
    // Otherwise the event is counted but adds no bytes.
    if (address && (address->size() == 4 || address->size() == 16) && port) {
        SocketAddress endpoint;
        endpoint.ip.v6 = address->size() == 16;
        std::transform(address->begin(), address->end(), endpoint.ip.bytes.begin(),
                       [](std::byte b) { return std::to_integer<uint8_t>(b); });
        // The port is built high byte first. Example: bytes 01 BB give 443.
        endpoint.port = static_cast<uint16_t>(std::to_integer<uint16_t>((*port)[0]) << 8 | std::to_integer<uint16_t>((*port)[1]));
        remote = endpoint;
    }
    const std::lock_guard lock(shared.lock);
    if (!remote) {
        ++shared.state.events;
        return;
    }
    count_network_io(shared.state, pid ? static_cast<uint32_t>(*pid) : record.pid, bytes, *remote, is_send(record.id));
}

}  // namespace

std::vector<EventProperty> event_properties(std::span<const std::byte> info) {
    std::vector<EventProperty> properties;
    // A buffer shorter than the fixed header gives no properties.
    if (info.size() < event_info_header) return properties;
    const uint32_t count = u32_at(info, 104);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = event_info_header + size_t{i} * event_property_size;
        // An entry reaching past the buffer ends the list, so a cut-short description still yields
        // the properties before it.
        if (at + event_property_size > info.size()) break;
        EventProperty p;
        p.complex = (u32_at(info, at) & complex_flags) != 0;
        p.name = wide_string_at(info, u32_at(info, at + 4));
        p.in_type = u16_at(info, at + 8);
        p.count = u16_at(info, at + 16);
        p.length = u16_at(info, at + 18);
        properties.push_back(std::move(p));
    }
    return properties;
}

EventLayout build_event_layout(const std::vector<EventProperty>& properties, uint32_t pointer_size) {
    EventLayout layout;
    uint64_t offset = 0;
    for (const EventProperty& p : properties) {
        // A complex property's size depends on other data, so nothing after it can have a known
        // offset.
        if (p.complex) break;
        if (p.in_type == in_unicode_string) {
            // A string's length varies per event, so it is the last property placed. It is
            // recorded only when it is a single string with no fixed length.
            if (p.count <= 1 && p.length == 0) layout.strings[p.name] = offset;
            break;
        }
        if (p.in_type < 3 || p.in_type > 21 || p.in_type == in_sid) break;
        // A count of 0 is treated as 1. Example for a 64-bit event: a pointer property and then a
        // property of in-type 8 lie at offset 0 with size 8, and at offset 8 with size 4.
        const uint64_t size = in_type_size(p.in_type, p.length, pointer_size) * std::max<uint64_t>(p.count, 1);
        if (size == 0) break;
        layout.fixed[p.name] = {offset, size};
        offset += size;
    }
    return layout;
}

std::optional<std::vector<std::byte>> fetch_event_info(const TraceEventRecord& record, const EventDescriber& describe) {
    uint32_t size = 0;
    if (describe(record, nullptr, size) != error_insufficient_buffer || size == 0 || size > event_info_limit)
        return std::nullopt;
    // Rounds the buffer up to a multiple of 8 bytes and offers the rounded size, for example 1001
    // becomes 1008. The result is then cut back when the describer reports a smaller size.
    std::vector<std::byte> info((size_t{size} + 7) / 8 * 8);
    uint32_t given = static_cast<uint32_t>(info.size());
    if (describe(record, info.data(), given) != 0) return std::nullopt;
    info.resize(std::min<size_t>(info.size(), given));
    return info;
}

std::optional<uint64_t> read_integer_property(std::span<const std::byte> data, const EventLayout& layout,
                                              const std::string& name) {
    const auto found = layout.fixed.find(name);
    return found == layout.fixed.end() ? std::nullopt : integer_at(data, found->second);
}

std::optional<std::span<const std::byte>> read_bytes_property(std::span<const std::byte> data,
                                                              const EventLayout& layout, const std::string& name) {
    const auto found = layout.fixed.find(name);
    return found == layout.fixed.end() ? std::nullopt : bytes_at(data, found->second);
}

std::optional<std::string> read_string_property(std::span<const std::byte> data, const EventLayout& layout,
                                                const std::string& name) {
    const auto found = layout.strings.find(name);
    return found == layout.strings.end() ? std::nullopt : string_at(data, found->second);
}

TraceConsumer::TraceConsumer(SharedTraceState shared, EventDescriber describe)
    : shared_(std::move(shared)), describe_(std::move(describe)) {}

void TraceConsumer::on_event(const TraceEventRecord& record) { on_trace_event(record, *this); }

const TraceEventSlots* TraceConsumer::slots_for(const TraceEventRecord& record) {
    // The provider shifted left 24, the id shifted left 8 and the version are or-ed into one cache
    // key per kind.
    const uint32_t kind = static_cast<uint32_t>(record.provider) << 24 | uint32_t{record.id} << 8 | record.version;
    auto found = cache_.find(kind);
    if (found == cache_.end()) {
        std::optional<TraceEventSlots> slots;
        if (const auto info = fetch_event_info(record, describe_)) {
            const uint32_t pointer_size = record.flags & trace_flag_64_bit ? 8 : 4;
            slots = slots_of(build_event_layout(event_properties(*info), pointer_size));
        }
        // A kind that cannot be described is cached as empty, so the describer is never asked
        // about it again.
        found = cache_.emplace(kind, std::move(slots)).first;
    }
    return found->second ? &*found->second : nullptr;
}

void on_trace_event(const TraceEventRecord& record, TraceConsumer& consumer) {
    const bool file = record.provider == TraceProvider::File && is_file_event(record.id);
    const bool network = record.provider == TraceProvider::Network && is_network_event(record.id);
    // Events of other providers, or of ids outside the handled sets, are counted but not decoded.
    if (!file && !network) {
        const std::lock_guard lock(consumer.shared().lock);
        ++consumer.shared().state.events;
        return;
    }
    const TraceEventSlots* slots = consumer.slots_for(record);
    // Events of a kind with no layout are dropped without being counted.
    if (!slots) return;
    if (file) {
        count_file_event(record, *slots, consumer.shared());
    } else {
        count_network_event(record, *slots, consumer.shared());
    }
}
