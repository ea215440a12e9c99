/*
 * Tests overview_meter, which shows one sensor's ring from a history on a scale with low and high
 * ends, an optional mark and level thresholds. It also tests the plain lines made by gap_line and
 * information_line.
 */
#include "hardware/sensor_overview.h"

#include <gtest/gtest.h>

namespace {

SensorHistory history_of(std::vector<double> values, SensorUnit unit = SensorUnit::Celsius) {
    SensorHistory history;
    for (double v : values) record_sensor_readings(history, {{"cpu.temp", "Processor", "Temperature", "x", v, unit}});
    return history;
}

}  // namespace

TEST(SensorMeter, ScaleWidensToTheValuesSeen) {
    // The 104 reading widens the scale from 20–100 to 20–104, a span of 84. The 60 reading sits at
    // 40/84 and the 80 mark at 60/84, and 104 passes 95 for level 3.
    const auto meter =
        overview_meter(history_of({60, 104}), "cpu.temp", "Temperature", 20, 100, 80.0, {true, 80, 95});
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->now, "104 °C");
    EXPECT_EQ(meter->level, 3);
    ASSERT_TRUE(meter->stats);
    EXPECT_EQ(meter->stats->now_pos, 1.0f);
    EXPECT_FLOAT_EQ(meter->stats->min_pos, 40.0f / 84);
    EXPECT_FLOAT_EQ(meter->stats->mark_pos, 60.0f / 84);
    EXPECT_EQ(meter->stats->lowest_text, "60° lowest");
    EXPECT_EQ(meter->stats->highest_text, "104° highest");
}

TEST(SensorMeter, LevelsMarksAndMissingRings) {
    const auto history = history_of({85});
    // 85 lies between 80 and 95, giving level 2. Empty thresholds give level 0, no mark gives
    // position −1, and an id without a ring gives no meter.
    EXPECT_EQ(overview_meter(history, "cpu.temp", "T", 20, 100, std::nullopt, {true, 80, 95})->level, 2);
    EXPECT_EQ(overview_meter(history, "cpu.temp", "T", 20, 100, std::nullopt, {})->level, 0);
    EXPECT_EQ(overview_meter(history, "cpu.temp", "T", 20, 100, std::nullopt, {})->stats->mark_pos, -1.0f);
    EXPECT_FALSE(overview_meter(history, "gpu0.temp", "T", 20, 100, std::nullopt, {}));
    const SensorMeter gap = gap_line("Temperature", "needs the sensor driver");
    EXPECT_TRUE(gap.id.empty());
    EXPECT_TRUE(gap.now.empty());
    EXPECT_FALSE(gap.stats);
    EXPECT_EQ(information_line("Chip", "Nuvoton").now, "Nuvoton");
}
