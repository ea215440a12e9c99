/*
 * Sums the per-app byte counts of every profile into one entry per id, drops apps with nothing,
 * and orders the rest busiest first.
 */
#include "sys/network_usage.h"

#include <algorithm>
#include <unordered_map>

#include "base/unicode.h"

std::vector<AppNetUsage> merge_network_usage(const std::vector<AppNetUsage>& raw) {
    std::vector<AppNetUsage> merged;
    std::unordered_map<std::string, size_t> index;
    for (const AppNetUsage& entry : raw) {
        // Keys are lower-cased, so "Foo" 10/0 followed by "foo" 5/5 become one "Foo" 15/5.
        const auto [at, added] = index.try_emplace(unicode_lower(entry.id), merged.size());
        if (added) merged.push_back({entry.id, 0, 0});
        merged[at->second].received += entry.received;
        merged[at->second].sent += entry.sent;
    }
    std::erase_if(merged, [](const AppNetUsage& u) { return u.received + u.sent == 0; });
    std::stable_sort(merged.begin(), merged.end(), [](const AppNetUsage& a, const AppNetUsage& b) {
        const uint64_t ta = a.received + a.sent;
        const uint64_t tb = b.received + b.sent;
        // Equal totals fall back to the byte order of id, so ties always come out in a fixed
        // order.
        return ta != tb ? ta > tb : a.id < b.id;
    });
    return merged;
}
