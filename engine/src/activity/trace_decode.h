#pragma once
// Turns the kernel trace's events into counts: each event's payload is read by property name
// from the description Windows gives of its kind (TRACE_EVENT_INFO), asked once per kind.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "activity/trace_counts.h"
#include "sys/trace.h"

// One top-level property of an event description.
struct EventProperty {
    std::string name;
    uint16_t in_type = 0;
    uint16_t count = 0;
    uint16_t length = 0;
    bool complex = false;  // a structure, or a length or count given by another property
};

struct FixedProperty {
    uint64_t offset = 0;
    uint64_t size = 0;
    bool operator==(const FixedProperty&) const = default;
};

// Where an event's properties lie in its user data, as far as their offsets are fixed.
struct EventLayout {
    std::map<std::string, FixedProperty> fixed;
    std::map<std::string, uint64_t> strings;  // NUL-terminated UTF-16 strings
    bool operator==(const EventLayout&) const = default;
};

inline constexpr size_t event_info_header = 112;  // TRACE_EVENT_INFO up to EventPropertyInfoArray
inline constexpr size_t event_property_size = 24;  // EVENT_PROPERTY_INFO
inline constexpr uint32_t event_info_limit = 1024 * 1024;

// The first TopLevelPropertyCount properties of a TRACE_EVENT_INFO, stopping at an entry that
// does not fit.
std::vector<EventProperty> event_properties(std::span<const std::byte> info);

// The fixed offsets of the properties in order, up to the first whose offset cannot be known.
EventLayout build_event_layout(const std::vector<EventProperty>& properties, uint32_t pointer_size);

// Asks for an event's description: TdhGetEventInformation's way, a Windows code with the
// buffer's size going in and the size needed coming out.
using EventDescriber = std::function<uint32_t(const TraceEventRecord&, std::byte* buffer, uint32_t& size)>;

// The description's bytes: the size query must fail with ERROR_INSUFFICIENT_BUFFER and name
// 1 byte to 1 MiB; none otherwise or when the second call fails.
std::optional<std::vector<std::byte>> fetch_event_info(const TraceEventRecord& record, const EventDescriber& describe);

// A fixed property's little-endian value when its size is 1, 2, 4 or 8 and it lies in the data.
std::optional<uint64_t> read_integer_property(std::span<const std::byte> data, const EventLayout& layout,
                                              const std::string& name);
// A fixed property's bytes when it lies in the data.
std::optional<std::span<const std::byte>> read_bytes_property(std::span<const std::byte> data,
                                                              const EventLayout& layout, const std::string& name);
// A string property's text when its offset lies in the data.
std::optional<std::string> read_string_property(std::span<const std::byte> data, const EventLayout& layout,
                                                const std::string& name);

// An event kind's layout with the properties the counts read found in it once.
struct TraceEventSlots {
    EventLayout layout;
    std::optional<FixedProperty> file_key, file_object, io_size, pid, size, daddr, dport;
    std::optional<uint64_t> file_name;
};

// The consumer thread's side of a session: the shared counts and the cache of layouts.
class TraceConsumer final : public TraceSink {
public:
    explicit TraceConsumer(SharedTraceState shared, EventDescriber describe = describe_trace_event);
    void on_event(const TraceEventRecord& record) override;

    LockedTraceState& shared() { return *shared_; }
    // The slots of an event kind, asked of Windows on its first event; null when Windows
    // cannot describe it (remembered too).
    const TraceEventSlots* slots_for(const TraceEventRecord& record);

private:
    SharedTraceState shared_;
    EventDescriber describe_;
    std::unordered_map<uint32_t, std::optional<TraceEventSlots>> cache_;
};

// Counts one event into the consumer's shared state.
void on_trace_event(const TraceEventRecord& record, TraceConsumer& consumer);
