/*
 * Checks memory_breakdown_rows, which turns optional MemoryFigures into labeled rows with values
 * and notes. When the modified, standby and free lists are all known, "In use" is the total minus
 * those lists and an "Adds up to" row shows their sum; otherwise "In use" falls back to total
 * minus available. Rows for the pools, drivers, cache and hardware reserved appear only when their
 * figure is present. The OwnSystem argument switches the note wording between Windows and Linux.
 */
#include "expert/memory_breakdown.h"

#include <gtest/gtest.h>

#include "base/sizes.h"

namespace {

// One GiB, used to build figures that divide evenly.
constexpr uint64_t gib = uint64_t{1} << 30;

std::vector<std::string> labels(const std::vector<MemoryBreakdownRow>& rows) {
    std::vector<std::string> out;
    for (const MemoryBreakdownRow& row : rows) out.push_back(row.label);
    return out;
}

// Returns a pointer into rows, or null when no row has the label; the pointer is valid only while
// rows lives.
const MemoryBreakdownRow* row_of(const std::vector<MemoryBreakdownRow>& rows, std::string_view label) {
    for (const MemoryBreakdownRow& row : rows)
        if (row.label == label) return &row;
    return nullptr;
}

// A full Windows reading where installed equals total (16 GiB) and the lists take 2 + 4 + 1 GiB.
MemoryFigures full_figures() {
    MemoryFigures f;
    f.installed = 16 * gib;
    f.modified = 2 * gib;
    f.standby = 4 * gib;
    f.free_and_zero = 1 * gib;
    f.compressed = gib / 2;
    f.driver_resident = gib / 4;
    f.system_cache_resident = gib / 8;
    f.total_physical = 16 * gib;
    f.available_physical = 6 * gib;
    f.commit_total = 12 * gib;
    f.commit_limit = 24 * gib;
    f.commit_peak = 14 * gib;
    f.kernel_paged = gib / 2;
    f.kernel_nonpaged = gib / 4;
    return f;
}

TEST(MemoryBreakdown, CompleteListsGiveEveryRowInOrder) {
    const std::vector<MemoryBreakdownRow> rows = memory_breakdown_rows(full_figures(), OwnSystem::Windows);
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"In use", "Modified", "Standby", "Free", "Adds up to", "Compressed",
                                                      "Committed", "Paged pool", "Non-paged pool", "Drivers",
                                                      "System cache"}));
    // "In use" is 16 − 2 − 4 − 1 = 9 GiB.
    EXPECT_EQ(rows[0], (MemoryBreakdownRow{"In use", format_bytes(9 * gib), "Held by programs, drivers and Windows itself."}));
    // "Adds up to" is 9 + 2 + 4 + 1 = 16 GiB, which equals the total.
    EXPECT_EQ(rows[4].value, format_bytes(16 * gib));
    EXPECT_EQ(rows[4].note, "Of " + format_bytes(16 * gib) + " Windows can use.");
    EXPECT_EQ(rows[6].value, format_bytes(12 * gib) + " of " + format_bytes(24 * gib));
    // The peak is added to the note only when it is known; compare the empty-figures case below.
    EXPECT_EQ(rows[6].note, "Promised to programs, of memory plus page file. The most so far: " + format_bytes(14 * gib) + ".");
}

TEST(MemoryBreakdown, MissingListsFallBackToAvailable) {
    MemoryFigures f = full_figures();
    f.standby.reset();
    const std::vector<MemoryBreakdownRow> rows = memory_breakdown_rows(f, OwnSystem::Windows);
    // Without standby, "In use" becomes total minus available, 16 − 6 = 10 GiB, and all four list
    // rows go away together.
    EXPECT_EQ(rows[0].value, format_bytes(10 * gib));
    for (const char* label : {"Modified", "Standby", "Free", "Adds up to"}) EXPECT_EQ(row_of(rows, label), nullptr) << label;
}

TEST(MemoryBreakdown, ListsAboveTheTotalShowTheirSum) {
    MemoryFigures f = full_figures();
    f.standby = 14 * gib;
    const std::vector<MemoryBreakdownRow> rows = memory_breakdown_rows(f, OwnSystem::Windows);
    // The lists sum to 2 + 14 + 1 = 17 GiB, more than the 16 GiB total, so "In use" clamps to 0
    // instead of wrapping below zero.
    EXPECT_EQ(rows[0].value, "0 MB");
    EXPECT_EQ(row_of(rows, "Adds up to")->value, format_bytes(17 * gib));
}

TEST(MemoryBreakdown, HardwareReservedOnlyWhenInstalledExceedsTotal) {
    struct Case {
        std::optional<uint64_t> installed;
        uint64_t total;
        std::optional<uint64_t> reserved;
    };
    // A total of 15.8 GiB, so the third case reserves 16 GiB − 15.8 GiB.
    const uint64_t most = 15 * gib + 8 * gib / 10;
    // Equal sizes, an unknown installed size, or installed below total all produce no row.
    const Case cases[] = {
        {16 * gib, 16 * gib, std::nullopt},
        {std::nullopt, 16 * gib, std::nullopt},
        {16 * gib, most, 16 * gib - most},
        {8 * gib, 16 * gib, std::nullopt},
    };
    for (const Case& c : cases) {
        MemoryFigures f = full_figures();
        f.installed = c.installed;
        f.total_physical = c.total;
        const std::vector<MemoryBreakdownRow> rows = memory_breakdown_rows(f, OwnSystem::Windows);
        const MemoryBreakdownRow* row = row_of(rows, "Hardware reserved");
        ASSERT_EQ(row != nullptr, c.reserved.has_value());
        if (row) {
            EXPECT_EQ(row->value, format_bytes(*c.reserved));
            EXPECT_EQ(row->note, "Fitted but kept by the firmware and graphics.");
        }
    }
}

TEST(MemoryBreakdown, NothingReadStillGivesTheFixedRows) {
    const std::vector<MemoryBreakdownRow> rows = memory_breakdown_rows(MemoryFigures{}, OwnSystem::Windows);
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"In use", "Committed"}));
    EXPECT_EQ(rows[0].value, "0 MB");
    // Default figures still give the two fixed rows, with zeros, and leave the peak sentence out
    // of the note.
    EXPECT_EQ(rows[1].value, "0 MB of 0 MB");
    EXPECT_EQ(rows[1].note, "Promised to programs, of memory plus page file.");
}

// What Linux gives (/proc/meminfo's commit figures, no pools, no peak) in Linux's words: no row
// or note speaks of Windows or of a pool the system does not have.
TEST(MemoryBreakdown, LinuxFiguresStateLinuxFacts) {
    MemoryFigures f;
    f.total_physical = 16 * gib;
    f.available_physical = 6 * gib;
    f.commit_total = 12 * gib;
    f.commit_limit = 24 * gib;
    const std::vector<MemoryBreakdownRow> rows = memory_breakdown_rows(f, OwnSystem::Linux);
    EXPECT_EQ(rows, (std::vector<MemoryBreakdownRow>{
                        {"In use", format_bytes(10 * gib), "Held by programs, drivers and the system itself."},
                        {"Committed", format_bytes(12 * gib) + " of " + format_bytes(24 * gib),
                         "Promised to programs, of memory plus swap."}}));
}

}  // namespace
