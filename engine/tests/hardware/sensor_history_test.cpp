/*
 * Tests the sensor history. record_sensor_readings keeps a ring of recent values per sensor id,
 * plus a running min, max, count and total, and collect_sensor_rows turns these into display rows.
 * restart_sensor_rings trims the rings, ring_series scales a ring to 0..1 for drawing, and the
 * formatters render each unit in full and short form.
 */
#include "hardware/sensor_history.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Group, label and source are fixed text, so the tests vary only the id, value and unit.
SensorReading reading(std::string id, double value, SensorUnit unit = SensorUnit::Celsius) {
    return {std::move(id), "Processor", "Temperature", "PawnIO", value, unit};
}

}  // namespace

TEST(SensorHistory, SixtyFirstValueLeavesTheRingButNotTheStatistics) {
    SensorHistory history;
    // The ring holds 60 values, so the first drops out, while the statistics still count it: 1 + …
    // + 61 = 1891.
    for (int i = 1; i <= 61; ++i) record_sensor_readings(history, {reading("cpu.temp", i)});
    const SensorRing& ring = history.rings.at("cpu.temp");
    ASSERT_EQ(ring.values.size(), 60u);
    EXPECT_EQ(ring.values.front(), 2);
    EXPECT_EQ(ring.values.back(), 61);
    EXPECT_EQ(ring.min, 1);
    EXPECT_EQ(ring.max, 61);
    EXPECT_EQ(ring.count, 61u);
    EXPECT_EQ(ring.total, 61 * 62 / 2);
}

TEST(SensorHistory, NotFiniteReadingsChangeNothingAndLeaveTheRows) {
    SensorHistory history;
    record_sensor_readings(history, {reading("cpu.temp", 40), reading("net.rate", 10, SensorUnit::BytesPerSecond)});
    record_sensor_readings(history, {reading("cpu.temp", std::nan("")),
                                     reading("net.rate", std::numeric_limits<double>::infinity())});
    // Non-finite values leave the statistics alone but take their ids out of the display order. A
    // later finite value brings the row back, with lowest 40 and average 45.
    EXPECT_TRUE(history.order.empty());
    EXPECT_TRUE(collect_sensor_rows(history).empty());
    EXPECT_EQ(history.rings.at("cpu.temp").count, 1u);
    record_sensor_readings(history, {reading("cpu.temp", 50)});
    const auto rows = collect_sensor_rows(history);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SensorRow{"Processor", "Temperature", "50 °C", "40 °C", "45 °C", "50 °C", "PawnIO"}));
}

TEST(SensorHistory, NewLabelShowsWhileStatisticsContinue) {
    SensorHistory history;
    record_sensor_readings(history, {reading("gpu0.temp", 60)});
    SensorReading renamed = reading("gpu0.temp", 70);
    renamed.group = "Graphics card";
    renamed.unit = SensorUnit::Watts;  // the ring keeps the unit it was made with
    record_sensor_readings(history, {renamed});
    // The row shows the newest group, while min and average cover both readings.
    const auto rows = collect_sensor_rows(history);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].group, "Graphics card");
    EXPECT_EQ(rows[0].lowest, "60 °C");
    EXPECT_EQ(rows[0].average, "65 °C");
}

TEST(SensorHistory, RestartKeepsTheLastValueAndTheStatistics) {
    SensorHistory history;
    for (double v : {30.0, 50.0, 40.0}) record_sensor_readings(history, {reading("cpu.temp", v)});
    // Restart cuts each ring to its newest value and keeps every statistic.
    restart_sensor_rings(history);
    const SensorRing& ring = history.rings.at("cpu.temp");
    EXPECT_EQ(ring.values, std::vector<double>{40});
    EXPECT_EQ(ring.min, 30);
    EXPECT_EQ(ring.max, 50);
    EXPECT_EQ(ring.total, 120);
    EXPECT_EQ(ring.count, 3u);
}

TEST(SensorHistory, FlatRingsCentreOnTheLeastSpan) {
    SensorRing warm;
    warm.unit = SensorUnit::Celsius;
    warm.values = {50, 50, 50};
    // A flat ring is drawn at 0.5 for 50 °C but at 0 for a stopped fan.
    EXPECT_EQ(ring_series(warm), (std::vector<float>{0.5f, 0.5f, 0.5f}));

    SensorRing stopped_fan;
    stopped_fan.unit = SensorUnit::Rpm;
    stopped_fan.values = {0, 0};
    EXPECT_EQ(ring_series(stopped_fan), (std::vector<float>{0, 0}));

    SensorRing wide;
    wide.unit = SensorUnit::Percent;
    wide.values = {0.2, std::nan(""), 0.6, 0.4};
    // Points scale between the ring's min of 0.2 and max of 0.6, so 0.4 maps to 0.5. The NaN at
    // index 1 is not checked.
    const auto points = ring_series(wide);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_FLOAT_EQ(points[0], 0);
    EXPECT_FLOAT_EQ(points[2], 1);
    EXPECT_FLOAT_EQ(points[3], 0.5f);
    EXPECT_TRUE(ring_series(SensorRing{}).empty());
}

TEST(SensorValueText, FullAndShortForms) {
    struct Case {
        SensorUnit unit;
        double value;
        const char* full;
        const char* brief;
    };
    // Cases sit at the unit switches. 999.6 MHz rounds to 1000 and shows as 1.0 GHz. 1,023,488
    // bytes per second is exactly 999.5 KB/s, which rounds to 1000 and switches to MB/s, while one
    // byte less stays at 999 KB/s. Some short forms drop the unit and others keep it.
    const Case cases[] = {
        {SensorUnit::Celsius, 47.4, "47 °C", "47°"},
        {SensorUnit::Rpm, 0.4, "Off", "0"},
        {SensorUnit::Rpm, 0.5, "0 RPM", "0"},
        {SensorUnit::Rpm, 1234, "1234 RPM", "1234"},
        {SensorUnit::Volts, 1.2345, "1.234 V", "1.234"},
        {SensorUnit::Volts, 3.3, "3.30 V", "3.30"},
        {SensorUnit::Watts, 9.94, "9.9 W", "10 W"},
        {SensorUnit::Watts, 9.95, "10 W", "10 W"},
        {SensorUnit::Percent, -0.2, "0%", "0%"},
        {SensorUnit::Percent, 0.456, "46%", "46%"},
        {SensorUnit::Megahertz, 999.4, "999 MHz", "999"},
        {SensorUnit::Megahertz, 999.6, "1.0 GHz", "1000"},
        {SensorUnit::Megahertz, 4500, "4.5 GHz", "4.5"},
        {SensorUnit::Megahertz, 4000, "4.0 GHz", "4"},
        {SensorUnit::Bytes, 512.0 * 1048576, "512 MB", "512 MB"},
        {SensorUnit::Bytes, 1.5 * 1073741824, "1.5 GB", "1.5"},
        {SensorUnit::Bytes, 12.0 * 1073741824, "12 GB", "12"},
        {SensorUnit::BytesPerSecond, 500, "0 KB/s", "0 KB/s"},
        {SensorUnit::BytesPerSecond, 1023487, "999 KB/s", "999 KB/s"},
        {SensorUnit::BytesPerSecond, 1023488, "1.0 MB/s", "1.0 MB/s"},
        {SensorUnit::BytesPerSecond, 200.0 * 1048576, "200 MB/s", "200 MB/s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_sensor_value(c.unit, c.value), c.full) << c.value;
        EXPECT_EQ(short_sensor_value(c.unit, c.value), c.brief) << c.value;
    }
    // Trailing zeros and a bare point are dropped.
    EXPECT_EQ(trim_decimals(4.5, 2), "4.5");
    EXPECT_EQ(trim_decimals(4.0, 2), "4");
    EXPECT_EQ(trim_decimals(40, 0), "40");
}
