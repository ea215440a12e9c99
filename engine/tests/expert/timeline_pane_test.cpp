/*
 * Tests build_timeline_pane, which shows either an Events table of timed entries or an Awake list
 * of facts, chosen by the exact sub-tab name. An Events row takes its time from the fixed clock,
 * its What word from the event's kind number and its key from the raw timestamp. The summary
 * counts the whole list and adds any read error. Awake shows the loader's lines, its message or a
 * reading notice, then a pointer to the Events tab on Windows; on Linux it shows only a single Not
 * shown fact.
 */
#include "expert/timeline_pane.h"

#include <gtest/gtest.h>

namespace {

// Every time is 14:07 today.
LocalClock timeline_clock() {
    return {[](uint64_t) { return std::optional<LocalTime>(LocalTime{2026, 3, 5, 14, 7}); }, {2026, 3, 5}};
}

TEST(TimelinePane, EventsRowsSummaryAndFilter) {
    const std::vector<TimelineEvent> events = {
        {"Editor", 1700000300, 2}, {"Editor", 1700000200, 0}, {"Updater", 1700000100, 11}, {"odd", 1700000000, 99}};
    ExpertTable t = build_timeline_pane("Events", &events, "", timeline_clock(), nullptr);
    EXPECT_EQ(t.title, "Timeline");
    EXPECT_EQ(t.sub_tabs, (std::vector<std::string>{"Events", "Awake"}));
    EXPECT_TRUE(t.filtered);
    EXPECT_EQ(t.columns, (std::vector<std::string>{"When", "What", "Detail"}));
    ASSERT_EQ(t.rows.size(), 4u);
    // The row key is the raw timestamp as text.
    EXPECT_EQ(t.rows[0], (ExpertTableRow{{"14:07", "Crashed", "Editor"}, "1700000300", 2}));
    EXPECT_EQ(t.rows[1].tone, 3);
    EXPECT_EQ(t.rows[2].cells[1], "Update");
    EXPECT_EQ(t.rows[3].cells[1], "");
    EXPECT_EQ(t.summary, "4 events. Click one to move the scrubber there.");

    // The filter reads the kind's word and the text; the summary keeps counting the whole list.
    t = build_timeline_pane("Events", &events, "crashed editor", timeline_clock(), nullptr);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.summary, "4 events. Click one to move the scrubber there.");

    const std::vector<TimelineEvent> one = {{"Varnoke ended Editor", 1700000000, 14}};
    t = build_timeline_pane("Events", &one, "", timeline_clock(), nullptr);
    EXPECT_EQ(t.summary, "1 event. Click one to move the scrubber there.");
    EXPECT_EQ(t.rows[0].cells[1], "Varnoke");

    const std::vector<TimelineEvent> none;
    // An empty list means the read found nothing, while nullptr means it is still under way; the
    // wording of each also depends on the system.
    t = build_timeline_pane("Events", &none, "", timeline_clock(), nullptr, nullptr, OwnSystem::Windows);
    EXPECT_EQ(t.summary, "0 events. Click one to move the scrubber there.");
    EXPECT_EQ(t.empty_text, "Nothing happened that Windows or Varnoke wrote down.");
    EXPECT_EQ(build_timeline_pane("Events", nullptr, "", timeline_clock(), nullptr, nullptr, OwnSystem::Windows).empty_text,
              "Reading Windows' logs.");
    // Linux keeps no event logs of Windows' kind: only Varnoke's own records are read.
    EXPECT_EQ(build_timeline_pane("Events", &none, "", timeline_clock(), nullptr, nullptr, OwnSystem::Linux).empty_text,
              "Nothing happened that Varnoke wrote down.");
    EXPECT_EQ(build_timeline_pane("Events", nullptr, "", timeline_clock(), nullptr, nullptr, OwnSystem::Linux).empty_text,
              "Reading the records.");

    // A log Windows refused: what was read shows, and the pane says events are missing.
    const Error refused{"Windows refused the query of its System log.", 15001};
    const std::string missing = "Windows' events are missing: Windows refused the query of its System log. (error 15001)";
    // The error's text and code are added to the summary when rows exist and replace the empty
    // text when there are none.
    t = build_timeline_pane("Events", &one, "", timeline_clock(), nullptr, &refused);
    EXPECT_EQ(t.summary, "1 event. Click one to move the scrubber there. " + missing);
    t = build_timeline_pane("Events", &none, "", timeline_clock(), nullptr, &refused);
    EXPECT_EQ(t.empty_text, missing);
}

TEST(TimelinePane, AwakeFacts) {
    const std::string last = "The Events tab lists each wake with what Windows says woke the PC.";
    struct Case {
        std::optional<AwakeLines> awake;
        std::vector<ExpertFact> facts;
    };
    const Case cases[] = {
        {std::nullopt, {{"Reading", "Asking Windows.", 0}, {"What woke it", last, 0}}},
        {AwakeLines{{"DISPLAY:", "  [PROCESS] video.exe"}, std::nullopt},
         {{"", "DISPLAY:", 0}, {"", "  [PROCESS] video.exe", 0}, {"What woke it", last, 0}}},
        {AwakeLines{{}, "Windows says what keeps the PC awake only to administrators."},
         {{"Not shown", "Windows says what keeps the PC awake only to administrators.", 0}, {"What woke it", last, 0}}},
    };
    for (const Case& c : cases) {
        // Awake is never filtered and has no columns; its facts come from the lines, the message
        // or a reading notice, then the Events pointer.
        const ExpertTable t = build_timeline_pane("Awake", nullptr, "", timeline_clock(), c.awake ? &*c.awake : nullptr,
                                                  nullptr, OwnSystem::Windows);
        EXPECT_EQ(t.sub_tab, 1u);
        EXPECT_FALSE(t.filtered);
        EXPECT_TRUE(t.columns.empty());
        EXPECT_EQ(t.facts, c.facts);
    }
    // Linux has no power requests to read, whatever the loader gave.
    const AwakeLines lines{{"DISPLAY:"}, std::nullopt};
    EXPECT_EQ(build_timeline_pane("Awake", nullptr, "", timeline_clock(), &lines, nullptr, OwnSystem::Linux).facts,
              (std::vector<ExpertFact>{{"Not shown",
                                        "Varnoke reads what keeps the PC awake from Windows' power settings, which "
                                        "this system does not have.",
                                        0}}));
    // Only the exact name picks Awake.
    EXPECT_EQ(build_timeline_pane("awake", nullptr, "", timeline_clock(), nullptr).sub_tab, 0u);
}

}  // namespace
