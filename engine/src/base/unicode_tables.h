#pragma once
// The generated tables behind unicode.cpp (unicode_tables.cpp, written by
// scripts/gen-unicode-tables). Only unicode.cpp reads them.

#include <array>
#include <cstdint>
#include <span>

namespace unicode_tables {

// Property bits of property_runs.
enum : uint32_t {
    white_space = 0x01,
    alphabetic = 0x02,
    uppercase = 0x04,
    lowercase = 0x08,
    numeric = 0x10,  // general categories Nd, Nl and No
    cased = 0x20,
    case_ignorable = 0x40,
};

// Every step-th code point from first to last maps to itself plus delta. Runs are sorted and
// do not overlap.
struct CaseRun {
    char32_t first;
    char32_t last;
    int32_t delta;
    uint32_t step;
};

// A character whose full mapping has two or three characters (unused ones are 0).
struct MultiMapping {
    char32_t from;
    std::array<char32_t, 3> to;
};

// Each entry is (first code point << 8) | property bits, for the code points up to the next
// entry's first; sorted, and the first entry starts at 0.
extern const std::span<const uint32_t> property_runs;
extern const std::span<const CaseRun> lower_runs;
extern const std::span<const MultiMapping> lower_multi;
extern const std::span<const CaseRun> upper_runs;
extern const std::span<const MultiMapping> upper_multi;

}  // namespace unicode_tables
