#pragma once
// Windows' own count of each app's network use over a span (the Windows Runtime's
// NetworkInformation: every connection profile's attributed usage, merged per app). Linux has
// no such count: "Windows did not give its count."
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

struct AppNetUsage {
    std::string id;  // Windows' attribution id, in the first spelling seen
    uint64_t received = 0;
    uint64_t sent = 0;
    bool operator==(const AppNetUsage&) const = default;
};

inline constexpr const char* no_count_text = "Windows did not give its count.";

// The apps' use between two file times (100 ns since 1601, UTC), busiest first; an error with
// Windows' description when the count cannot be reached, "Windows did not give its count." when
// no connection profile answered.
Result<std::vector<AppNetUsage>> app_network_usage(uint64_t start, uint64_t end);

// ---- Plain rules (both trees) ----

// The raw entries of every profile merged per id (Unicode lower case; the first spelling kept),
// apps with nothing dropped, the largest total first and equal totals by id.
std::vector<AppNetUsage> merge_network_usage(const std::vector<AppNetUsage>& raw);

