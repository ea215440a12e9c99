/*
 * Checks build_log_pane, which lists log entries newest first with an optional text filter, and
 * build_costs_pane with build_line, which describe the program's own resource use and build. Times
 * go through an injected LocalTimeOf and error text through an injected message lookup, so the
 * results are fixed. The costs tests compare the fact lists for Windows and Linux and show how
 * byte sizes switch from KB to MB.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "expert/costs_pane.h"
#include "expert/log_pane.h"

namespace {

// Returns no time for a file time of 0, so entries without "when" get a blank time cell; every
// other input maps to one fixed time.
const LocalTimeOf fixed_time = [](uint64_t file_time) -> std::optional<LocalTime> {
    if (file_time == 0) return std::nullopt;
    return LocalTime{2026, 12, 1, 9, 5};
};

TEST(LogPane, RowsNewestFirstWithErrorsAsWarnings) {
    LogEntry pause;
    pause.id = 1;
    pause.when = 5;
    pause.action = LogAction{ActionKind::Pause, 15};
    pause.image = "mail.exe";
    pause.pids = {{10, 1}, {11, 2}};
    pause.rule = 3;
    LogEntry cores;
    cores.id = 2;
    cores.action = LogAction{ActionKind::LimitCores, 2};
    cores.image = "game.exe";
    cores.error = 5;
    cores.undoes = 1;
    LogEntry change;
    change.id = 3;
    change.when = 5;
    change.image = "updater.exe";
    const std::vector<LogEntry> entries = {pause, cores, change};
    const auto message = [](uint32_t code) { return code == 5 ? std::string("Access is denied.") : std::string(); };

    ExpertTable t = build_log_pane(entries, "", message, fixed_time);
    EXPECT_EQ(t.title, "The log, as kept");
    EXPECT_TRUE(t.filtered);
    ASSERT_EQ(t.rows.size(), 3u);
    // An entry left with its default action reads "change"; with no pids, the image cell still
    // ends with a space.
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"3", "2026-12-01 09:05", "change", "updater.exe ", "", "", ""}));
    EXPECT_EQ(t.rows[1].cells,
              (std::vector<std::string>{"2", "", "limit-cores", "game.exe ", "0x5: Access is denied.", "", "undoes 1"}));
    EXPECT_EQ(t.rows[1].tone, 2);
    EXPECT_EQ(t.rows[2].cells, (std::vector<std::string>{"1", "2026-12-01 09:05", "pause", "mail.exe 10 11", "", "rule 3", ""}));
    EXPECT_EQ(t.rows[2].tone, 0);

    // The filter "rule 3" matches the rule cell of the pause entry only.
    t = build_log_pane(entries, "rule 3", message, fixed_time);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].cells[0], "1");
    t = build_log_pane({}, "", message, fixed_time);
    EXPECT_TRUE(t.rows.empty());
    // The seven columns are kept even when there are no rows, so the header still shows.
    EXPECT_EQ(t.columns.size(), 7u);
    EXPECT_EQ(t.empty_text, "Nothing in the log, or nothing matches.");
}

TEST(CostsPane, FactsAndSizes) {
    OwnUsage usage;
    usage.handles = 1234;
    usage.gdi_objects = 5;
    usage.user_objects = 6;
    const ExpertTable t = build_costs_pane(usage, 77, std::nullopt, false, "the build", "C:\\Data",
                                           {{"a", 0}, {"b", 1}, {"c", 1'048'575}, {"d", 1'048'576}}, OwnSystem::Windows);
    EXPECT_EQ(t.title, "Varnoke itself");
    ASSERT_EQ(t.facts.size(), 14u);
    EXPECT_EQ(t.facts[4].value, "1,234");
    EXPECT_EQ(t.facts[5], (ExpertFact{"Drawing and window objects", "5 and 6", 0}));
    // With no thread count, the Threads fact is still listed, with an empty value.
    EXPECT_EQ(t.facts[6], (ExpertFact{"Threads", "", 0}));
    EXPECT_EQ(t.facts[7], (ExpertFact{"Administrator rights", "No", 0}));
    EXPECT_EQ(t.facts[10].value, "0 KB");
    // One byte rounds up to "1 KB", not down to 0.
    EXPECT_EQ(t.facts[11].value, "1 KB");
    EXPECT_EQ(t.facts[12].value, "1024 KB");
    // 1,048,575 bytes stays as "1024 KB" after rounding up, and MB appears only from exactly
    // 1,048,576 bytes.
    EXPECT_EQ(t.facts[13].value, "1.0 MB");
}

// Linux has no drawing or window objects, and its rights are root's.
TEST(CostsPane, LinuxFacts) {
    const ExpertTable t = build_costs_pane(OwnUsage{}, 77, 3u, true, "the build", "/data", {}, OwnSystem::Linux);
    std::vector<std::string> labels;
    for (const ExpertFact& f : t.facts) labels.push_back(f.label);
    // Nine facts instead of Windows' fourteen: there is no drawing-objects fact, and the rights
    // fact is labeled for root.
    EXPECT_EQ(labels, (std::vector<std::string>{"Process id", "Working set", "Private bytes", "Processor time", "Handles",
                                                "Threads", "Root's rights", "Build", "Data folder"}));
    EXPECT_EQ(t.facts[6].value, "Yes");
}

TEST(CostsPane, BuildLine) {
    // The revision is checked as exactly seven characters before it is built into the expected
    // lines.
    EXPECT_EQ(source_revision().size(), 7u);
    const std::string commit = fmt::format("1.0.0 from commit {}", source_revision());
    const struct {
        std::optional<std::string> renderer;
        bool changed;
        std::string line;
    } cases[] = {
        {std::nullopt, false, commit + ", Qt 6.4.2, software renderer"},
        {std::nullopt, true, commit + " with changes not yet committed, Qt 6.4.2, software renderer"},
        {"OpenGL", false, commit + ", Qt 6.4.2, software renderer"},
        {"vulkan", false, commit + ", Qt 6.4.2, software renderer"},
        {"opengl", true, commit + " with changes not yet committed, Qt 6.4.2, OpenGL renderer"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_line("Qt 6.4.2", c.renderer, c.changed), c.line);
}

}  // namespace
