#include "history/charts.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> tick_texts(const StackedChart& chart) {
    std::vector<std::string> texts;
    for (const ChartTick& tick : chart.ticks) texts.push_back(tick.text);
    return texts;
}

ChartSeries flat(float value, size_t n = 10) { return ChartSeries{"s", "s", std::vector<float>(n, value), 1}; }

using Texts = std::vector<std::string>;

}  // namespace

TEST(HistoryCharts, TextWidth) {
    EXPECT_FLOAT_EQ(estimate_text_width("", 11), 0);
    EXPECT_FLOAT_EQ(estimate_text_width("i", 10), 3.0f);
    EXPECT_FLOAT_EQ(estimate_text_width("25%", 11), (0.56f + 0.56f + 0.85f) * 11);
    EXPECT_FLOAT_EQ(estimate_text_width("Ab(é", 10), (0.66f + 0.55f + 0.40f + 0.55f) * 10);
}

TEST(HistoryCharts, Scale) {
    struct Case {
        const char* what;
        std::vector<ChartSeries> series;
        ChartMetric metric;
        float height;
        Texts labels;
        double top;
    };
    const Case cases[] = {
        {"no series", {}, ChartMetric::Processor, 200, {"0", "1%", "2%", "3%", "4%", "5%"}, 0.05},
        {"3% tall", {flat(0.03f)}, ChartMetric::Processor, 150 + 28, {"0", "1%", "2%", "3%", "4%", "5%"}, 0.05},
        {"3% short", {flat(0.03f)}, ChartMetric::Processor, 80 + 28, {"0", "5%"}, 0.05},
        {"stacked", {flat(0.3f), flat(0.4f)}, ChartMetric::Processor, 200 + 28, {"0", "25%", "50%", "75%", "100%"}, 1.0},
        {"memory floor", {}, ChartMetric::Memory, 200, {"0", "5%", "10%", "15%", "20%", "25%"}, 0.25},
        {"disk 300 MB/s",
         {flat(300.0f * 1'048'576)},
         ChartMetric::Disk,
         110 + 28,
         {"0", "100 MB/s", "200 MB/s", "300 MB/s", "400 MB/s", "500 MB/s"},
         500.0 * 1'048'576},
        {"network floor",
         {flat(1'000)},
         ChartMetric::Network,
         88 + 28,
         {"0", "25 KB/s", "50 KB/s", "75 KB/s", "100 KB/s"},
         100.0 * 1024},
        {"disk floor", {}, ChartMetric::Disk, 200, {"0", "0.5 MB/s", "1 MB/s"}, 1'048'576},
        {"NaN counts as 0", {flat(std::nanf(""))}, ChartMetric::Gpu, 200, {"0", "1%", "2%", "3%", "4%", "5%"}, 0.05},
    };
    for (const Case& c : cases) {
        const StackedChart chart = render_stacked_chart(c.series, c.metric, 400, c.height);
        EXPECT_EQ(tick_texts(chart), c.labels) << c.what;
        EXPECT_DOUBLE_EQ(chart.scale_top, c.top) << c.what;
        EXPECT_FALSE(chart.drawing);
    }
}

TEST(HistoryCharts, PlotArea) {
    const StackedChart chart = render_stacked_chart({flat(0.03f)}, ChartMetric::Processor, 300, 178);
    EXPECT_EQ(chart.plot_top, 6);
    EXPECT_EQ(chart.plot_height, 150);
    // The widest label "5%" (and the others) is narrower than 12: the column's floor of 24 holds.
    EXPECT_EQ(chart.plot_left, std::round(std::max(12 + estimate_text_width("5%", 11), 24.0f)));
    EXPECT_EQ(chart.plot_width, 300 - chart.plot_left - 4);
    EXPECT_EQ(chart.ticks.front().y, 156);  // the baseline
    EXPECT_EQ(chart.ticks.back().y, 6);
    const StackedChart tiny = render_stacked_chart({}, ChartMetric::Processor, 10, 20);
    EXPECT_EQ(tiny.plot_height, 0);
    EXPECT_EQ(tiny.plot_width, 0);
    EXPECT_FALSE(tiny.ticks.empty());
}

TEST(HistoryCharts, SeriesSlots) {
    SeriesSlots slots;
    slots.assign({"a", "b"});
    EXPECT_EQ(slots.filled(), (std::vector<std::pair<uint32_t, std::string_view>>{{0, "a"}, {1, "b"}}));
    slots.assign({"b", "c"});
    EXPECT_EQ(slots.filled(), (std::vector<std::pair<uint32_t, std::string_view>>{{0, "c"}, {1, "b"}}));
    slots.assign({"c", "b", "d", "e", "f", "g"});
    EXPECT_EQ(slots.filled().size(), 4u);
    EXPECT_FALSE(slots.contains("f"));
    slots.assign({"a", "a"});
    EXPECT_EQ(slots.filled(), (std::vector<std::pair<uint32_t, std::string_view>>{{0, "a"}}));
    EXPECT_FALSE(slots.contains("A"));
    slots.assign({});
    EXPECT_TRUE(slots.filled().empty());
}

TEST(HistoryCharts, PickChartSeries) {
    SeriesSlots slots;
    slots.assign({"e"});
    const std::vector<ChartCandidate> five = {{"a", 10}, {"b", 9}, {"c", 8}, {"d", 7}, {"e", 6}};
    EXPECT_EQ(pick_chart_series(five, slots, 0.005), (std::vector<std::string>{"a", "b", "c", "e"}));
    const std::vector<ChartCandidate> edge = {{"nan", std::nan("")}, {"at", 0.005}, {"above", 0.006}, {"above", 0.006}};
    EXPECT_EQ(pick_chart_series(edge, SeriesSlots{}, 0.005), (std::vector<std::string>{"above"}));
    const std::vector<ChartCandidate> ties = {{"b", 1}, {"a", 1}};
    EXPECT_EQ(pick_chart_series(ties, SeriesSlots{}, 0), (std::vector<std::string>{"a", "b"}));
}

TEST(HistoryCharts, ShortSeriesName) {
    struct Case {
        const char* name;
        const char* short_name;
    };
    const Case cases[] = {
        {"Windows Explorer", "Explorer"},
        {"Visual Studio Code", "VS Code"},
        {"Microsoft Teams", "Teams"},
        {"Google Chrome", "Chrome"},
        {"Microsoft ", "Microsoft"},
        {"  Notepad  ", "Notepad"},
        {"Microsoft Visual Studio Code", "Visual Studio"},
        {"Extraordinarily Long Application Name", "Extraordinarily"},
        {"Abcdefghijklmnopqrst", "Abcdefghijklmnop"},
        {"Überlängeanwendungsname", "Überlängeanwendu"},
        {"microsoft Word", "microsoft Word"},
    };
    for (const Case& c : cases) EXPECT_EQ(short_series_name(c.name), c.short_name) << c.name;
}

TEST(HistoryCharts, LegendLayout) {
    // "MMMMMMMMM" is 9 * 0.85 * 13 = 99.45, so 100 pixels once rounded up; 116 with the swatch.
    const LegendEntry wide{"MMMMMMMMM", 1, ""};
    LegendLayout layout = layout_legend({wide, wide, wide}, 250);
    ASSERT_EQ(layout.rows.size(), 3u);
    EXPECT_EQ(layout.rows[0].width, 116);
    EXPECT_EQ(layout.rows[1].x, 134);
    EXPECT_EQ(layout.rows[1].y, 0);
    EXPECT_EQ(layout.rows[2].x, 0);
    EXPECT_EQ(layout.rows[2].y, 22);
    EXPECT_EQ(layout.height, 44);

    layout = layout_legend({LegendEntry{"Browser", 2, "12%"}, wide}, 60);
    EXPECT_EQ(layout.rows[0].width, 60);  // shrunk to the width
    const float value = std::ceil(estimate_text_width("12%", 13) * 1.06f);
    EXPECT_EQ(layout.rows[0].label_width, std::max(60 - 16 - (value + 6), 0.0f));
    EXPECT_EQ(layout.rows[1].y, 22);  // alone in its row
    EXPECT_EQ(layout_legend({}, 100).height, 0);
}

TEST(HistoryCharts, SummarySentence) {
    struct Case {
        ChartMetric metric;
        std::vector<std::string> names;
        bool figures;
        std::string sentence;
    };
    const Case cases[] = {
        {ChartMetric::Processor, {"A"}, false, "Measuring."},
        {ChartMetric::Disk, {"A", "B", "C"}, true, "A is using the disk the most, then B."},
        {ChartMetric::Processor, {"A"}, true, "A is using the most."},
        {ChartMetric::Memory, {"A", "B"}, true, "A holds the most memory, then B."},
        {ChartMetric::Gpu, {"A"}, true, "A is using the GPU the most."},
        {ChartMetric::Network, {"A"}, true, ""},
        {ChartMetric::Processor, {}, true, "Nothing stands out. No app uses more than half a percent of the processor."},
        {ChartMetric::Memory, {}, true, "Measuring."},
        {ChartMetric::Disk, {}, true, "Nothing stands out. No app reads or writes much."},
        {ChartMetric::Gpu, {}, true, "Nothing stands out. No app uses more than half a percent of the GPU."},
        {ChartMetric::Network, {}, true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(chart_summary_sentence(c.metric, c.names, c.figures), c.sentence);
}
