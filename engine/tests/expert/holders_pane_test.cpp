/*
 * Checks build_holders_pane, which turns a LockedResult (which processes hold the checked files)
 * into a table, and build_report_sections_pane with split_facts. A null result gives a prompt. The
 * summary counts the files asked about and notes when a folder was cut short. Each holder row
 * shows pid, name, reason, service, a start time from the injected LocalTimeOf, and its file
 * count.
 */
#include "expert/holders_pane.h"

#include <gtest/gtest.h>

namespace {

TEST(HoldersPane, RowsAndSummary) {
    // The clock stub returns one fixed local time for every input, so any time cell that is filled
    // must read 2026-02-03 04:05.
    const LocalTimeOf local_time = [](uint64_t) { return std::optional<LocalTime>(LocalTime{2026, 2, 3, 4, 5}); };
    EXPECT_EQ(build_holders_pane(nullptr, local_time).empty_text, "Check a file or folder first.");

    LockedResult check;
    check.files_checked = 1;
    ExpertTable t = build_holders_pane(&check, local_time);
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.summary, "1 file asked about.");
    EXPECT_EQ(t.empty_text, "Nothing holds it.");

    check.files_checked = 40;
    check.truncated = true;
    check.holders = {{"Indexer", "WSearch", {"a", "b", "c"}, 0, 12, 1000},
                     {"Editor", "", {"a"}, 99, 14, 1},
                     {"", "", {"b"}, 0, 16, 0},
                     {"Odd", "", {}, 0, 18, 7}};
    t = build_holders_pane(&check, local_time);
    EXPECT_EQ(t.summary, "40 files asked about, the folder had more.");
    ASSERT_EQ(t.rows.size(), 4u);
    // A zero time leaves the time cell blank; the reason text carries its numeric kind in
    // parentheses, and the last cell counts the holder's files (3).
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"12", "Indexer", "Windows needs it (1000)", "WSearch", "", "3"}));
    EXPECT_EQ(t.rows[1].cells[4], "2026-02-03 04:05");
    EXPECT_EQ(t.rows[2].cells, (std::vector<std::string>{"16", "", "Only the file said (0)", "", "", "1"}));
    // An unrecognized kind, 7, still shows its number after "Not known".
    EXPECT_EQ(t.rows[3].cells[2], "Not known (7)");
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
    // With three facts, the left column takes the larger share, two, and the right takes one.
    EXPECT_EQ(columns.left.size(), 2u);
    EXPECT_EQ(columns.right.size(), 1u);
}

}  // namespace
