#include "history/sampling.h"

#include <gtest/gtest.h>

#include "history_fixture.h"

namespace {

Snapshot snapshot_with_apps() {
    Snapshot snapshot;
    snapshot.cpu_busy = 0.3f;
    snapshot.mem_used = 1 << 30;
    snapshot.mem_total = uint64_t{8} << 30;
    snapshot.io_per_sec = 5'000;
    snapshot.gpu_valid = true;
    snapshot.gpu_load = 0.1f;
    snapshot.net_valid = true;
    snapshot.net_recv_per_sec = 640;
    snapshot.net_sent_per_sec = 64;
    AppGroup browser;
    browser.key = "c:\\apps\\browser.exe";
    browser.name = "Browser";
    browser.image_path = "C:\\Apps\\Browser.exe";
    browser.cpu_share = 0.2f;
    browser.private_bytes = 200 << 20;
    browser.io_bytes_per_sec = 2'048;
    browser.gpu_share = 0.05f;
    AppGroup windows;
    windows.key = "::windows";
    windows.name = "Windows";
    snapshot.apps = {browser, windows};
    return snapshot;
}

}  // namespace

TEST(HistorySampling, NetworkRatesFreshness) {
    struct Case {
        std::optional<double> filled_at;
        bool empty;
        double now;
        bool fresh;
    };
    const Case cases[] = {
        {100, false, 102.9, true},
        {100, false, 103, false},
        {100, false, 50, true},   // stamped in the future
        {100, true, 101, false},  // nothing in the map
        {std::nullopt, false, 101, false},
    };
    for (const Case& c : cases) {
        AppNetworkRates rates;
        rates.filled_at = c.filled_at;
        if (!c.empty) rates.rates["::windows"] = 1'000;
        EXPECT_EQ(network_rates_fresh(rates, c.now), c.fresh) << c.now;
    }
}

TEST(HistorySampling, SampleFromSnapshot) {
    AppNetworkRates rates{100.0, {{"c:\\apps\\browser.exe", 12'800.0}}};
    const HistorySample sample = history_sample_from_snapshot(snapshot_with_apps(), 4, rates, 101);
    EXPECT_EQ(sample.weight, 4u);
    EXPECT_EQ(sample.cpu, 0.3f);
    EXPECT_EQ(sample.memory_total, uint64_t{8} << 30);
    EXPECT_EQ(sample.gpu, 0.1f);
    EXPECT_TRUE(sample.net);
    EXPECT_EQ(sample.net_down, 640.0);
    ASSERT_EQ(sample.apps.size(), 2u);
    EXPECT_EQ(sample.apps[0].name, "Browser");
    EXPECT_EQ(sample.apps[0].path, "C:\\Apps\\Browser.exe");
    EXPECT_EQ(sample.apps[0].memory, 200u << 20);
    EXPECT_EQ(sample.apps[0].disk, 2'048.0);
    EXPECT_EQ(sample.apps[0].gpu, 0.05f);
    EXPECT_EQ(sample.apps[0].net, 12'800.0);
    EXPECT_EQ(sample.apps[1].net, std::nullopt);  // no rate for its key
    EXPECT_EQ(sample.apps[1].gpu, std::nullopt);

    const HistorySample stale = history_sample_from_snapshot(snapshot_with_apps(), 1, rates, 103.5);
    EXPECT_EQ(stale.apps[0].net, std::nullopt);
}

TEST(HistorySampling, TicksRoundTripWithTheirWeight) {
    RecorderRig rig;
    AppNetworkRates rates{0.0, {{"c:\\apps\\browser.exe", 6'400.0}}};
    Snapshot snapshot = snapshot_with_apps();
    // Ticks 2 s apart with the rates filled at the first only: fresh for the first two ticks.
    record_history_tick(rig.recorder, snapshot, rates, history_t0, std::nullopt, 0);
    record_history_tick(rig.recorder, snapshot, rates, history_t0 + 2, 0.0, 2);
    record_history_tick(rig.recorder, snapshot, rates, history_t0 + 4, 2.0, 4);
    close_history(rig.recorder);
    const LoadedHistory loaded = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(loaded.points.size(), 1u);
    const HistoryPoint& p = loaded.points[0];
    EXPECT_EQ(p.seconds, 5u);  // weights 1 + 2 + 2
    ASSERT_EQ(p.apps.size(), 2u);
    EXPECT_EQ(loaded.apps[p.apps[0].app].path, "c:\\apps\\browser.exe");  // stored as "=": the key
    // 6,400 for 3 of the 5 seconds: the app's figure is averaged over the period.
    EXPECT_EQ(p.apps[0].net, 6'400.0 * 3 / 5);
    EXPECT_EQ(p.apps[1].net, std::nullopt);
}
