/*
 * Checks the GPU collector from adapter discovery to the detail view. It covers which adapters are
 * kept and how their engines get one global numbering, how per-engine running times become shares
 * of the elapsed time, and the per-pid schedule for opening processes. It also covers the load
 * taken as the busiest engine, engine and adapter names, and the engines-and-programs detail. Most
 * tests build a FakeGpu, derive a CollectorGpu from its usable adapters, and drive passes through
 * gpu_pass, so every schedule is counted in passes. The fake's counters (opens, live_handles,
 * node_queries, info_reads) show how many reads and opens the collector made.
 */
#include "processes/gpu.h"

#include <gtest/gtest.h>

#include <limits>

#include "fake_gpu.h"

namespace {

// Every entry gets the same start time, so only the pid differs between entries; the schedule
// expectations below are derived from the pid alone.
ProcessEntry entry_of(uint32_t pid) {
    ProcessEntry e;
    e.pid = pid;
    e.start_time = 5000;
    return e;
}

// One GPU pass over the entries, `elapsed` seconds after the previous one.
void gpu_pass(CollectorGpu& gpu, std::initializer_list<ProcessEntry*> entries, const GpuSource& source,
              double elapsed = 1.0) {
    // The pass number is raised before any entry is updated, so the first pass is pass 1 and every
    // probe time asserted later counts from 1.
    ++gpu.gpu_pass;
    // The elapsed time is always marked valid here; the invalid case is tested directly through
    // gpu_apply_readings.
    for (ProcessEntry* e : entries) gpu_update_process(*e, gpu, {true, elapsed}, source);
}

// The fake's adapters go through the same filter and engine numbering as real ones, so a fake
// adapter can be dropped just as a real one would be.
CollectorGpu gpu_over(FakeGpu& fake) { return collector_gpu(usable_gpu_adapters(fake.source().adapters())); }

using Shares = std::vector<std::pair<uint16_t, float>>;

}  // namespace

TEST(Gpu, AdaptersKeptAndEnginesNumberedInOrder) {
    // Builds a reading from a LUID low part, an optional adapter type and an optional node count;
    // a missing count means the statistics query gave nothing.
    const auto hardware = [](uint32_t luid, std::optional<uint32_t> type, std::optional<uint32_t> nodes) {
        return GpuAdapterReading{{luid, 0}, type,
                                 nodes ? std::optional(GpuAdapterStatistics{1, *nodes}) : std::nullopt};
    };
    // Per the cases, an adapter is kept when its type is 1 or unknown and it has between 1 and 256
    // engines.
    struct Case {
        GpuAdapterReading reading;
        bool kept;
    };
    const Case cases[] = {
        {hardware(1, 1u, 4u), true},
        {hardware(2, std::nullopt, 4u), true},     // the type query failed: kept
        {hardware(3, 4u, 4u), false},              // software device
        {hardware(4, 5u, 4u), false},              // software device with render support
        {hardware(5, 1u, std::nullopt), false},    // no statistics
        {hardware(6, 1u, 0u), false},              // no engines
        {hardware(7, 1u, 256u), true},
        {hardware(8, 1u, 257u), false},
    };
    for (const Case& c : cases) {
        // The LUID low part names the failing case in the message, since the cases share one loop.
        EXPECT_EQ(usable_gpu_adapters({c.reading}).size(), c.kept ? 1u : 0u) << c.reading.luid.low;
    }

    // An integrated adapter of 4 engines, then a discrete one of 8.
    const CollectorGpu gpu = collector_gpu(usable_gpu_adapters({hardware(10, 1u, 4u), hardware(3, 4u, 2u),
                                                                hardware(20, 1u, 8u)}));
    // The software adapter (LUID 3) placed between the others is dropped, leaving 4 + 8 = 12
    // engines over two adapters.
    ASSERT_EQ(gpu.gpu_adapters.size(), 2u);
    ASSERT_EQ(gpu.gpu_engines.size(), 12u);
    // adapter_first_engine maps an adapter to its first global engine: global engine 3 is adapter
    // 0 node 3, and global engine 4 is adapter 1 node 0.
    EXPECT_EQ(gpu.adapter_first_engine, (std::vector<uint16_t>{0, 4}));
    EXPECT_EQ(gpu.gpu_engines[3].adapter, 0u);
    EXPECT_EQ(gpu.gpu_engines[3].node, 3u);
    EXPECT_EQ(gpu.gpu_engines[4].adapter, 1u);
    EXPECT_EQ(gpu.gpu_engines[4].node, 0u);
    // The second kept adapter is LUID 20: input order is kept, and the dropped adapter leaves no
    // gap in the numbering.
    EXPECT_EQ(gpu.gpu_adapters[1].luid(), (GpuLuid{20, 0}));

    // Only software adapters: no engines at all.
    EXPECT_TRUE(collector_gpu(usable_gpu_adapters({hardware(3, 4u, 2u)})).gpu_engines.empty());
}

// Running times count in units of 100 ns: 3,500,000 - 1,000,000 = 2,500,000 units = 0.25 s, which
// over 1 s gives a share of 0.25.
TEST(Gpu, ApplyingReadingsGivesSharesOfTheElapsedTime) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint64_t>> stored;
        std::vector<GpuReading> readings;
        bool valid;
        double elapsed;
        Shares shares;
        std::vector<uint16_t> used;
    };
    const Case cases[] = {
        {"0.25 s busy in 1 s", {{3, 1'000'000}}, {{3, 3'500'000}}, true, 1.0, {{3, 0.25f}}, {3}},
        {"0.5 s busy in 2 s", {{3, 0}}, {{3, 5'000'000}}, true, 2.0, {{3, 0.25f}}, {3}},
        {"timing jitter cut to 1", {{0, 0}}, {{0, 12'000'000}}, true, 1.0, {{0, 1.0f}}, {0}},
        {"a counter that went down", {{0, 9'000'000}}, {{0, 2'000'000}}, true, 1.0, {}, {0}},
        {"no time passed on the engine", {{0, 700}}, {{0, 700}}, true, 1.0, {}, {0}},
        {"the pass's time is not valid", {{0, 0}}, {{0, 5'000'000}}, false, 1.0, {}, {0}},
        {"no elapsed time", {{0, 0}}, {{0, 5'000'000}}, true, 0.0, {}, {0}},
        {"a new engine only records its time", {}, {{7, 5'000'000}}, true, 1.0, {}, {7}},
        {"an engine that never ran is not used", {}, {{2, 0}}, true, 1.0, {}, {}},
    };
    for (const Case& c : cases) {
        ProcessEntry e = entry_of(8);
        e.gpu_running = c.stored;
        // A stale share on engine 9 shows that each call replaces the shares instead of merging
        // into them.
        e.gpu_shares = {{9, 0.5f}};  // the previous pass's, replaced
        gpu_apply_readings(e, c.readings, c.valid, c.elapsed);
        EXPECT_EQ(e.gpu_shares, c.shares) << c.what;
        EXPECT_EQ(e.gpu_used_engines, c.used) << c.what;
        // Whatever the case, only the reading just applied is kept, so the next pass takes its
        // difference from that reading.
        ASSERT_EQ(e.gpu_running.size(), 1u) << c.what;
        // Every case has exactly one reading, so readings[0] is always present.
        EXPECT_EQ(e.gpu_running[0].second, c.readings[0].running) << c.what;  // the new time is stored
    }
}

// Checks when processes are opened again, based on their pid and on how the last open went.
TEST(Gpu, ProbeScheduleByPid) {
    FakeGpu fake;
    // One adapter, LUID 1, with 2 engines; the fake's maps are keyed by {pid, LUID, node} or {pid,
    // LUID, segment}.
    fake.add_adapter(1, 2);
    const GpuSource source = fake.source();
    CollectorGpu gpu = gpu_over(fake);

    // pid 44 has statistics; pid 48 opens but has none; pid 52 is refused; pid 56 has gone.
    fake.times[{44, 1, 0}] = 100;
    // A node at zero time still counts as statistics, so pid 44 keeps its handle.
    fake.times[{44, 1, 1}] = 0;
    // Only gpu_access_denied marks an entry refused; any other open error, such as pid 56's,
    // leaves gpu_refused false.
    fake.open_errors[52] = gpu_access_denied;
    fake.open_errors[56] = 87;
    ProcessEntry with = entry_of(44), without = entry_of(48), refused = entry_of(52), gone = entry_of(56);
    gpu_pass(gpu, {&with, &without, &refused, &gone}, source);

    // A new entry is probed at once; the next probe is (pid ÷ 4) mod 10 + 10 passes later for
    // one that opened, (pid ÷ 4) mod 60 + 60 for one that did not.
    EXPECT_TRUE(with.gpu_handle);
    // 44 ÷ 4 = 11 and 11 mod 10 + 10 = 11, so pid 44 is next probed at pass 12. Likewise pid 48 at
    // pass 13, pid 52 at 1 + 13 + 60 = 74, and pid 56 at 75.
    EXPECT_EQ(with.gpu_next_probe, 1u + 11 % 10 + 10);
    EXPECT_FALSE(without.gpu_handle);
    EXPECT_EQ(without.gpu_next_probe, 1u + 12 % 10 + 10);
    EXPECT_EQ(refused.gpu_next_probe, 1u + 13 + 60);
    EXPECT_TRUE(refused.gpu_refused);
    EXPECT_EQ(gone.gpu_next_probe, 1u + 14 + 60);
    EXPECT_FALSE(gone.gpu_refused);
    // Handles of processes without statistics are closed at once; pid 44's handle stays open
    // although it is not passed again.
    EXPECT_EQ(fake.live_handles, 1);  // only the process with statistics stays open
    EXPECT_EQ(fake.opens, 4);

    // Nothing is opened again before its time: the one without statistics every 12 passes
    // (13, 25, 37, 49, 61, 73), the refused one at 74, the gone one at 75.
    while (gpu.gpu_pass < 73) gpu_pass(gpu, {&without, &refused, &gone}, source);
    // After pass 73, pid 48 has been reopened six times (passes 13, 25, 37, 49, 61 and 73) and no
    // other entry was reopened.
    EXPECT_EQ(fake.opens, 4 + 6);
    // Pass 74 reopens only the refused entry, which is refused again and scheduled a further 73
    // passes on.
    gpu_pass(gpu, {&without, &refused, &gone}, source);
    EXPECT_EQ(fake.opens, 4 + 6 + 1);
    EXPECT_EQ(refused.gpu_next_probe, 74u + 13 + 60);
    // Pass 75 reopens the entry whose process had gone; none of the reopened processes keeps a
    // handle.
    gpu_pass(gpu, {&without, &refused, &gone}, source);
    EXPECT_EQ(fake.opens, 4 + 6 + 2);
    EXPECT_EQ(fake.live_handles, 1);

    // A sample of the refused process: GPU use unknown.
    ProcessSample sample;
    // A refused entry gives an unknown GPU use; an entry that opened is known only when the last
    // argument is true.
    set_sample_gpu(sample, refused, true);
    EXPECT_FALSE(sample.gpu_known);
    set_sample_gpu(sample, without, true);
    EXPECT_TRUE(sample.gpu_known);
    set_sample_gpu(sample, without, false);
    EXPECT_FALSE(sample.gpu_known);
}

// Two adapters, one of 4 engines and one of 8, so the second adapter's engines are global numbers
// 4 to 11.
TEST(Gpu, SharesOnlyOnTheDiscreteAdaptersEngines) {
    FakeGpu fake;
    fake.add_adapter(10, 4);  // integrated
    fake.add_adapter(20, 8);  // discrete
    const GpuSource source = fake.source();
    CollectorGpu gpu = gpu_over(fake);
    // Pid 60 has all 12 nodes at zero, so it opens and its first pass stores 12 running times
    // without any share.
    for (uint32_t node = 0; node < 4; ++node) fake.times[{60, 10, node}] = 0;
    for (uint32_t node = 0; node < 8; ++node) fake.times[{60, 20, node}] = 0;
    ProcessEntry game = entry_of(60);

    gpu_pass(gpu, {&game}, source);  // the first pass with the handle only records times
    EXPECT_TRUE(game.gpu_handle);
    EXPECT_TRUE(game.gpu_shares.empty());
    EXPECT_EQ(game.gpu_running.size(), 12u);

    // Node 0 of LUID 20 is global engine 4, since the first adapter takes 0 to 3; node 3 is engine
    // 7.
    fake.times[{60, 20, 0}] = 6'000'000;  // 3D of the discrete adapter: engine 4
    fake.times[{60, 20, 3}] = 1'000'000;  // engine 7
    // Both engines are new to the process: the next full probe finds them.
    const uint64_t probe = game.gpu_next_probe;
    // The passes before the full probe read only engines already in use, and there are none yet,
    // so no share can appear.
    while (gpu.gpu_pass + 1 < probe) {
        gpu_pass(gpu, {&game}, source);
        EXPECT_TRUE(game.gpu_shares.empty());
    }
    // 60 ÷ 4 = 15 and 15 mod 10 + 10 = 15, so the probe falls at pass 16, within the largest
    // interval of 19 passes.
    EXPECT_LE(probe - 1, 19u);
    // The full probe reads all 12 nodes: 6,000,000 units is 0.6 s over the pass's 1 s, and
    // 1,000,000 units is 0.1 s.
    gpu_pass(gpu, {&game}, source);
    EXPECT_EQ(game.gpu_shares, (Shares{{4, 0.6f}, {7, 0.1f}}));
    EXPECT_EQ(game.gpu_used_engines, (std::vector<uint16_t>{4, 7}));

    // Between full probes only the used engines are read.
    fake.times[{60, 20, 0}] = 8'500'000;
    // A change on an engine the process was not using stays unseen until the next full probe.
    fake.times[{60, 10, 0}] = 4'000'000;  // the integrated adapter's 3D: not read now
    const int queries = fake.node_queries;
    // Only engines 4 and 7 are queried. Engine 4 ran 2,500,000 units = 0.25 s in 0.5 s, a share of
    // 0.5; engine 7 did not move, so it gets no share.
    gpu_pass(gpu, {&game}, source, 0.5);
    EXPECT_EQ(fake.node_queries - queries, 2);
    EXPECT_EQ(game.gpu_shares, (Shares{{4, 0.5f}}));

    ProcessSample sample;
    // With one engine in use, the sample's share is that engine's share and its engine list is the
    // entry's list.
    set_sample_gpu(sample, game, true);
    EXPECT_TRUE(sample.gpu_known);
    EXPECT_FLOAT_EQ(sample.gpu_share, 0.5f);
    EXPECT_EQ(sample.gpu_engines, game.gpu_shares);
}

// The load adds every process's share per engine, takes the busiest engine and clamps it to 1.0.
// For example 0.6 + 0.7 gives 1.0, and engine 2's 0.3 + 0.1 = 0.4 beats engine 0's 0.2. NaN shares
// and engine numbers beyond the PC's engines add nothing.
TEST(Gpu, LoadIsTheBusiestEngineClamped) {
    FakeGpu fake;
    fake.add_adapter(1, 3);
    const CollectorGpu gpu = gpu_over(fake);
    struct Case {
        std::vector<Shares> entries;
        float load;
    };
    const Case cases[] = {
        {{}, 0.0f},
        {{{{0, 0.6f}}, {{0, 0.7f}}}, 1.0f},  // two processes sharing one engine
        {{{{0, 0.2f}, {2, 0.3f}}, {{2, 0.1f}}}, 0.4f},
        {{{{1, std::numeric_limits<float>::quiet_NaN()}}, {{0, 0.25f}}}, 0.25f},
        {{{{9, 0.9f}}}, 0.0f},  // an engine the PC does not have
    };
    for (const Case& c : cases) {
        ProcessCache cache;
        // Pids step by 4 so that each entry of a case has its own key.
        uint32_t pid = 4;
        for (const Shares& shares : c.entries) {
            ProcessEntry e = entry_of(pid);
            e.gpu_shares = shares;
            cache.emplace(pid, std::move(e));
            pid += 4;
        }
        // A refused entry without shares is added to every case, so refused is 1 whatever the
        // shares are.
        cache[99] = entry_of(99);
        cache[99].gpu_refused = true;
        const GpuLoad load = gpu_load(gpu, cache);
        EXPECT_TRUE(load.valid);
        EXPECT_FLOAT_EQ(load.load, c.load);
        EXPECT_EQ(load.refused, 1u);
    }
    // With no engines the load is invalid, and nothing is counted as refused.
    const GpuLoad none = gpu_load(CollectorGpu{}, ProcessCache{});
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.refused, 0u);
}

TEST(Gpu, EngineAndAdapterNames) {
    // Wraps a node name and type as present metadata; std::nullopt in the list stands for a node
    // whose metadata is missing.
    const auto node = [](const char* name, uint32_t type) { return std::optional(GpuNodeMetadata{name, type}); };
    GpuAdapterInfo info;
    info.opened = true;
    info.adapter_name = "Quemby Graphics 770";
    // A node's own name wins over its type. A missing node or an unknown type falls back to
    // "Engine <index>", as does each engine asked for beyond the listed nodes (7 asked, 6 listed).
    info.nodes = {node("", 1), node("", 2), node("Compute 0", 0), node("", 6), std::nullopt, node("", 42)};
    const GpuAdapterNames names = gpu_adapter_names(info, 7);
    EXPECT_EQ(names.adapter_name, "Quemby Graphics 770");
    EXPECT_EQ(names.engine_names, (std::vector<std::string>{"3D", "Video decode", "Compute 0", "Copy", "Engine 4",
                                                            "Engine 5", "Engine 6"}));

    // An empty adapter name and a missing one both give "Graphics adapter".
    info.adapter_name = "";
    EXPECT_EQ(gpu_adapter_names(info, 0).adapter_name, "Graphics adapter");
    info.adapter_name.reset();
    EXPECT_EQ(gpu_adapter_names(info, 0).adapter_name, "Graphics adapter");
    info.opened = false;  // the adapter did not open: nothing it said counts
    info.adapter_name = "Quemby Graphics 770";
    // Once the adapter has not opened, its name and nodes are ignored and every engine is
    // numbered.
    const GpuAdapterNames closed = gpu_adapter_names(info, 2);
    EXPECT_EQ(closed.adapter_name, "Graphics adapter");
    EXPECT_EQ(closed.engine_names, (std::vector<std::string>{"Engine 0", "Engine 1"}));

    const std::pair<uint32_t, const char*> kinds[] = {{1, "3D"},           {2, "Video decode"}, {3, "Video encode"},
                                                      {4, "Video processing"}, {5, "Scene assembly"}, {6, "Copy"},
                                                      {7, "Overlay"},      {8, "Crypto"},       {0, "Engine 5"},
                                                      {9, "Engine 5"}};
    // Types 1 to 8 have names; 0 and 9 fall back to the index passed in, here 5.
    for (const auto& [type, name] : kinds) EXPECT_EQ(gpu_engine_type_name(type, 5), name) << type;
}

// Engines 0 and 1 belong to the first adapter (3D, Copy) and engines 2 and 3 to the second (3D,
// Video decode).
TEST(Gpu, DetailListsEnginesAndPrograms) {
    FakeGpu fake;
    fake.add_adapter(10, 2);
    fake.add_adapter(20, 2);
    fake.adapters[0].info = {true, "Integrated", {GpuNodeMetadata{"", 1}, GpuNodeMetadata{"", 6}}};
    fake.adapters[1].info = {true, "Discrete", {GpuNodeMetadata{"", 1}, GpuNodeMetadata{"", 2}}};
    // Segments 1 and 3 of the second adapter are apertures; the segment whose kind is unknown
    // counts as not an aperture, as the final assertion shows.
    fake.adapters[1].apertures = {0u, 1u, std::nullopt, 1u};
    fake.adapters[1].statistics->segment_count = 4;
    const GpuSource source = fake.source();
    CollectorGpu gpu = gpu_over(fake);

    ProcessCache cache;
    // An open entry gets a fake process handle, which is what lets its committed memory be read.
    const auto add = [&](uint32_t pid, Shares shares, bool open) {
        ProcessEntry e = entry_of(pid);
        e.gpu_shares = std::move(shares);
        if (open) e.gpu_handle = std::make_unique<FakeGpu::Process>(pid, fake.live_handles);
        cache.emplace(pid, std::move(e));
    };
    add(100, {{2, 0.3f}, {3, 0.5f}}, true);
    add(104, {{0, 0.5f}}, true);
    add(108, {}, true);   // memory only
    add(112, {}, true);   // neither shares nor memory: no row
    add(116, {}, false);  // no statistics: no row
    add(120, {{1, 0.5f}}, false);
    // Committed bytes: the discrete adapter's segment 0 is its own memory, 1 and 3 apertures.
    fake.committed[{100, 20, 0}] = 4000;
    fake.committed[{100, 20, 1}] = 300;
    fake.committed[{100, 20, 3}] = 20;
    fake.committed[{104, 10, 0}] = 9000;
    fake.committed[{108, 20, 1}] = 50;
    fake.committed[{112, 20, 0}] = 0;
    cache[116].gpu_refused = true;

    // Each engine's busy value sums the shares of the processes in the cache: engine 3 gets 0.5
    // from pid 100 and engine 2 gets 0.3.
    const GpuDetail detail = build_gpu_detail(gpu, cache, source);
    ASSERT_EQ(detail.engines.size(), 4u);
    EXPECT_EQ(detail.engines[0].adapter, "Integrated");
    EXPECT_EQ(detail.engines[1].engine, "Copy");
    EXPECT_EQ(detail.engines[3].adapter, "Discrete");
    EXPECT_EQ(detail.engines[3].engine, "Video decode");
    EXPECT_FLOAT_EQ(detail.engines[3].busy, 0.5f);
    EXPECT_FLOAT_EQ(detail.engines[2].busy, 0.3f);
    EXPECT_EQ(detail.refused, 1u);

    // By first share (ties by dedicated bytes, then pid); a row without shares last.
    ASSERT_EQ(detail.programs.size(), 4u);
    // Pid 112 has neither shares nor committed bytes, and pid 116 has no handle and no shares, so
    // neither gets a row. Pid 120 has no handle but has a share, so it gets one.
    EXPECT_EQ(detail.programs[0].pid, 104u);  // 0.5 and 9000 dedicated bytes
    EXPECT_EQ(detail.programs[1].pid, 100u);  // 0.5 and 4000
    EXPECT_EQ(detail.programs[2].pid, 120u);  // 0.5 and none
    EXPECT_EQ(detail.programs[3].pid, 108u);

    // A row's engines run from the largest share down: engine 3 (0.5) before engine 2 (0.3).
    const GpuProgramRow& row = detail.programs[1];
    EXPECT_EQ(row.adapters, (std::vector<std::string>{"Discrete"}));
    ASSERT_EQ(row.engines.size(), 2u);
    EXPECT_EQ(row.engines[0].name, "Video decode");
    EXPECT_FLOAT_EQ(row.engines[0].share, 0.5f);
    EXPECT_EQ(row.engines[1].name, "3D");
    EXPECT_EQ(row.dedicated_bytes, 4000u);
    EXPECT_EQ(row.shared_bytes, 320u);
    EXPECT_EQ(detail.programs[0].adapters, (std::vector<std::string>{"Integrated"}));
    // Pid 108 committed only to an aperture segment, so all its bytes count as shared.
    EXPECT_EQ(detail.programs[3].shared_bytes, 50u);
    EXPECT_EQ(detail.programs[3].dedicated_bytes, 0u);

    // The names and segment kinds are read once.
    build_gpu_detail(gpu, cache, source);
    // The second build reads no adapter info again: names and segment kinds are kept on the
    // CollectorGpu, which build_gpu_detail changes.
    EXPECT_EQ(fake.info_reads, 2);
    EXPECT_EQ(gpu.segment_apertures, (std::vector<std::vector<bool>>{{false, true}, {false, true, false, true}}));
}

TEST(Gpu, AdapterThatDoesNotOpenIsNamedPlainly) {
    FakeGpu fake;
    fake.add_adapter(10, 2);  // its info says it did not open
    fake.adapters[0].statistics.reset();
    // Built directly instead of through usable_gpu_adapters, which would drop an adapter without
    // statistics.
    CollectorGpu gpu = collector_gpu({GpuAdapter{10, 0, 2}});
    ProcessCache cache;
    cache[4] = entry_of(4);
    cache[4].gpu_shares = {{1, 0.2f}};
    const GpuDetail detail = build_gpu_detail(gpu, cache, fake.source());
    ASSERT_EQ(detail.engines.size(), 2u);
    EXPECT_EQ(detail.engines[1].adapter, "Graphics adapter");
    EXPECT_EQ(detail.engines[1].engine, "Engine 1");
    // The adapter that did not open still gets a segment list, an empty one, so the list keeps one
    // entry per adapter.
    EXPECT_EQ(gpu.segment_apertures, (std::vector<std::vector<bool>>{{}}));
    ASSERT_EQ(detail.programs.size(), 1u);
    EXPECT_EQ(detail.programs[0].adapters, (std::vector<std::string>{"Graphics adapter"}));
    EXPECT_EQ(detail.programs[0].engines[0].name, "Engine 1");
}
