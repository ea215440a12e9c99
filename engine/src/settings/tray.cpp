#include "settings/tray.h"

#include <algorithm>
#include <cmath>

std::optional<uint32_t> recent_load_percent(std::span<const double> values) {
    if (values.empty()) return std::nullopt;
    const std::span<const double> last = values.last(std::min<size_t>(values.size(), 3));
    double sum = 0;
    for (const double v : last) sum += v;
    const double mean = sum / static_cast<double>(last.size());
    if (std::isnan(mean)) return 0u;
    return static_cast<uint32_t>(std::lround(std::clamp(mean, 0.0, 1.0) * 100));
}

bool memory_trim_due(std::optional<std::chrono::steady_clock::time_point> last_trim,
                     std::chrono::steady_clock::time_point now) {
    return !last_trim || now - *last_trim >= std::chrono::seconds(10);
}
