#include "processes/snapshot.h"

#include <gtest/gtest.h>

// Wine lacks the adapter enumeration, so it has no engine and no GPU figure at all; where Windows
// has a graphics adapter the figures are there, and never half of them.
TEST(GpuOnWindows, FiguresComeWholeOrNotAtAll) {
    Collector c = collector_new(load_card_library());
    c.gpu_details_wanted = true;
    take_snapshot(c);
    const Snapshot s = take_snapshot(c);
    const bool engines = !c.gpu.gpu_engines.empty();
    EXPECT_EQ(s.gpu_valid, engines);
    EXPECT_EQ(s.gpu_detail.has_value(), engines);
    if (engines) return;
    EXPECT_EQ(s.gpu_refused, 0u);
    for (const AppGroup& line : s.apps) {
        EXPECT_FALSE(line.gpu_share) << line.key;
        for (const ProcessInfo& m : line.members) EXPECT_FALSE(m.gpu_known) << m.pid;
    }
    for (const auto& [pid, entry] : c.processes) EXPECT_FALSE(entry.gpu_handle) << pid;
}
