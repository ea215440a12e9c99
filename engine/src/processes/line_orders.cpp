#include "processes/line_orders.h"

#include "base/numbers.h"
#include "base/unicode.h"

std::string line_sort_name(const AppGroup& line) { return unicode_lower(line.subtitle ? *line.subtitle : line.name); }

bool order_lines_by_disk(const AppGroup& a, const AppGroup& b) {
    const int64_t ka = total_order_key(a.io_bytes_per_sec);
    const int64_t kb = total_order_key(b.io_bytes_per_sec);
    if (ka != kb) return ka > kb;
    return line_sort_name(a) < line_sort_name(b);
}

bool order_activity_rows(const LineActivity& a, const LineActivity& b) {
    const int64_t ka = total_order_key(a.first + a.second);
    const int64_t kb = total_order_key(b.first + b.second);
    if (ka != kb) return ka > kb;
    if (a.count != b.count) return a.count > b.count;
    return a.sort_name < b.sort_name;
}
