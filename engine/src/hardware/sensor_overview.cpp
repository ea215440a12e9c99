/*
 * Builds the meter lines of the sensor overview from the rings in a SensorHistory. overview_meter
 * turns one ring into a meter with its full wording, its warm or hot level and its bar positions.
 * gap_line and information_line make text-only lines that have no id and no stats.
 */
#include "hardware/sensor_overview.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

std::optional<SensorMeter> overview_meter(const SensorHistory& history, const std::string& id, std::string label,
                                            double lo, double hi, std::optional<double> mark, MeterLimits limits) {
    const auto found = history.rings.find(id);
    if (found == history.rings.end()) return std::nullopt;
    const SensorRing& ring = found->second;
    SensorMeter meter;
    meter.id = id;
    meter.label = std::move(label);
    if (limits.on) {
        const auto last = static_cast<float>(ring.last);
        // Only levels 0, 2 and 3 come from here: a value below warm stays 0 even with limits on.
        meter.level = last >= limits.hot ? 3 : last >= limits.warm ? 2 : 0;
    }
    // The scale is lo..hi, widened to the lowest and highest values the ring has seen: with lo 20,
    // hi 100 and a ring max of 104, the top becomes 104.
    const double bottom = ring.min < lo ? ring.min : lo;
    const double top = ring.max > hi ? ring.max : hi;
    // A floor of 2^-52 keeps the division in position finite when bottom equals top.
    const double range = std::max(top - bottom, std::ldexp(1.0, -52));
    const auto position = [&](double value) {
        return static_cast<float>(std::clamp((value - bottom) / range, 0.0, 1.0));
    };
    meter.now = format_sensor_value(ring.unit, ring.last);
    SensorMeterStats stats;
    stats.min_text = short_sensor_value(ring.unit, ring.min);
    stats.max_text = short_sensor_value(ring.unit, ring.max);
    stats.lowest_text = fmt::format("{} lowest", stats.min_text);
    stats.highest_text = fmt::format("{} highest", stats.max_text);
    stats.now_pos = position(ring.last);
    stats.min_pos = position(ring.min);
    stats.max_pos = position(ring.max);
    stats.mark_pos = mark ? position(*mark) : -1.0f;
    meter.stats = stats;
    return meter;
}

SensorMeter gap_line(std::string label, std::string reason) {
    SensorMeter line;
    line.label = std::move(label);
    line.note = std::move(reason);
    return line;
}

SensorMeter information_line(std::string label, std::string text) {
    SensorMeter line;
    line.label = std::move(label);
    line.now = std::move(text);
    return line;
}
