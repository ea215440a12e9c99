/*
 * Tests read_start_options, which turns the program's arguments into a StartOptions value, along
 * with parse_part_name and asks_for_admin. The tests feed in argument lists and check fields:
 * defaults when nothing is recognised, which texts are kept as given and which are trimmed and
 * lower-cased, and how choices and numbers are parsed, clamped or refused. Others check how --page
 * and --tab together pick a page and a part, and which launches ask for administrator rights. The
 * table tests print the arguments, or a label, when a case fails.
 */
#include "console/start_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
using Args = std::vector<std::string>;
}  // namespace

TEST(StartOptions, Defaults) {
    // Unknown words are ignored, and every field keeps its default: theme 2, zero indexes, and the
    // Run key for autostart.
    const StartOptions o = read_start_options({"unknown", "--also-unknown"});
    EXPECT_FALSE(o.started_at_sign_in);
    EXPECT_FALSE(o.data_dir);
    EXPECT_EQ(o.theme, 2);
    EXPECT_TRUE(o.expand.empty());
    EXPECT_FALSE(o.select_pid);
    EXPECT_FALSE(o.strip);
    EXPECT_FALSE(o.scrub);
    EXPECT_FALSE(o.metric);
    EXPECT_FALSE(o.sort);
    EXPECT_EQ(o.history_range, 0);
    EXPECT_EQ(o.traffic_tab, 0);
    EXPECT_EQ(o.report_span, 0);
    EXPECT_EQ(o.autostart_key, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_FALSE(o.update_feed);
    EXPECT_FALSE(o.speedtest_host);
}

TEST(StartOptions, FlagsAndTexts) {
    const Args args = {
        "--startup", "--no-tray", "--nerd", "--data-dir", " D:\\Data ",
        "--search", "  Chrome ", "--select", " Card:\u00DCn\u00EFcode ", "--history-app", " App ",
        "--nerd-filter", " x ", "--search", "later", "--update-feed", "  ",
        "--speedtest-host", " host.example ", "--autostart-key", "Software\\Test",
    };
    const StartOptions o = read_start_options(args);
    EXPECT_TRUE(o.started_at_sign_in);
    EXPECT_TRUE(o.no_tray);
    EXPECT_TRUE(o.nerd);
    EXPECT_FALSE(o.notices);
    // data_dir, search, nerd_filter and speedtest_host are kept with their spaces, while select
    // and history_app are trimmed and lower-cased.
    EXPECT_EQ(o.data_dir, " D:\\Data ");  // unchanged
    // --search is given twice, and the first value wins, not "later".
    EXPECT_EQ(o.search, "  Chrome ");     // unchanged, first occurrence
    EXPECT_EQ(o.select, "card:\u00FCn\u00EFcode");  // trimmed and lower-cased by Unicode rules
    EXPECT_EQ(o.history_app, "app");
    EXPECT_EQ(o.nerd_filter, " x ");
    // An update feed of only spaces leaves update_feed empty.
    EXPECT_FALSE(o.update_feed);  // blank counts as absent
    EXPECT_EQ(o.speedtest_host, " host.example ");
    EXPECT_EQ(o.autostart_key, "Software\\Test");
}

TEST(StartOptions, ValuedChoicesAndNumbers) {
    // Each case pairs a list of arguments with a check on the parsed options and a label printed
    // on failure.
    struct Case {
        Args args;
        std::function<bool(const StartOptions&)> holds;
        const char* what;
    };
    // Theme: only lower-case "light" and "dark" give 0 and 1, so "Dark" or a missing value leaves
    // 2. The pid is read with spaces around it, and 4294967295 is the largest accepted; one more,
    // a minus sign or trailing letters are refused. Scrub is clamped to 0..1, so 1.5 gives 1.0 and
    // -2 gives 0.0, while "nan" and words are refused.
    const Case cases[] = {
        {{"--theme", "light"}, [](const StartOptions& o) { return o.theme == 0; }, "light"},
        {{"--theme", "dark"}, [](const StartOptions& o) { return o.theme == 1; }, "dark"},
        {{"--theme", "Dark"}, [](const StartOptions& o) { return o.theme == 2; }, "Dark"},
        {{"--theme"}, [](const StartOptions& o) { return o.theme == 2; }, "theme last"},
        {{"--expand", " A, ,b ,C,"},
         [](const StartOptions& o) {
             // The items are split at commas, trimmed and lower-cased, and empty ones are dropped:
             // " A, ,b ,C," gives a, b, c.
             return o.expand == Args{"a", "b", "c"};
         },
         "expand"},
        {{"--select-pid", " 42 "}, [](const StartOptions& o) { return o.select_pid == 42u; }, "pid"},
        {{"--select-pid", "4294967295"}, [](const StartOptions& o) { return o.select_pid == 4294967295u; }, "max"},
        {{"--select-pid", "4294967296"}, [](const StartOptions& o) { return !o.select_pid; }, "too big"},
        {{"--select-pid", "-1"}, [](const StartOptions& o) { return !o.select_pid; }, "negative pid"},
        {{"--select-pid", "12x"}, [](const StartOptions& o) { return !o.select_pid; }, "12x"},
        {{"--strip", " safe-stop "}, [](const StartOptions& o) { return o.strip == ActionKind::SafeStop; }, "strip"},
        {{"--strip", "pause:15"}, [](const StartOptions& o) { return !o.strip; }, "strip with a number"},
        {{"--strip", "End"}, [](const StartOptions& o) { return !o.strip; }, "strip capital"},
        {{"--scrub", " 0.25 "}, [](const StartOptions& o) { return o.scrub == 0.25; }, "scrub"},
        {{"--scrub", "1.5"}, [](const StartOptions& o) { return o.scrub == 1.0; }, "scrub high"},
        {{"--scrub", "-2"}, [](const StartOptions& o) { return o.scrub == 0.0; }, "scrub low"},
        {{"--scrub", "nan"}, [](const StartOptions& o) { return !o.scrub; }, "scrub nan"},
        {{"--scrub", "half"}, [](const StartOptions& o) { return !o.scrub; }, "scrub word"},
        {{"--metric", " CPU "}, [](const StartOptions& o) { return o.metric == 0; }, "cpu"},
        {{"--metric", "processor"}, [](const StartOptions& o) { return o.metric == 0; }, "processor"},
        {{"--metric", "Network"}, [](const StartOptions& o) { return o.metric == 4; }, "network"},
        {{"--metric", "net"}, [](const StartOptions& o) { return !o.metric; }, "net"},
        {{"--sort", "gpu"}, [](const StartOptions& o) { return o.sort == 4; }, "sort gpu"},
        {{"--sort", "processor"}, [](const StartOptions& o) { return o.sort == 1; }, "sort processor"},
        {{"--sort", "cpu"}, [](const StartOptions& o) { return !o.sort; }, "sort cpu"},
        {{"--sort", " memory"}, [](const StartOptions& o) { return !o.sort; }, "sort unchanged"},
        {{"--history-range", "week"}, [](const StartOptions& o) { return o.history_range == 2; }, "week"},
        {{"--history-range", "year"}, [](const StartOptions& o) { return o.history_range == 0; }, "year"},
        {{"--traffic-tab", "month"}, [](const StartOptions& o) { return o.traffic_tab == 2; }, "traffic"},
        {{"--report-span", "1440"}, [](const StartOptions& o) { return o.report_span == 2; }, "span"},
        {{"--report-span", " 120"}, [](const StartOptions& o) { return o.report_span == 0; }, "span blank"},
        {{"--page", "report", "--locked", "C:\\a.txt"},
         [](const StartOptions& o) { return o.locked == "C:\\a.txt" && o.page == PageId::LockedFiles; },
         "locked first"},
        {{"--select", "--search", "word"},
         [](const StartOptions& o) { return o.select == "--search" && o.search == "word"; },
         "value that looks like an option"},
    };
    // Across the table, --metric is trimmed and ignores case, and takes "cpu" or "processor" but
    // not "net". --sort must match exactly, so " memory" and "cpu" are refused. A span of " 120"
    // stays at 0. --locked picks the locked-files page over --page report. A value that starts
    // with "--" is still taken as a value.
    for (const Case& c : cases) EXPECT_TRUE(c.holds(read_start_options(c.args))) << c.what;
}

TEST(StartOptions, InvalidUtf8IsHandled) {
    // Each invalid byte becomes the UTF-8 replacement character, so two bad bytes give two of
    // them. A lone lead byte in --expand does not stop the reading, and a bad pid is refused.
    const StartOptions o = read_start_options({"--select", "\xFF\xFE", "--expand", "\xC3", "--select-pid", "\x80"});
    EXPECT_EQ(o.select, "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_FALSE(o.select_pid);
}

TEST(StartOptions, PageAndTabRule) {
    using Args = std::vector<std::string>;
    // Page names are trimmed and ignore case. An unknown first --page gives no page, even when a
    // later one is valid. --tab alone can pick the page and part. With a page given, a tab only
    // changes it where it belongs: monitor with traffic, or system with ram. An unknown tab leaves
    // the part empty.
    const struct {
        Args args;
        std::optional<PageId> page;
        std::optional<uint8_t> part;
    } cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{"--page", " Rules "}, PageId::Rules, std::nullopt},
        {{"--page"}, std::nullopt, std::nullopt},
        {{"--page", "--search", "word"}, std::nullopt, std::nullopt},
        {{"--page", "nowhere", "--page", "rules"}, std::nullopt, std::nullopt},
        {{"--page", "monitor", "--tab", "now"}, PageId::Now, std::nullopt},
        {{"--page", "MONITOR", "--tab", "traffic"}, PageId::DiskAndNetwork, std::nullopt},
        {{"--page", "processes", "--tab", "history"}, PageId::Monitor, std::nullopt},
        {{"--page", "rules", "--tab", "disk"}, PageId::Rules, std::nullopt},
        {{"--page", "system", "--tab", "ram"}, PageId::SystemInfo, 3},
        {{"--page", "hardware", "--tab", " Graphics Card "}, PageId::SystemInfo, 2},
        {{"--page", "rules", "--tab", "battery"}, PageId::Rules, std::nullopt},
        {{"--tab", "history"}, PageId::History, std::nullopt},
        {{"--tab", "processes"}, PageId::Monitor, std::nullopt},
        {{"--tab", "drives"}, PageId::SystemInfo, 4},
        {{"--tab", "windows"}, PageId::SystemInfo, 8},
        {{"--tab", "elsewhere"}, std::nullopt, std::nullopt},
        {{"--page", "system", "--tab", "elsewhere"}, PageId::SystemInfo, std::nullopt},
    };
    for (const auto& c : cases) {
        const StartOptions options = read_start_options(c.args);
        EXPECT_EQ(options.page, c.page) << testing::PrintToString(c.args);
        EXPECT_EQ(options.part, c.part) << testing::PrintToString(c.args);
    }
    // Part names are trimmed and ignore case. "graphics  card", with two spaces, does not match
    // and gives 255.
    EXPECT_EQ(parse_part_name(" CPU "), 1);
    EXPECT_EQ(parse_part_name("board"), 5);
    EXPECT_EQ(parse_part_name("graphics  card"), 255);
}

TEST(StartOptions, AdministratorRightsAreAskedForOnOrdinaryLaunchesOnly) {
    const struct {
        std::vector<std::string> args;
        bool asks;
    } cases[] = {
        {{}, true},
        {{"--page", "rules"}, true},
        {{"--startup"}, false},
        {{"--no-admin"}, false},
        {{"--asked-admin"}, false},
        {{"--No-Admin"}, true},
    };
    // A plain launch asks, even with --page. --startup, --no-admin and --asked-admin each stop the
    // request, but "--No-Admin" is not recognised, so it still asks.
    for (const auto& c : cases) EXPECT_EQ(asks_for_admin(read_start_options(c.args)), c.asks) << testing::PrintToString(c.args);
}
