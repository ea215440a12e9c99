// The cost of one per-sample update of the process list: 1,000 rows of which 50 changed their
// figures, the rows built and the list model rewritten in place; and of the Now view's live
// chart: a sample recorded, the series, the five tiles and the chart drawn and painted; and of one
// progress report of the test panels (not a test).
#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "../tests/window/sample_lines.h"
#include "history/now_page.h"
#include "window/chart_painter.h"
#include "window/memory_speed_page_data.h"
#include "window/speed_test_page_data.h"
#include "window/test_runs.h"
#include "window/process_list.h"
#include "window/record_list_model.h"

namespace {

constexpr int line_count = 997;  // with the three headings, 1,000 rows
constexpr int changed_per_sample = 50;
constexpr int samples = 200;

Snapshot bench_sample() {
    std::vector<AppGroup> lines;
    for (int i = 0; i < line_count; ++i) {
        const AppKind kind = i < 300 ? AppKind::Apps : (i < 800 ? AppKind::Background : AppKind::Windows);
        lines.push_back(sample_line(fmt::format("line{:04}", i), fmt::format("Program {:04}", i), kind,
                                    {sample_process(fmt::format("program{}.exe", i), static_cast<uint32_t>(100 + i),
                                                    0.001f, static_cast<uint64_t>(i + 1) << 20)}));
    }
    return sample_snapshot(std::move(lines));
}

// Samples whose busiest lines move around, so that the store keeps its 24 apps.
void bench_live_chart(Snapshot snapshot) {
    ChartPalette palette{};
    for (size_t i = 1; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 8);
    LiveCharts charts;
    NowChartInput input;
    input.width = 916;
    input.height = 182;
    input.palette = palette;
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        for (size_t i = 0; i < snapshot.apps.size(); ++i) {
            AppGroup& line = snapshot.apps[i];
            const bool busy = (i + static_cast<size_t>(s) * 7) % 97 < 8;
            line.cpu_share = busy ? 0.02f + static_cast<float>(i % 5) / 100.0f : 0.0f;
            line.io_bytes_per_sec = busy ? 50'000.0 * static_cast<double>(i % 3 + 1) : 0.0;
        }
        snapshot.cpu_busy = 0.3f + static_cast<float>(s % 10) / 100.0f;
        snapshot.io_per_sec = 2e6;
        snapshot.mem_total = 16ull << 30;
        snapshot.mem_used = 6ull << 30;
        const auto start = std::chrono::steady_clock::now();
        record_live_sample(charts, snapshot, s);
        const NowTiles tiles = now_tiles(charts, snapshot, ChartMetric::Processor, 1, palette, false);
        for (const auto& picture : tiles.pictures)
            if (picture) paint_chart(*picture);
        if (const std::optional<NowChart> chart = build_now_chart(charts, snapshot, input); chart && chart->drawing)
            paint_chart(*chart->drawing);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("live chart: 916 x 182 px at scale 1, {} apps: {:.3f} ms per sample (median of {})",
                                    charts.apps.size(), times[times.size() / 2], times.size())
                            .c_str());
}

double median_ms(std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A running memory test's report applied: the three bench records built, compared and written,
// with ten kept results of the other two tests.
void bench_test_panels() {
    TestRuns runs = make_test_runs("");
    runs.speed.loaded = runs.memory.loaded = runs.drive.loaded = runs.stress.loaded = true;
    for (uint64_t i = 0; i < 10; ++i) {
        runs.drive.results.push_back({1'700'000'000 + i, "C:", "Test SSD", {3e9, 2e9, 5e8, 6e7}, {2e9, 1e9, 4e8, 5e7}});
        StressResult stress;
        stress.time = 1'700'000'000 + i;
        stress.seconds = stress.planned = 300;
        stress.threads = 16;
        stress.kind = "SSE2";
        runs.stress.results.push_back(stress);
    }
    runs.memory.state = TestRunState::Running;
    runs.memory.run = 1;
    MemorySpeedPageData page(nullptr);
    const LocalClock clock = system_local_clock();
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        const MemoryProgress progress{2e10 + s * 1e7, static_cast<float>(s) / samples, static_cast<uint8_t>(s * 3 / samples)};
        const auto start = std::chrono::steady_clock::now();
        apply_memory_progress(runs, 1, progress);
        const TestPanels panels = build_test_panels(runs, clock);
        page.set_memory_test(panels.memory_test);
        page.set_drive_test(panels.drive_test);
        page.set_stress_test(panels.stress_test);
        times.push_back(ms_since(start));
    }
    std::printf("%s\n", fmt::format("test panels: one progress report: {:.3f} ms (median of {})", median_ms(times),
                                    times.size()).c_str());
}

// A running speed test's report applied: the panel built and written, the live curve drawn over
// a full minute of samples and painted at 320 x 40.
void bench_speed_panel() {
    TestRuns runs = make_test_runs("");
    runs.speed.loaded = true;
    runs.speed.state = TestRunState::Running;
    runs.speed.generation = 1;
    double now = 0;
    runs.monotonic = [&now] { return now; };
    SpeedTestPageData page(nullptr);
    const LocalClock clock = system_local_clock();
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        now += 1;
        const SpeedProgress progress{4e8 + (s % 17) * 1e6, static_cast<uint64_t>(s) << 20, 0.5f, 1};
        const auto start = std::chrono::steady_clock::now();
        apply_speed_progress(runs, 1, progress);
        if (runs.speed.live.size() > 60) runs.speed.live.erase(runs.speed.live.begin());
        const SpeedPanel panel = build_speed_test_panel(runs, clock);
        page.set_phase_text(QString::fromStdString(panel.phase_text));
        page.set_live_text(QString::fromStdString(panel.live_text));
        page.set_live_unit(QString::fromStdString(panel.live_unit));
        page.set_data_used_text(QString::fromStdString(panel.data_used_text));
        page.set_progress(panel.progress);
        if (const std::optional<std::vector<float>> points = speed_curve_points(runs.speed.live))
            if (const std::optional<ChartDrawing> drawing = render_graph_image(*points, 320, 40, 1, 0xd47800, 0xf5f3ef))
                paint_chart(*drawing);
        times.push_back(ms_since(start));
    }
    std::printf("%s\n", fmt::format("speed panel: one progress report, 320 x 40 live curve: {:.3f} ms (median of {})",
                                    median_ms(times), times.size()).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Snapshot snapshot = bench_sample();
    ProcessListState state;
    ProcessListInputs in;
    in.snapshot = &snapshot;
    RecordListModel<ProcessRow> model;
    model.rewrite(build_process_list(state, in)->rows);
    const size_t rows = model.rows().size();

    QSignalSpy announced(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        // 50 lines, spread over the list, take a new processor figure.
        for (int k = 0; k < changed_per_sample; ++k) {
            AppGroup& line = snapshot.apps[static_cast<size_t>((k * 19 + s) % line_count)];
            line.cpu_share = static_cast<float>((s + k) % 90 + 1) / 100.0f + static_cast<float>(s % 2) / 1000.0f;
        }
        announced.clear();
        const auto start = std::chrono::steady_clock::now();
        const std::optional<ProcessListPage> page = build_process_list(state, in);
        model.rewrite(page->rows);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("process list: {} rows, {} changed: {:.3f} ms per sample (median of {}), {} rows "
                                    "announced, {} resets",
                                    rows, changed_per_sample, times[times.size() / 2], times.size(),
                                    announced.count(), resets.count())
                            .c_str());
    bench_live_chart(snapshot);
    bench_test_panels();
    bench_speed_panel();
    return 0;
}
