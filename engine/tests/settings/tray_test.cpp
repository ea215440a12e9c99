#include "settings/tray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/wide.h"
#include "sys/tray.h"

TEST(Tray, RecentLoadPercent) {
    const struct {
        std::vector<double> values;
        std::optional<uint32_t> percent;
    } cases[] = {
        {{}, std::nullopt},
        {{0.2}, 20u},
        {{0.1, 0.2, 0.4, 0.6}, 40u},  // the last three only
        {{1.7}, 100u},
        {{-0.3}, 0u},
        {{0.125, 0.125}, 13u},  // 12.5 goes up
        {{0.5, NAN}, 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(recent_load_percent(c.values), c.percent);
}

TEST(Tray, IconSizeAndChanges) {
    EXPECT_EQ(tray_icon_size(14), 16);
    EXPECT_EQ(tray_icon_size(24), 24);
    EXPECT_EQ(tray_icon_size(80), 64);
    const TrayChange same = tray_change("px", "tip", "px", "tip");
    EXPECT_FALSE(same.icon || same.tip);
    const TrayChange tip_only = tray_change("px", "tip", "px", "new tip");
    EXPECT_FALSE(tip_only.icon);
    EXPECT_TRUE(tip_only.tip);
    EXPECT_TRUE(tray_change("px", "tip", "pxx", "tip").icon);
}

// What Shell_NotifyIcon answers while Explorer starts: a timed-out add may have left the icon,
// which only the change asked next tells.
TEST(Tray, IconPresentAfterAnAdd) {
    struct Case {
        bool add_ok;
        uint32_t add_error;
        bool modify_ok;
        bool present;
    };
    const Case cases[] = {
        {true, 0, false, true},
        {false, 1460, true, true},    // timed out, yet there
        {false, 1460, false, false},  // timed out and not there: try again
        {false, 0, true, false},      // refused (no notification area yet): the change is not asked
        {false, 2, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tray_icon_present(c.add_ok, c.add_error, c.modify_ok), c.present) << c.add_error << c.modify_ok;
}

TEST(Tray, TrimsAtMostEveryTenSeconds) {
    using namespace std::chrono;
    const steady_clock::time_point t0{};
    EXPECT_TRUE(memory_trim_due(std::nullopt, t0));
    EXPECT_FALSE(memory_trim_due(t0, t0 + seconds(9)));
    EXPECT_TRUE(memory_trim_due(t0, t0 + seconds(10)));
}

TEST(Tray, WideTextIsCutToItsField) {
    // A 200-character tooltip reaches Windows as its first 127 units; the rest of the field
    // stays as it was.
    std::vector<char16_t> field(130, u'#');
    copy_wide_truncated(field.data(), 128, std::string(200, 'a'));
    EXPECT_EQ(std::u16string(field.data()), std::u16string(127, u'a'));
    EXPECT_EQ(field[128], u'#');
    // A character outside the basic plane takes two units; a short text is copied whole.
    copy_wide_truncated(field.data(), 4, "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(std::u16string(field.data()), u"a\U0001F600");
    copy_wide_truncated(field.data(), 64, "Varnoke");
    EXPECT_EQ(std::u16string(field.data()), u"Varnoke");
}

TEST(Tray, SeriesKeepTheLastMinute) {
    TraySeries series;
    for (int i = 0; i < 61; ++i) push_tray_series(series, i == 60 ? NAN : 1.5, 2, 0);
    ASSERT_EQ(series.processor.size(), 60u);
    EXPECT_EQ(series.processor.back(), 0.0);  // not a number
    EXPECT_EQ(series.processor.front(), 1.0);  // clamped
    EXPECT_EQ(series.memory.back(), 0.0);  // no memory total
}

TEST(Tray, Tooltip) {
    TrayTooltipFacts full;
    full.processor_percent = 23;
    full.busiest_name = "Browser";
    full.busiest_share = 0.126;
    full.memory_percent = 50;
    full.memory_total = 1ull << 30;  // 1 GiB: shown in GB
    full.memory_used = 1ull << 29;
    full.gpu_load = 0.07;
    full.disk_bytes_per_second = 0;
    full.processor_celsius = 51.4;
    EXPECT_EQ(tray_tooltip(full),
              "Varnoke\nProcessor 23%. Busiest: Browser 13%\nMemory 50%: 0.5 of 1.0 GB\nGPU 7%. Disk 0 MB/s\n"
              "Processor 51 °C");

    TrayTooltipFacts small = full;
    small.busiest_share = 0.004;  // rounds to 0: no busiest part
    small.memory_total = (1ull << 30) - (1ull << 20);
    small.gpu_load.reset();
    small.processor_celsius.reset();
    EXPECT_EQ(tray_tooltip(small), "Varnoke\nProcessor 23%\nMemory 50%: 512 of 1023 MB\nDisk 0 MB/s");

    TrayTooltipFacts none;
    EXPECT_EQ(tray_tooltip(none), "Varnoke");

    // Too long for Windows: the last lines go, "Varnoke" stays.
    TrayTooltipFacts long_name = full;
    long_name.busiest_name = std::string(90, 'n');
    const std::string fitted = tray_tooltip(long_name);
    EXPECT_LE(utf8_to_utf16(fitted).size(), 127u);
    EXPECT_TRUE(fitted.starts_with("Varnoke\nProcessor 23%. Busiest: nnn"));
    long_name.busiest_name = std::string(130, 'n');
    EXPECT_EQ(tray_tooltip(long_name), "Varnoke");
}

TEST(Tray, LoadSentence) {
    const struct {
        bool rates;
        float processor;
        uint64_t used, total;
        std::string sentence;
    } cases[] = {
        {false, 0.5f, 1, 2, "Reading what is running."},
        {true, 0.079f, 39, 100, "The processor is nearly idle, plenty of memory free."},
        {true, 0.2f, 40, 100, "About a quarter of the processor is in use, memory is comfortably free."},
        {true, 0.61f, 84, 100, "About half of the processor is in use, memory is getting full."},
        {true, 0.85f, 85, 100, "The processor is flat out, memory is nearly full."},
        {true, 0.7f, 0, 0, "Most of the processor is in use."},
    };
    for (const auto& c : cases) EXPECT_EQ(load_sentence_text(c.rates, c.processor, c.used, c.total), c.sentence);
}

TEST(Tray, GraphColourAndPoints) {
    EXPECT_EQ(tray_graph_colour(84), (TrayColour{232, 163, 46}));
    EXPECT_EQ(tray_graph_colour(85), (TrayColour{239, 91, 80}));
    EXPECT_EQ(tray_graph_colour(49), (TrayColour{77, 159, 240}));
    EXPECT_EQ(tray_graph_colour(50), (TrayColour{232, 163, 46}));
    EXPECT_EQ(tray_graph_colour(std::nullopt), (TrayColour{77, 159, 240}));

    // n = 31: a step of 1 pixel, the baseline at 29.5, the top at 4.96.
    EXPECT_EQ(tray_graph_points({}, 31), (std::vector<TrayPoint>{{1, 29.5}, {30, 29.5}}));
    EXPECT_EQ(tray_graph_points({0.0}, 31), (std::vector<TrayPoint>{{29, 29.5}, {30, 29.5}}));
    std::deque<double> many(40, 1.0);
    many.back() = 0;
    const std::vector<TrayPoint> points = tray_graph_points(many, 31);
    ASSERT_EQ(points.size(), 30u);
    EXPECT_DOUBLE_EQ(points.front().x, 1);
    EXPECT_NEAR(points.front().y, 4.96, 1e-9);
    EXPECT_EQ(points.back(), (TrayPoint{30, 29.5}));
}
