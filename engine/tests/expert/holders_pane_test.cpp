#include "expert/holders_pane.h"

#include <gtest/gtest.h>

namespace {

TEST(HoldersPane, RowsAndSummary) {
    const LocalTimeOf local_time = [](uint64_t) { return std::optional<LocalTime>(LocalTime{2026, 2, 3, 4, 5}); };
    EXPECT_EQ(build_holders_pane(std::nullopt, local_time).empty_text, "Check a file or folder first.");

    HolderCheck check;
    check.asked = 1;
    ExpertTable t = build_holders_pane(check, local_time);
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.summary, "1 file asked about.");
    EXPECT_EQ(t.empty_text, "Nothing holds it.");

    check.asked = 40;
    check.more_files = true;
    check.holders = {{12, "Indexer", 1000, "WSearch", 0, 3}, {14, "Editor", 1, "", 99, 1}, {16, "Odd", 7, "", 0, 1}};
    t = build_holders_pane(check, local_time);
    EXPECT_EQ(t.summary, "40 files asked about, the folder had more.");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"12", "Indexer", "Windows needs it (1000)", "WSearch", "", "3"}));
    EXPECT_EQ(t.rows[1].cells[4], "2026-02-03 04:05");
    EXPECT_EQ(t.rows[2].cells[2], "Not known (7)");
}

TEST(ReportSectionsPane, ThreeAddedFactsSplitTwoAndOne) {
    const std::vector<std::string> sections = {
        "Memory that adds up: in use, modified, standby, free, committed and Windows' pools.",
        "The 15 busiest processes with their ids, parents, threads, handles and command lines.",
        "Totals: processes, threads and handles."};
    const ExpertTable t = build_report_sections_pane(sections);
    ASSERT_EQ(t.facts.size(), 3u);
    EXPECT_EQ(t.facts[2], (ExpertFact{"Added", sections[2], 0}));
    const FactColumns columns = split_facts(t.facts);
    EXPECT_EQ(columns.left.size(), 2u);
    EXPECT_EQ(columns.right.size(), 1u);
}

}  // namespace
