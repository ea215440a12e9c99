/*
 * Covers three loaders. read_power_requests runs an injected tool only with administrator rights
 * and cleans its output into lines. merge_timeline_events sorts and merges events, drops repeats
 * and caps their count. read_timeline asks an injected reader for a time range and merges the
 * answer with seeded events. The tool and the reader are lambdas, so the tests can count calls and
 * supply errors without touching the system.
 */
#include "expert/loaders.h"

#include <gtest/gtest.h>

#include "sys/power_tool.h"

namespace {

TEST(PowerRequests, AdministratorsOnlyAndTheToolsLines) {
    bool ran = false;
    // Wraps a canned answer in a callable that records whether it was invoked; ran is shared
    // across every call.
    const auto tool = [&](Result<std::string> answer) {
        return [&ran, answer] {
            ran = true;
            return answer;
        };
    };
    AwakeLines lines = read_power_requests(false, tool(std::string("DISPLAY:\n")));
    EXPECT_FALSE(ran) << "no process is started without administrator rights";
    EXPECT_EQ(lines.message, "Windows says what keeps the PC awake only to administrators.");

    lines = read_power_requests(true, tool(Error{"gone", 2}));
    EXPECT_EQ(lines.message, "Windows' power settings tool did not run.");
    // Output that is empty but successful yields no message and no lines, which is different from
    // the failure just above.
    lines = read_power_requests(true, tool(std::string("")));
    EXPECT_FALSE(lines.message);
    EXPECT_TRUE(lines.lines.empty());

    // Carriage returns and trailing spaces are stripped, and lines that hold only whitespace are
    // dropped, but the leading indentation of "  indented" is kept.
    lines = read_power_requests(true, tool(std::string("DISPLAY:\r\n[PROCESS] \\Device\\video.exe  \r\n\r\n  \t \n"
                                                       "  indented\nSYSTEM:\nNone.")));
    EXPECT_EQ(lines.lines,
              (std::vector<std::string>{"DISPLAY:", "[PROCESS] \\Device\\video.exe", "  indented", "SYSTEM:", "None."}));
    // An invalid byte is replaced by a three-byte replacement sequence, not dropped, so the line
    // keeps its length in characters.
    EXPECT_EQ(power_request_lines("bad \xff byte"), (std::vector<std::string>{"bad \xEF\xBF\xBD byte"}));
}

TEST(PowerRequests, TheToolRunsOnlyOnWindows) {
#ifndef _WIN32
    const Result<std::string> output = run_power_requests_tool();
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, "Windows' power settings tool did not run.");
#else
    // Wine has no powercfg.exe; Windows runs it. Either way the answer is a value.
    const Result<std::string> output = run_power_requests_tool();
    // Under Wine the tool can be missing, so a failure is allowed here, as long as it carries the
    // fixed message.
    if (!output) {
        EXPECT_EQ(output.error().message, "Windows' power settings tool did not run.");
    }
#endif
}

TEST(Timeline, MergeOrdersDropsRepeatsAndKeepsTheNewest) {
    const std::vector<SystemEvent> windows = {{"Woke", 100, 5}, {"Editor", 300, 2}, {"b", 200, 10}};
    std::vector<TimelineEvent> seeded = {{"Editor", 300, 2}, {"a", 200, 10}, {"Editor", 200, 0}};
    // Events come out newest first; the repeated {"Editor", 300, 2} appears once, and the three
    // events at time 200 come out as Editor, a, b.
    EXPECT_EQ(merge_timeline_events(windows, seeded), (std::vector<TimelineEvent>{{"Editor", 300, 2},
                                                                                  {"Editor", 200, 0},
                                                                                  {"a", 200, 10},
                                                                                  {"b", 200, 10},
                                                                                  {"Woke", 100, 5}}));
    std::vector<TimelineEvent> many;
    for (uint64_t t = 1; t <= 2500; ++t) many.push_back({"x", t, 0});
    // 2,500 events exceed the cap of 2,000, so the oldest 500 are dropped, leaving times 2,500
    // down to 501.
    const std::vector<TimelineEvent> kept = merge_timeline_events({}, many);
    ASSERT_EQ(kept.size(), 2000u);
    EXPECT_EQ(kept.front().time, 2500u);
    EXPECT_EQ(kept.back().time, 501u);

    uint64_t asked_start = 0, asked_end = 0;
    const TimelineRead read = read_timeline({{"Varnoke", 150, 14}}, 100, 400, [&](uint64_t start, uint64_t end) {
        asked_start = start;
        asked_end = end;
        return SystemEventsRead{windows, Error{"Windows refused the query of its System log.", 15001}};
    });
    EXPECT_EQ(asked_start, 100u);
    EXPECT_EQ(asked_end, 400u);
    EXPECT_EQ(read.start, 100u);
    // Four events: the three from the reader plus the one seeded event.
    EXPECT_EQ(read.events.size(), 4u);
    ASSERT_TRUE(read.failure);  // the refusal travels with what was read
    EXPECT_EQ(read.failure->code, 15001u);
}

}  // namespace
