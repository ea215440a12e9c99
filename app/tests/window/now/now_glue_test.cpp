// The Monitor page's Now view in a real offscreen window fed with synthetic samples: the tiles,
// the chosen metric's chart with its legend and axes, the memory view and the metric choice.
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "component_host.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "window/shell/navigation.h"
#include "window/now/charts_page_data.h"
#include "window/now/now_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

namespace {

// Two busy apps and an idle one; `step` moves the figures so that every sample draws anew.
Snapshot now_sample(int step) {
    // wobble cycles through 0, 0.01, 0.02, 0.03 and 0.04 as step goes from 0 to 4, then starts
    // again. Step 7 gives 0.02, so Text Editor reads 22% and the busy figure 42%.
    const float wobble = 0.01f * static_cast<float>(step % 5);
    std::vector<AppGroup> lines = {
        sample_line("editor", "Text Editor", AppKind::Apps, {sample_process("editor.exe", 100, 0.20f + wobble, 900ull << 20)}),
        sample_line("player", "Music Player", AppKind::Apps, {sample_process("player.exe", 200, 0.10f, 300ull << 20)}),
        sample_line("idle", "Idle Helper", AppKind::Background, {sample_process("idle.exe", 300, 0, 100ull << 20)}),
    };
    Snapshot snapshot = sample_snapshot(std::move(lines));
    snapshot.cpu_busy = 0.4f + wobble;
    // 16 GiB in total with 6 GiB used, which the Memory tab shows as 6 of 16, 38%.
    snapshot.mem_total = 16ull << 30;
    snapshot.mem_used = 6ull << 30;
    snapshot.net_valid = true;
    // Byte rates: 200000/1024 is about 195 and 20000/1024 about 20, the KB/s figures in the
    // network sentence.
    snapshot.net_recv_per_sec = 200'000;
    snapshot.net_sent_per_sec = 20'000;
    return snapshot;
}

struct NowWindow {
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    // Samples applied so far. It is also the step of the next default sample and decides
    // not_first.
    int fed = 0;

    NowWindow() {
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_now_view(ui, holder.charts_page_data());
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
        // Switches the UI thread's view to the Now page before the first settle.
        ui.with_view([](View& view) { switch_page(view, PageId::Now); });
        settle();
    }
    ~NowWindow() { ui.close_posting(); }

    ChartsPageData& charts() { return holder.charts_page_data(); }
    void feed() { feed(now_sample(fed)); }
    void feed(Snapshot snapshot) {
        ui.with_view([&](View& view) {
            SampleMessage message;
            message.snapshot = std::move(snapshot);
            // Only the very first sample goes out with not_first false.
            message.not_first = fed > 0;
            apply_sample(view, std::move(message));
        });
        ++fed;
        settle();
    }
    void settle() { settle_window(*window); }
    void collect(const char* object_name, QQuickItem* from, std::vector<QQuickItem*>& out) {
        for (QQuickItem* child : from->childItems()) {
            // An invisible item is left out, but its children are still searched.
            if (child->objectName() == QLatin1String(object_name) && child->isVisible()) out.push_back(child);
            collect(object_name, child, out);
        }
    }
    std::vector<QQuickItem*> items(const char* object_name) {
        std::vector<QQuickItem*> out;
        collect(object_name, window->contentItem(), out);
        return out;
    }
    QQuickItem* item(const char* object_name) {
        const auto found = items(object_name);
        // The first match in depth-first tree order, or nullptr if there is none.
        return found.empty() ? nullptr : found.front();
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        // A real left click at the item's centre in scene coordinates, so it goes through whatever
        // handles the mouse at that point.
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene({target->width() / 2, target->height() / 2}).toPoint());
        settle();
    }
    std::vector<std::string> legend_names() {
        std::vector<std::string> names;
        for (const LegendRow& row : charts().legend_entries().rows()) names.push_back(row.name);
        return names;
    }
    // The figure the legend shows beside a name, as a number in the legend's unit.
    double legend_figure(const std::string& name) {
        for (const LegendRow& row : charts().legend_entries().rows())
            if (row.name == name) return std::stod(row.detail);
        // A missing name fails the test but returns 0, so the caller's comparison still runs.
        ADD_FAILURE() << name << " is not in the legend";
        return 0;
    }
    QStringList tab_lines() {
        QStringList lines;
        // Only page tabs with a comma in their name count. Each line reads like "Memory, 38%. 6.0
        // of 16.0 GB [selectable]".
        for (const AccessibleNode& node : accessible_tree(*window))
            if (node.role == QAccessible::PageTab && node.name.contains(QLatin1Char(',')))
                lines << node.name + QStringLiteral(" [") + node.states.join(QLatin1Char(',')) + QStringLiteral("]");
        return lines;
    }
};

}  // namespace

TEST(NowView, TilesChartMemoryAndChoice) {
    take_qt_warnings();
    NowWindow w;
    ASSERT_NE(w.window, nullptr);
    EXPECT_NE(w.item("NowView"), nullptr);
    EXPECT_NE(w.item("TilePlaceholder"), nullptr);
    // Before any sample arrives, a placeholder stands where the tiles go.
    EXPECT_TRUE(w.items("GraphTile").empty());

    // The first sample has no rates: five tiles measuring.
    w.feed();
    EXPECT_EQ(w.item("TilePlaceholder"), nullptr);
    ASSERT_EQ(w.items("GraphTile").size(), 5u);
    for (const ChartCardRow& tile : w.charts().tiles().rows()) EXPECT_EQ(tile.detail, "Measuring.");
    EXPECT_EQ(w.charts().busy_caption(), "");

    // Six samples in all so far, steps 0 to 5.
    for (int i = 0; i < 5; ++i) w.feed();
    EXPECT_EQ(w.charts().busy_caption(), "Calm");
    // The legend lists the series from the last to the first; the sentence names the busiest app
    // first.
    EXPECT_EQ(w.legend_names(), (std::vector<std::string>{"Everything else", "Music Player", "Text Editor"}));
    EXPECT_EQ(w.charts().chart_verdict(), "Text Editor is using the most, then Music Player.");
    EXPECT_GE(w.legend_figure("Text Editor"), w.legend_figure("Music Player"));
    EXPECT_EQ(w.charts().time_axis_labels().rows().size(), 3u);
    EXPECT_FALSE(w.charts().value_axis_labels().rows().empty());
    EXPECT_DOUBLE_EQ(w.holder.main_window().live_chart_width(), w.item("NowView")->width() - 88);
    EXPECT_DOUBLE_EQ(w.holder.main_window().live_chart_height(), 182);
    const QString image = w.charts().chart_image();
    EXPECT_TRUE(image.startsWith(QStringLiteral("image://charts/now-chart/")));
    w.feed();
    // The seventh sample moves the figures, so the image source must change with it.
    EXPECT_NE(w.charts().chart_image(), image);
    EXPECT_EQ(w.items("LegendChip").size(), 3u);

    QStringList tabs = w.tab_lines();
    ASSERT_EQ(tabs.size(), 5);
    // The seventh sample is step 6, with wobble 0.01, so cpu_busy is 0.41 and the processor tab
    // reads 41%.
    EXPECT_TRUE(tabs[0].startsWith(QStringLiteral("Processor, 41%. ")));
    EXPECT_TRUE(tabs[0].endsWith(QStringLiteral("[selectable,selected]")));
    EXPECT_EQ(tabs[1], QStringLiteral("Memory, 38%. 6.0 of 16.0 GB [selectable]"));
    // now_sample sets no GPU figure, so the GPU tab reads Unknown.
    EXPECT_EQ(tabs[3], QStringLiteral("GPU, Unknown. Not reported on this PC [selectable]"));
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    const auto& legend = w.charts().legend_entries().rows();
    // legend[1] is Music Player, the middle of the three rows. Its accessible text joins the name
    // and detail with a comma and a space.
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText,
                              QString::fromStdString(legend[1].name + ", " + legend[1].detail)),
              nullptr);

    // The grab shows the chart: not one colour.
    const QImage grab = w.window->grabWindow();
    const QQuickItem* view = w.item("ChartView");
    ASSERT_NE(view, nullptr);
    // A point 20 pixels in from the chart's right edge and 40 up from its bottom is compared with
    // the window corner at (5, 5).
    const QPointF corner = view->mapToScene({view->width() - 20, view->height() - 40});
    EXPECT_NE(grab.pixelColor(corner.toPoint()), grab.pixelColor(QPoint(5, 5)));

    // Memory: the chart hides, the bar spans the chart width.
    w.click(w.items("GraphTile")[1]);
    EXPECT_EQ(w.charts().metric(), 1);
    EXPECT_TRUE(w.charts().memory_chosen());
    EXPECT_EQ(w.item("ChartView"), nullptr);
    EXPECT_DOUBLE_EQ(w.holder.main_window().live_chart_height(), 0);
    ASSERT_NE(w.item("MemoryBar"), nullptr);
    const auto& segments = w.charts().memory_segments().rows();
    ASSERT_FALSE(segments.empty());
    // The last segment ends exactly at the chart width, so the bar fills it.
    EXPECT_DOUBLE_EQ(segments.back().x + segments.back().width, w.holder.main_window().live_chart_width());
    EXPECT_EQ(segments.back().kind, 6);
    EXPECT_EQ(w.charts().chart_verdict(), "Text Editor holds the most memory, then Music Player.");
    // Memory lists from the biggest holder down and includes Idle Helper. The processor legend ran
    // from the last series to the first and did not include it.
    EXPECT_EQ(w.legend_names(), (std::vector<std::string>{"Text Editor", "Music Player", "Idle Helper", "Everything else"}));
    EXPECT_GE(w.legend_figure("Text Editor"), w.legend_figure("Music Player"));
    EXPECT_TRUE(w.tab_lines()[1].endsWith(QStringLiteral("[selectable,selected]")));

    // Network: its two series.
    w.click(w.items("GraphTile")[4]);
    EXPECT_FALSE(w.charts().memory_chosen());
    EXPECT_NE(w.item("ChartView"), nullptr);
    EXPECT_EQ(w.legend_names(), (std::vector<std::string>{"Up", "Down"}));
    // 200000 and 20000 bytes per second, divided by 1024, round to 195 and 20.
    EXPECT_EQ(w.charts().chart_verdict(), "The PC is receiving 195 KB/s and sending 20 KB/s.");

    // Space on the focused disk tile chooses it.
    QQuickItem* disk = w.items("GraphTile")[2];
    // Focus goes to the tile's focus ring with the tab reason, so the key press that follows
    // reaches that tile.
    disk->findChild<QQuickItem*>("FocusRingArea")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Space);
    w.settle();
    EXPECT_EQ(w.charts().metric(), 2);
    EXPECT_EQ(w.charts().chart_verdict_note(), "");
    EXPECT_TRUE(w.tab_lines()[2].endsWith(QStringLiteral("[selectable,selected]")));
}

// A moment's spike shows in the legend, but the sentence names the apps by their last few
// samples.
TEST(NowView, TheSentenceFollowsTheLastSamplesNotTheNewest) {
    take_qt_warnings();
    NowWindow w;
    for (int i = 0; i < 6; ++i) w.feed();
    EXPECT_EQ(w.charts().chart_verdict(), "Text Editor is using the most, then Music Player.");
    // fed is 6 here, so the spike uses step 6 and keeps Text Editor on the same wobble cycle.
    Snapshot spike = now_sample(w.fed);
    // Music Player jumps from 10% to 60% for one sample: its last five average 20%, Text Editor's 22%.
    spike.apps[1].cpu_share = spike.apps[1].members[0].cpu_share = 0.6f;
    w.feed(std::move(spike));
    EXPECT_GT(w.legend_figure("Music Player"), w.legend_figure("Text Editor"));
    EXPECT_EQ(w.charts().chart_verdict(), "Text Editor is using the most, then Music Player.");
    // Once it lasts, the sentence follows.
    for (int i = 0; i < 4; ++i) {
        Snapshot busy = now_sample(w.fed);
        busy.apps[1].cpu_share = busy.apps[1].members[0].cpu_share = 0.45f;
        w.feed(std::move(busy));
    }
    EXPECT_EQ(w.charts().chart_verdict(), "Music Player is using the most, then Text Editor.");
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(NowView, StartsOnTheMetricOfTheCommandLine) {
    take_qt_warnings();
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = load_main_window(engine, holder);
    ASSERT_NE(window, nullptr);
    UiThread ui;
    auto view = std::make_unique<View>();
    view->globals = &holder;
    // Set before the view is handed over, so connect_now_view already finds metric 1.
    view->start.metric = 1;
    ui.set_view(std::move(view));
    // Posting is never opened and the window never shown; the glue is checked straight after
    // connecting.
    connect_now_view(ui, holder.charts_page_data());
    EXPECT_EQ(holder.charts_page_data().metric(), 1);
    ui.with_view([](View& view) {
        switch_page(view, PageId::Now);
        SampleMessage message;
        message.snapshot = now_sample(0);
        apply_sample(view, std::move(message));
    });
    // The first sample on the Now page leaves the chosen metric as it was.
    EXPECT_EQ(holder.charts_page_data().metric(), 1);
    EXPECT_TRUE(holder.charts_page_data().memory_chosen());
}

// On a PC without GPU figures the GPU chart's notice stands in the middle of the plot, clear of
// the grid's left edge.
TEST(NowView, TheNoGpuNoticeStandsInTheMiddleOfThePlot) {
    NowWindow w;
    // Three samples, then a click on the GPU tile at index 3.
    for (int i = 0; i < 3; ++i) w.feed();
    w.click(w.items("GraphTile")[3]);
    QQuickItem* notice = w.item("ChartNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->property("text").toString(), "No GPU figures to draw.");
    const QQuickItem* chart = w.item("ChartView");
    ASSERT_NE(chart, nullptr);
    const double plot_left = chart->property("axis_width").toDouble();
    const QRectF text = notice->mapRectToItem(chart, notice->boundingRect());
    // axis_width is the plot's left edge, so the plot's middle lies halfway from there to the
    // chart's right edge. The notice may be off from it by up to 2 pixels.
    EXPECT_NEAR(text.center().x(), (plot_left + chart->width()) / 2, 2.0);
    // The notice's left end must also stand more than 40 pixels clear of the plot's left edge.
    EXPECT_GT(text.left(), plot_left + 40);
}
