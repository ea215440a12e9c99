#pragma once
// Orderings of app lines that pages sort by, each a strict comes-before test for a stable sort.
#include <cstdint>
#include <string>

#include "processes/grouping.h"

// The line's shown name (its second name when present, else its name) in Unicode lower case.
std::string line_sort_name(const AppGroup& line);

// Larger disk rate first (IEEE total order); equal rates by lower-cased shown name.
bool order_lines_by_disk(const AppGroup& a, const AppGroup& b);

// A line with two amounts and a count, as an activity list shows it.
struct LineActivity {
    const AppGroup* line = nullptr;
    double first = 0;
    double second = 0;
    uint64_t count = 0;
    std::string sort_name;  // line_sort_name of the line
};

// Larger sum of the amounts first, then larger count, then lower-cased shown name.
bool order_activity_rows(const LineActivity& a, const LineActivity& b);
