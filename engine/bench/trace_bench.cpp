/*
 * Measures TraceConsumer::on_event throughput over a million events replayed from a fixed mix of a
 * thousand file and network events, after one warm-up pass over the mix. The counts taken after
 * the warm-up are discarded, and the printed count is read once the timed loop ends.
 */
#include "trace_bench.h"

#include <fmt/format.h>

#include "../tests/activity/trace_fixtures.h"
#include "sys/clock.h"

using namespace trace_fixtures;

void report_trace_events() {
    constexpr int events = 1'000'000;
    FixtureSchemas schemas;
    const SharedTraceState shared = new_shared_trace_state(std::nullopt);
    TraceConsumer consumer(shared, schemas.describer());
    // A mix as a busy PC sends it: reads and writes of 200 files by 20 processes, and TCP and
    // UDP traffic to 50 places.
    std::vector<FixtureEvent> mix;
    // Create events for ids 1 to 200 are fed first; the later I/O events use the same ids. The
    // names end in a single letter from a to z, so names repeat.
    for (uint64_t f = 0; f < 200; ++f) {
        mix.push_back(create_event(f + 1, u"\\Device\\HarddiskVolume3\\Users\\You\\file" + std::u16string(1, u'a' + f % 26)));
        consumer.on_event(mix.back().record());
    }
    mix.clear();
    for (uint32_t i = 0; i < 1000; ++i) {
        // Every fourth event is a network event, 250 in all; half of these take id 10 and half
        // take 43, and the other 750 are I/O events.
        if (i % 4 == 3) {
            const uint16_t id = i % 8 == 3 ? 10 : 43;
            mix.push_back(net_event(id, 100 + i % 20, 1400, {93, 184, static_cast<uint8_t>(i % 50), 34}, 443));
        } else {
            mix.push_back(io_event(i % 2 == 0, 100 + i % 20, 1 + i % 200, 0, 4096));
        }
    }
    std::vector<TraceEventRecord> records;
    for (const FixtureEvent& e : mix) records.push_back(e.record());
    for (const TraceEventRecord& r : records) consumer.on_event(r);  // warm the caches
    take_trace_counts(*shared);

    const double start = monotonic_seconds();
    for (int i = 0; i < events; ++i) consumer.on_event(records[static_cast<size_t>(i) % records.size()]);
    const double seconds = monotonic_seconds() - start;
    const TraceCounts counts = take_trace_counts(*shared);
    fmt::print("Trace: on_trace_event over {} events: {:.0f} ms, {:.2f} million events a second ({} counted)\n", events,
               seconds * 1000, events / seconds / 1e6, counts.events);
}
