/*
 * Moves the live charts from the View into ChartsPageData: the busy caption and level, the series
 * colours the process list marks apps with, and the Now view's tiles, chart and memory view.
 * build_live_charts_page paints the tiles' pictures and the chart in one publish call. It then
 * writes either the memory view or the chart, according to the chosen metric. The two functions
 * that write the page return early when there is no live window or no sample. A metric chosen on
 * the page is applied to the View, and then the current page follows it.
 */
#include "window/now/now_glue.h"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "history/now_page.h"
#include "sys/memory_info.h"
#include "window/now/charts_page_data.h"
#include "window/shared/chart_images.h"
#include "window/shared/chart_inputs.h"
#include "window/shared/chart_painter.h"
#include "window/shared/glue_basics.h"
#include "window/shared/main_window.h"
#include "window/shared/shell_calls.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

// The memory view has no verdict note, so the note is cleared here; otherwise the note write_chart
// left would stay on screen.
void write_memory_view(ChartsPageData& charts, const MemoryView& memory) {
    charts.memory_segments().rewrite(memory.segments);
    charts.legend_entries().rewrite(memory.legend);
    charts.set_legend_height(memory.legend_height);
    charts.set_chart_verdict(qtext(memory.verdict));
    charts.set_chart_verdict_note(QString());
    charts.memory_facts().rewrite(memory.facts);
    charts.set_memory_advice(qtext(memory.advice));
}

// A start metric above 4 becomes 0. The page's metric is written even without a start value, so
// the page matches the View's chart_metric from the start.
void take_start_metric(NowAccess view, ChartsPageData& charts) {
    if (view.start.metric) view.chart_metric = static_cast<ChartMetric>(*view.start.metric > 4 ? 0 : *view.start.metric);
    charts.set_metric(static_cast<int>(view.chart_metric));
}

void write_chart(ChartsPageData& charts, const NowChart& chart, const QString& image) {
    charts.set_chart_image(image);
    charts.set_axis_label_width(chart.axis_label_width);
    charts.value_axis_labels().rewrite(chart.value_labels);
    charts.set_chart_notice(qtext(chart.notice));
    charts.set_chart_verdict(qtext(chart.verdict));
    charts.set_chart_verdict_note(qtext(chart.verdict_note));
    charts.legend_entries().rewrite(chart.legend);
    charts.set_legend_height(chart.legend_height);
    charts.time_axis_labels().rewrite(chart.time_labels);
}

}  // namespace

void update_busy_indicator(NowAccess view) {
    if (!window_live(view.globals) || !view.latest) return;
    const BusyIndicator busy = busy_indicator(view.live_charts, *view.latest);
    ChartsPageData& charts = *view.charts_data;
    charts.set_busy_caption(qtext(busy.caption));
    charts.set_busy_level(busy.level);
}

// Passes no sample when none has arrived yet. chart_marks is rebuilt from scratch, so apps that
// are no longer drawn lose their mark; each colour is stored as its int32 value.
void refresh_live_chart_series(NowAccess view) {
    refresh_live_chart_series(view.live_charts, view.chart_metric, view.latest ? &*view.latest : nullptr);
    view.chart_marks.clear();
    for (const auto& [key, colour] : view.live_charts.series_colours) view.chart_marks[key] = static_cast<int32_t>(colour);
}

void build_live_charts_page(NowAccess view) {
    if (!window_live(view.globals) || !view.latest) return;
    const Snapshot& snapshot = *view.latest;
    ChartsPageData& charts = *view.charts_data;
    MainWindow& main = *view.main;
    const ChartPalette palette = chart_palette(*view.theme);
    const float scale = chart_scale(view.globals);
    update_window_height(view.globals, main);
    const int metric = static_cast<int>(view.chart_metric);
    if (charts.metric() != metric) charts.set_metric(metric);

    NowTiles tiles = now_tiles(view.live_charts, snapshot, view.chart_metric, scale, palette, view.elevated);
    // The chart's height follows the choice of memory, so the choice is written before the build.
    charts.set_memory_chosen(view.chart_metric == ChartMetric::Memory);
    // The tiles' row count drives the picture list below. The width feeds both the chart and the
    // memory view, while the height feeds only the chart.
    const auto width = static_cast<float>(main.live_chart_width());
    std::optional<NowChart> chart;
    if (view.chart_metric != ChartMetric::Memory) {
        NowChartInput input;
        input.metric = view.chart_metric;
        input.width = width;
        input.height = static_cast<float>(main.live_chart_height());
        input.scale = scale;
        input.palette = palette;
        input.elevated = view.elevated;
        input.legend_text_width = window_legend_text_width();
        chart = build_now_chart(view.live_charts, snapshot, input);
    }

    // The tiles' pictures and the chart, painted together.
    std::vector<ChartImageStore::Drawn> pictures;
    // Tile pictures are pushed in tile order, so the Nth address returned belongs to the Nth tile.
    // A tile without a picture passes null.
    for (size_t m = 0; m < tiles.rows.size(); ++m)
        pictures.push_back({QStringLiteral("now-tile-%1").arg(m), tiles.pictures[m] ? &*tiles.pictures[m] : nullptr});
    // The chart's picture is pushed last, which is why write_chart takes addresses.back().
    if (chart) pictures.push_back({QStringLiteral("now-chart"), chart->drawing ? &*chart->drawing : nullptr});
    const std::vector<QString> addresses = view.images->publish_drawings(pictures);
    // The indexes match the order in which the tile pictures were pushed above.
    for (size_t m = 0; m < tiles.rows.size(); ++m) tiles.rows[m].chart = addresses[m].toStdString();
    charts.tiles().rewrite(tiles.rows);

    // With Memory chosen, no chart was built. The memory view is written instead, and the chart's
    // image, axis labels and notice keep their last values.
    if (view.chart_metric == ChartMetric::Memory) {
        write_memory_view(charts, build_memory_view(view.live_charts, snapshot, width, palette, read_commit_figures(),
                                                       window_legend_text_width()));
        return;
    }
    if (chart) write_chart(charts, *chart, addresses.back());
}

// For example, metric 7 or -1 becomes 0. On Monitor, the series and the process list's marks
// follow the choice; on Now, the page is rebuilt here; on History, the shell is asked to refresh
// the chart; on any other page, the choice is only kept.
void choose_chart_metric(NowAccess view, int metric) {
    view.chart_metric = static_cast<ChartMetric>(metric < 0 || metric > 4 ? 0 : metric);
    if (view.current_page == PageId::Monitor) {
        refresh_live_chart_series(view);
        view.shell.refresh(Refresh::ProcessList);
    } else if (view.current_page == PageId::Now) {
        build_live_charts_page(view);
    } else if (view.current_page == PageId::History) {
        view.shell.refresh(Refresh::HistoryChart);
    }
}

void connect_now_view(UiThread& ui, ChartsPageData& charts) {
    // Applies the start metric to the View at connect time, before any choice can arrive.
    ui.with_view([&](View& view) { take_start_metric(view, charts); });
    UiThread* thread = &ui;
    QObject::connect(&charts, &ChartsPageData::metric_chosen, &charts, [thread](int metric) {
        auto choose = [metric](View& view) { choose_chart_metric(view, metric); };
        // Runs the choice against the View at once when with_view can. When with_view returns
        // false, the choice is posted to the UI thread and runs there later.
        if (!thread->with_view(choose)) thread->post_to_ui(choose);
    });
}
