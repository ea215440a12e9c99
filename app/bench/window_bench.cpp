// The cost of one per-sample update of the process list: 1,000 rows of which 50 changed their
// figures, the rows built and the list model rewritten in place; and of the Now view's live
// chart: a sample recorded, the series, the five tiles and the chart drawn and painted; and of
// the expert table's copy into the window (not a test).
#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "../tests/window/sample_lines.h"
#include "history/now_page.h"
#include "window/chart_painter.h"
#include "window/expert_view.h"
#include "window/expert_view_data.h"
#include "window/process_list.h"
#include "window/record_list_model.h"
#include "window/ui_globals_holder.h"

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

// A 4,096-row table of which 20 rows change per build, copied into ExpertViewData; then an
// equal table, which must write nothing.
void bench_expert_table() {
    constexpr int rows = 4096;
    constexpr int changed = 20;
    UiGlobalsHolder holder;
    ExpertViewData& data = holder.expert_view_data();
    ExpertTable table;
    table.title = "Modules";
    set_columns(table, {"Name", "Base", "Size", "Path"}, {2, 1, 1, 4});
    for (int i = 0; i < rows; ++i)
        table.rows.push_back({{fmt::format("module{}.dll", i), fmt::format("0x{:X}", 0x10000 * i), "64 KB",
                               fmt::format("C:\\Windows\\System32\\module{}.dll", i)},
                              std::to_string(i),
                              0});
    write_expert_table(data, table);

    QSignalSpy announced(&data.rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&data.rows(), &QAbstractItemModel::modelReset);
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        for (int k = 0; k < changed; ++k)
            table.rows[static_cast<size_t>((k * 197 + s) % rows)].cells[2] = fmt::format("{} KB", s * 100 + k);
        announced.clear();
        const auto start = std::chrono::steady_clock::now();
        write_expert_table(data, table);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("expert table: {} rows, {} changed: {:.3f} ms per build (median of {}), {} rows "
                                    "announced, {} resets",
                                    rows, changed, times[times.size() / 2], times.size(), announced.count(),
                                    resets.count())
                            .c_str());

    // Every notify signal of the global and every change of its models counts as a write.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < data.metaObject()->methodCount(); ++i) {
        const QMetaMethod method = data.metaObject()->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name().endsWith("Changed"))
            spies.push_back(std::make_unique<QSignalSpy>(&data, method));
    }
    for (QAbstractItemModel* model : {data.buttons_model(), data.columns_model(), data.rows_model(), data.facts_left_model(),
                                      data.facts_right_model(), data.sub_tabs_model(), data.column_widths_model()}) {
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::dataChanged));
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsInserted));
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsRemoved));
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset));
    }
    const auto start = std::chrono::steady_clock::now();
    write_expert_table(data, table);
    const double equal = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    qsizetype writes = 0;
    for (const auto& spy : spies) writes += spy->count();
    std::printf("%s\n", fmt::format("expert table: equal rebuild: {:.3f} ms, {} writes", equal, writes).c_str());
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
    bench_expert_table();
    return 0;
}
