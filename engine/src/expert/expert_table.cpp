#include "expert/expert_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/sizes.h"

void set_columns(ExpertTable& table, std::vector<std::string> columns, const std::vector<float>& weights) {
    const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
    table.columns = std::move(columns);
    table.widths.clear();
    for (float w : weights) table.widths.push_back(sum > 0 ? w / sum : 0);
}

FactColumns split_facts(const std::vector<ExpertFact>& facts) {
    std::vector<uint64_t> heights;
    uint64_t total = 0;
    for (const ExpertFact& f : facts) {
        const uint64_t h = 1 + static_cast<uint64_t>(std::count(f.value.begin(), f.value.end(), '\n')) +
                           f.value.size() / 70;
        heights.push_back(h);
        total += h;
    }
    FactColumns columns;
    uint64_t left = 0;
    for (size_t i = 0; i < facts.size(); ++i) {
        if (!columns.right.empty() || left * 2 >= total) {
            columns.right.push_back(facts[i]);
        } else {
            columns.left.push_back(facts[i]);
            left += heights[i];
        }
    }
    return columns;
}

std::string kb_text(uint64_t bytes) {
    if (bytes > 1'048'575) return format_bytes(bytes);
    return fmt::format("{} KB", (bytes + 1023) / 1024);
}

std::string upper_hex_text(uint64_t value) { return fmt::format("0x{:X}", value); }

std::string lower_hex_text(uint64_t value) { return fmt::format("0x{:x}", value); }

double share_percent(double share) {
    if (!(share > 0)) return 0;
    return share * 100;
}

std::string share_percent_text(double share) {
    const double percent = share_percent(share);
    if (percent < 0.05) return "0%";
    if (percent < 9.95) return fmt::format("{:.1f}%", percent);
    return fmt::format("{:.0f}%", percent);
}

std::string counted_text(uint64_t count, std::string_view singular, std::string_view plural) {
    if (count == 1) return fmt::format("1 {}", singular);
    return fmt::format("{} {}", count, plural);
}

std::string date_time_text(const std::optional<LocalTime>& time) {
    if (!time) return {};
    return fmt::format("{}-{:02}-{:02} {:02}:{:02}", time->year, time->month, time->day, time->hour, time->minute);
}

std::string_view tri_state_text(uint8_t value) {
    switch (value) {
        case 0: return "No";
        case 1: return "Yes";
        default: return "Not readable";
    }
}
