// The cost of one per-sample update of the process list: 1,000 rows of which 50 changed their
// figures, the rows built and the list model rewritten in place; and of the Now view's live
// chart: a sample recorded, the series, the five tiles and the chart drawn and painted; and of the
// Disk and network page: its rows with one app picked, the model and both tile charts (not a test).
#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "../tests/window/sample_lines.h"
#include "activity/traffic_page.h"
#include "history/now_page.h"
#include "window/chart_painter.h"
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

// One refresh of the Disk and network page with 1,000 processes and a picked app with 40 files:
// the rows built, the model rewritten and both tile charts drawn and painted.
void bench_traffic_page(Snapshot snapshot) {
    // The picked app runs four processes: with the other lines, 1,000.
    for (uint32_t pid = 5000; pid < 5003; ++pid) snapshot.apps.front().members.push_back(sample_process("helper.exe", pid));
    snapshot.process_count += 3;
    TrafficPageState state;
    state.demo = true;  // counting without a session: the picked app's files are what is counted
    state.wanted = TraceWanted{std::vector<uint32_t>{100}, true, false};
    state.selected_app = snapshot.apps.front().key;
    for (int i = 0; i < 40; ++i)
        state.accumulated.files[100][std::make_shared<const std::string>(fmt::format("C:\\Data\\file{:02}.db", i))] = {
            static_cast<uint64_t>(1000 * (i + 1)), static_cast<uint64_t>(500 * i)};
    TrafficPageEnv env;
    env.snapshot = &snapshot;
    env.now = [] { return 0.0; };
    RecordListModel<TrafficRow> model;
    // Counted by hand: a spy keeping every announcement's arguments would cost more than the page.
    int announced = 0;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { announced += to.row() - from.row() + 1; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        for (size_t i = 0; i < snapshot.apps.size(); ++i)
            snapshot.apps[i].io_bytes_per_sec = static_cast<double>((i * 7 + static_cast<size_t>(s)) % 13) * 1000.0;
        state.disk_ring.push_back(1e6 * (s % 7));
        state.net_ring.push_back(2e5 * (s % 5));
        if (state.disk_ring.size() > 60) state.disk_ring.erase(state.disk_ring.begin());
        if (state.net_ring.size() > 60) state.net_ring.erase(state.net_ring.begin());
        if (s == samples - 1) announced = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::optional<TrafficPage> page = build_traffic_page(state, env);
        std::vector<TrafficRow> rows;
        rows.reserve(page->traffic_rows.size());
        for (const TrafficListRow& r : page->traffic_rows) rows.push_back(r.row);
        model.rewrite(rows);
        for (const std::vector<float>* levels : {&page->disk_levels, &page->net_levels})
            if (const std::optional<ChartDrawing> chart = render_area_graph_image(*levels, 333, 68, 1, 0x336699u | 0x222222ull << 24))
                paint_chart(*chart);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("traffic page: {} processes, 40 files: {:.3f} ms per sample (median of {}), {} rows "
                                    "announced, {} resets",
                                    snapshot.process_count, times[times.size() / 2], times.size(), announced, resets)
                            .c_str());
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
    bench_traffic_page(snapshot);
    return 0;
}
