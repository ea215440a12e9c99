/*
 * Tests build_startup_pane, which lists startup entries as rows of name, id, command and state. It
 * dims entries that are off with tone 3 and filters on the name, id and command; the filter "off"
 * finds Backup through "--off-peak".
 */
#include "expert/startup_pane.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupPane, RowsFilterAndSummary) {
    ExpertTable t = build_startup_pane({}, "");
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.summary, "0 entries.");
    EXPECT_EQ(t.empty_text, "The list is not read yet, or nothing matches.");

    const std::vector<ExpertStartupRow> entries = {
        {"Chat", "run:HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Chat", "chat.exe --min", false},
        {"Backup", "task:\\Backup", "backup.exe --off-peak", true},
        {"Sync", "folder:Startup\\sync.lnk", "sync.exe", true},
    };
    t = build_startup_pane(entries, "");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"Chat", entries[0].id, "chat.exe --min", "Off"}));
    EXPECT_EQ(t.rows[0].tone, 3);
    EXPECT_EQ(t.rows[1].tone, 0);
    EXPECT_EQ(t.summary, "3 entries.");

    t = build_startup_pane(entries, "off");  // the state word is not searched
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].cells[0], "Backup");
    // The summary counts the rows shown and uses the singular for one.
    EXPECT_EQ(t.summary, "1 entry.");
}

}  // namespace
