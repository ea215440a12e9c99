/*
 * Tests build_rules_pane, which lists each rule as a row followed by one indented row per watched
 * program. The timing columns are reckoned against the given now and formatted by a clock that
 * reads 14:07 for every time.
 */
#include "expert/rules_pane.h"

#include <gtest/gtest.h>

namespace {

// Every time is 14:07 today.
LocalClock clock() {
    return {[](uint64_t) { return std::optional<LocalTime>(LocalTime{2026, 3, 5, 14, 7}); }, {2026, 3, 5}};
}

TEST(RulesPane, RuleRowsThenTheirPrograms) {
    RuleStateRow off;
    off.sentence = "When any program uses a lot of memory for 5 minutes, tell me.";
    off.line = "2 any memory 1 5 tell off";
    RuleStateRow on;
    on.sentence = "When Editor uses a lot of processor for 1 minute, lower its priority.";
    on.line = "1 app:editor processor 1 1 lower on";
    on.on = true;
    // With now at 1000, a hold since 900 reads 100 s, calm since 940 reads 60 s, and a start at
    // 1500, after now, reads 0 s.
    RuleStateTarget waiting{"editor", "Editor", 900, 950, true, std::nullopt};
    RuleStateTarget calm{"tool", "Tool", std::nullopt, std::nullopt, true, 940};
    RuleStateTarget future{"late", "Late", 1500, std::nullopt, false, std::nullopt};
    on.targets = {waiting, calm, future};

    const ExpertTable t = build_rules_pane({on, off}, 1000, clock());
    EXPECT_EQ(t.title, "Rules, inside");
    EXPECT_EQ(t.columns, (std::vector<std::string>{"Rule and program", "Holding for", "Last fired", "Put back",
                                                    "As written in rules.txt"}));
    // The first column takes 30 of 93 width units.
    EXPECT_FLOAT_EQ(t.widths[0], 30.0f / 93);
    EXPECT_FALSE(t.filtered);
    ASSERT_EQ(t.rows.size(), 5u);
    // A rule that is on gets tone 0, while its programs and the rule that is off are dimmed with
    // tone 3.
    EXPECT_EQ(t.rows[0], (ExpertTableRow{{on.sentence, "", "", "", on.line}, "", 0}));
    EXPECT_EQ(t.rows[1], (ExpertTableRow{{"    Editor", "100 s, since 14:07", "14:07", "Waiting for calm", ""}, "", 3}));
    EXPECT_EQ(t.rows[2], (ExpertTableRow{{"    Tool", "", "", "Calm for 60 s", ""}, "", 3}));
    EXPECT_EQ(t.rows[3].cells[1], "0 s, since 14:07");  // a start after now
    EXPECT_EQ(t.rows[3].cells[3], "");
    EXPECT_EQ(t.rows[4], (ExpertTableRow{{off.sentence, "", "", "", off.line}, "", 3}));  // off, nothing watched
}

TEST(RulesPane, NoRules) {
    const ExpertTable t = build_rules_pane({}, 1000, clock());
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.empty_text, "No rules yet.");
}

}  // namespace
