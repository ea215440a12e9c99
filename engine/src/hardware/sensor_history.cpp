/*
 * Keeps the history of each sensor and turns it into table rows, chart points and value texts.
 * record_sensor_readings adds each batch: it appends to a bounded ring per sensor id, keeps
 * running minimum, maximum, total and count, updates the labels, and rebuilds the display order.
 * collect_sensor_rows reads that order to make the Now/Min/Avg/Max rows. ring_series scales a
 * ring's values into 0 to 1 for a chart. restart_sensor_rings cuts every chart back to its last
 * value but leaves the running figures alone.
 */
#include "hardware/sensor_history.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/sizes.h"

void record_sensor_readings(SensorHistory& history, const std::vector<SensorReading>& readings) {
    // The order is rebuilt from each batch, so the rows follow the latest batch. A sensor missing
    // from it drops out of the rows but keeps its ring.
    history.order.clear();
    for (const SensorReading& reading : readings) {
        const double v = reading.value;
        // NaN and infinite readings are skipped entirely; they do not enter the ring, the
        // statistics or the order.
        if (!std::isfinite(v)) continue;
        auto found = history.rings.find(reading.id);
        if (found != history.rings.end()) {
            SensorRing& ring = found->second;
            // When full, the oldest value is taken from the front. Min, max, total and count still
            // cover every reading since the sensor first appeared, not only the ring.
            if (ring.values.size() >= SensorRing::capacity) ring.values.erase(ring.values.begin());
            ring.values.push_back(v);
            ring.last = v;
            ring.min = std::min(ring.min, v);
            ring.max = std::max(ring.max, v);
            ring.total += v;
            ring.count += 1;
        } else {
            SensorRing ring;
            ring.values.reserve(SensorRing::capacity);
            ring.values.push_back(v);
            ring.last = ring.min = ring.max = ring.total = v;
            ring.count = 1;
            // The unit is set only when the ring is created; later readings with another unit do
            // not change it.
            ring.unit = reading.unit;
            history.rings.emplace(reading.id, std::move(ring));
        }
        history.meta[reading.id] = {reading.group, reading.label, reading.source};
        // An id that appears twice in one batch is recorded twice and listed twice.
        history.order.push_back(reading.id);
    }
}

void restart_sensor_rings(SensorHistory& history) {
    for (auto& [id, ring] : history.rings) {
        if (ring.values.empty()) continue;
        // Only the chart values are reset. Min, max and average keep their history.
        ring.values.assign(1, ring.last);
    }
}

std::vector<SensorRow> collect_sensor_rows(const SensorHistory& history) {
    std::vector<SensorRow> rows;
    if (history.rings.empty()) return rows;
    for (const std::string& id : history.order) {
        const auto ring = history.rings.find(id);
        const auto meta = history.meta.find(id);
        if (ring == history.rings.end() || meta == history.meta.end()) continue;
        const SensorRing& r = ring->second;
        // With no recorded count the average falls back to the last value.
        const double average = r.count != 0 ? r.total / static_cast<double>(r.count) : r.last;
        rows.push_back({meta->second.group, meta->second.label, format_sensor_value(r.unit, r.last),
                        format_sensor_value(r.unit, r.min), format_sensor_value(r.unit, average),
                        format_sensor_value(r.unit, r.max), meta->second.source});
    }
    return rows;
}

namespace {

double least_span(SensorUnit unit) {
    switch (unit) {
        // This is the smallest vertical range a chart shows for each unit, so small jitter stays
        // flat. For example, Bytes needs 256 MiB, BytesPerSecond 64 KiB/s, and Percent 0.04, which
        // is 4 points on a 0 to 1 share.
        case SensorUnit::Celsius: return 4;
        case SensorUnit::Rpm: return 200;
        case SensorUnit::Volts: return 0.05;
        case SensorUnit::Watts: return 4;
        case SensorUnit::Percent: return 0.04;
        case SensorUnit::Megahertz: return 200;
        case SensorUnit::Bytes: return 268435456.0;
        case SensorUnit::BytesPerSecond: return 65536;
    }
    return 1;
}

std::string percent_value(double share) {
    const double percent = share * 100;
    // Negative shares and NaN show as "0%".
    return fmt::format("{:.0f}%", percent > 0 ? percent : 0.0);
}

}  // namespace

std::vector<float> ring_series(const SensorRing& ring) {
    std::vector<float> points;
    if (ring.values.empty()) return points;
    double lo = INFINITY, hi = -INFINITY;
    for (double v : ring.values) {
        if (std::isnan(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // If every value is NaN, lo stays above hi and the range collapses to 0.
    if (lo > hi) lo = hi = 0;
    const double span = least_span(ring.unit);
    // A narrow range is widened around its middle: temperatures from 50 to 51 become 48.5 to 52.5,
    // so 50 plots at 0.375.
    if (hi - lo < span) {
        const double middle = (lo + hi) / 2;
        lo = middle - span / 2;
        hi = middle + span / 2;
    }
    const SensorUnit u = ring.unit;
    // These units cannot be negative, so the widened floor is raised back to 0.
    if ((u == SensorUnit::Rpm || u == SensorUnit::Watts || u == SensorUnit::Percent ||
         u == SensorUnit::BytesPerSecond) &&
        lo < 0)
        lo = 0;
    // The width has a tiny floor so the division never divides by zero. Each point is clamped into
    // 0 to 1.
    const double width = std::max(hi - lo, std::ldexp(1.0, -52));
    points.reserve(ring.values.size());
    for (double v : ring.values) points.push_back(static_cast<float>(std::clamp((v - lo) / width, 0.0, 1.0)));
    return points;
}

std::string format_sensor_value(SensorUnit unit, double x) {
    switch (unit) {
        case SensorUnit::Celsius: return fmt::format("{:.0f} °C", x);
        // Fans below 0.5 RPM show as "Off".
        case SensorUnit::Rpm: return x < 0.5 ? std::string("Off") : fmt::format("{:.0f} RPM", x);
        case SensorUnit::Volts: return x < 2 ? fmt::format("{:.3f} V", x) : fmt::format("{:.2f} V", x);
        // The 9.95 boundary means 9.96 prints "10 W" rather than "10.0 W".
        case SensorUnit::Watts: return x < 9.95 ? fmt::format("{:.1f} W", x) : fmt::format("{:.0f} W", x);
        case SensorUnit::Percent: return percent_value(x);
        case SensorUnit::Megahertz: {
            // Clamped and rounded before the 999 check, so 999.6 becomes 1000 and prints "1.0
            // GHz".
            const double r = std::min(std::round(x > 0 ? x : 0.0), 4294967295.0);
            if (r <= 999) return fmt::format("{} MHz", static_cast<uint32_t>(r));
            return fmt::format("{:.1f} GHz", r / 1000);
        }
        case SensorUnit::Bytes: {
            const double g = x / 1073741824.0;
            // From 10 GiB up the value is whole GB, from 1 GiB it has one decimal, and below that
            // it is whole MB.
            if (g >= 10) return fmt::format("{:.0f} GB", g);
            if (g >= 1) return fmt::format("{:.1f} GB", g);
            return fmt::format("{:.0f} MB", x / 1048576.0);
        }
        case SensorUnit::BytesPerSecond: return format_kb_mb(x);
    }
    return {};
}

std::string short_sensor_value(SensorUnit unit, double x) {
    switch (unit) {
        case SensorUnit::Celsius: return fmt::format("{:.0f}°", x);
        case SensorUnit::Rpm: return fmt::format("{:.0f}", x);
        case SensorUnit::Volts: return x < 2 ? fmt::format("{:.3f}", x) : fmt::format("{:.2f}", x);
        case SensorUnit::Watts: return fmt::format("{:.0f} W", x);
        case SensorUnit::Percent: return percent_value(x);
        // The text has no unit. From 1000 MHz up it is GHz with trailing zeros trimmed: 3600 gives
        // "3.6".
        case SensorUnit::Megahertz: return x < 1000 ? fmt::format("{:.0f}", x) : trim_decimals(x / 1000, 2);
        case SensorUnit::Bytes:
            return x < 1073741824.0 ? fmt::format("{:.0f} MB", x / 1048576.0) : trim_decimals(x / 1073741824.0, 1);
        case SensorUnit::BytesPerSecond: return format_kb_mb(x);
    }
    return {};
}

std::string trim_decimals(double value, int places) {
    std::string text = fmt::format("{:.{}f}", value, places);
    if (text.find('.') == std::string::npos) return text;
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}
