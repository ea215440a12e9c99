// The cost of one per-sample update of the process list: 1,000 rows of which 50 changed their
// figures, the rows built and the list model rewritten in place; and of the Now view's live
// chart: a sample recorded, the series, the five tiles and the chart drawn, painted and
// published; and of the Startup page's refresh: 300 entries of which 5 changed their running
// figures; and of the History page over 30 days the recorder wrote: a whole build and a cursor
// move; and of the System info page for a 16-core PC: the page model, its graphs drawn and
// painted and its models rewritten, with Summary and then Processor picked; and of the expert
// table's copy into the window; and of the Disk and network page: its rows with one app picked,
// the model and both tile charts published; and of one progress report of the test panels;
// and of the whole window: its own processor time at one sample a second, the time from a page
// switch to the next frame for every pair of pages, and its memory growth over ten minutes of
// samples (not a test).
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <chrono>
#include <map>
#include <memory>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "../../engine/bench/synthetic_hardware.h"
#include "../tests/window/sample_lines.h"
#include "../tests/window/synthetic_samples.h"
#include "../tests/window/window_glue_stop.h"
#include "activity/traffic_page.h"
#include "cards/cards.h"
#include "console/start_options.h"
#include "hardware/part_lines.h"
#include "history/now_page.h"
#include "history/page.h"
#include "startup/startup_page.h"
#include "sys/localtime.h"
#include "sys/own_usage.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/expert/expert_glue.h"
#include "window/expert/expert_view_data.h"
#include "window/history/history_glue.h"
#include "window/processes/process_list.h"
#include "window/settings/settings_glue.h"
#include "window/shared/chart_images.h"
#include "window/shared/chart_painter.h"
#include "window/shared/main_window.h"
#include "window/shared/record_list_model.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"
#include "window/shell/window_setup.h"
#include "window/system_info/memory_speed_page_data.h"
#include "window/system_info/speed_test_page_data.h"
#include "window/system_info/summary_page_data.h"
#include "window/system_info/system_info_glue.h"
#include "window/system_info/test_runs.h"

namespace {

constexpr int line_count = 997;  // with the three headings, 1,000 rows
// main moves this many lines per sample. The index step of 19 keeps all 50 distinct, since 49 × 19
// = 931 stays below 997.
constexpr int changed_per_sample = 50;
// Every timed loop runs this many times. Each median is then read at index 100 of the sorted
// times, the upper of the two middle values.
constexpr int samples = 200;

Snapshot bench_sample() {
    std::vector<AppGroup> lines;
    for (int i = 0; i < line_count; ++i) {
        // For example, i = 299 is the last Apps line, i = 300 the first Background line and i =
        // 800 the first Windows line.
        const AppKind kind = i < 300 ? AppKind::Apps : (i < 800 ? AppKind::Background : AppKind::Windows);
        // Keys and names are zero-padded to four digits, so all have the same length and string
        // order matches index order.
        lines.push_back(sample_line(fmt::format("line{:04}", i), fmt::format("Program {:04}", i), kind,
                                    {sample_process(fmt::format("program{}.exe", i), static_cast<uint32_t>(100 + i),
                                                    0.001f, static_cast<uint64_t>(i + 1) << 20)}));
    }
    // Returned by value. bench_live_chart and bench_traffic_page take the snapshot by value too,
    // so their edits never reach main's copy.
    return sample_snapshot(std::move(lines));
}

// Samples whose busiest lines move around, so that the store keeps its 24 apps.
void bench_live_chart(Snapshot snapshot) {
    // Entry i gets i × 8 truncated to uint8_t, e.g. entry 3 gets 24. Entry 0 keeps the zero of
    // value-initialisation.
    ChartPalette palette{};
    for (size_t i = 1; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 8);
    LiveCharts charts;
    ChartImageStore store;
    NowChartInput input;
    // The same size the printed line names.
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
        // Cycles from 0.30 to 0.39 over ten samples.
        snapshot.cpu_busy = 0.3f + static_cast<float>(s % 10) / 100.0f;
        snapshot.io_per_sec = 2e6;
        // 16 GiB total and 6 GiB used, the same every sample.
        snapshot.mem_total = 16ull << 30;
        snapshot.mem_used = 6ull << 30;
        // The clock starts after the snapshot is edited, so only recording, tiles, chart and
        // publishing are timed.
        const auto start = std::chrono::steady_clock::now();
        record_live_sample(charts, snapshot, s);
        const NowTiles tiles = now_tiles(charts, snapshot, ChartMetric::Processor, 1, palette, false);
        // When no chart comes back, only the tile pictures are published.
        const std::optional<NowChart> chart = build_now_chart(charts, snapshot, input);
        std::vector<ChartImageStore::Drawn> pictures;
        for (size_t m = 0; m < tiles.pictures.size(); ++m)
            pictures.push_back({QStringLiteral("now-tile-%1").arg(m), tiles.pictures[m] ? &*tiles.pictures[m] : nullptr});
        if (chart) pictures.push_back({QStringLiteral("now-chart"), chart->drawing ? &*chart->drawing : nullptr});
        store.publish_drawings(pictures);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Sorted in place, because the median is read by index just below.
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("live chart: 916 x 182 px at scale 1, {} apps: {:.3f} ms per sample (median of {})",
                                    charts.apps.size(), times[times.size() / 2], times.size())
                            .c_str());
}

// One refresh of the Startup page: the page model and the rewrite of its rows.
void bench_startup_page() {
    // 300 entries, of which 5 change their running figure per refresh.
    constexpr int entries = 300;
    constexpr int changed = 5;
    StartupPageState state;
    std::vector<StartupItem> items;
    RunningMemory running;
    for (int i = 0; i < entries; ++i) {
        StartupItem item;
        item.id = fmt::format("approved|HKCU|Run|Program {:03}", i);
        item.name = fmt::format("Program {:03}", i);
        item.file = fmt::format("c:\\programs\\program{:03}.exe", i);
        item.company = "Maker";
        items.push_back(std::move(item));
        // Keyed by exactly the string given as item.file, so each entry can find its figure. Entry
        // i starts at (i + 1) × 1,048,576.
        running[fmt::format("c:\\programs\\program{:03}.exe", i)] = static_cast<uint64_t>(i + 1) << 20;
    }
    (void)startup_read_finished(state, std::move(items), 0.0);
    const CardLibrary cards;
    RecordListModel<StartupRow> model;
    // The first fill happens before the spies exist, so it is neither timed nor counted.
    model.rewrite(startup_page_model(state, running, cards, false, true).entries);

    QSignalSpy announced(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        for (int k = 0; k < changed; ++k) {
            // The entries changed are (k × 61 + s) % 300: at s = 0 these are 0, 61, 122, 183 and
            // 244, and each sample moves them on by one. value_or(0) starts a missing figure from
            // zero.
            std::optional<uint64_t>& bytes = running[fmt::format("c:\\programs\\program{:03}.exe", (k * 61 + s) % entries)];
            bytes = bytes.value_or(0) + (3ull << 20);
        }
        // Cleared each sample, so the printed count covers the last refresh only. resets
        // accumulates over all 200.
        announced.clear();
        const auto start = std::chrono::steady_clock::now();
        model.rewrite(startup_page_model(state, running, cards, false, true).entries);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("startup page: {} entries, {} changed: {:.3f} ms per refresh (median of {}), {} rows "
                                    "announced, {} resets",
                                    entries, changed, times[times.size() / 2], times.size(), announced.count(),
                                    resets.count())
                            .c_str());
}

// 30 days of five-minute ticks over 300 apps, 30 of them busy in turn, written by the recorder.
std::string write_month_of_history(const QTemporaryDir& dir, uint64_t now) {
    // The folder lies inside the temporary directory, which removes it when the QTemporaryDir is
    // destroyed at the end of bench_history_page.
    const std::string folder = dir.filePath(QStringLiteral("history")).toStdString();
    HistoryRecorder recorder = make_history_recorder(folder, 30);
    double clock = 0;
    // The recorder reads this local clock by reference. It is closed before the function returns,
    // so the reference is never used after clock is gone.
    recorder.monotonic = [&clock] { return clock; };
    HistorySample sample;
    sample.weight = 300;
    sample.memory_total = 16ull << 30;
    sample.memory_used = 7ull << 30;
    for (int i = 0; i < 300; ++i)
        sample.apps.push_back({fmt::format("app{:03}", i), fmt::format("Program {:03}", i), std::nullopt, 0,
                               static_cast<uint64_t>(i + 1) << 20, 0, std::nullopt, std::nullopt});
    uint64_t tick = 0;
    // From now − 2,592,000 to now in steps of 300, which gives 8,640 ticks.
    for (uint64_t t = now - 30 * 86400; t < now; t += 300, ++tick) {
        // Advances with t, so the recorder's clock and the tick times stay 300 apart.
        clock += 300;
        // Cycles 0.20, 0.25 … 0.50 over seven ticks.
        sample.cpu = 0.2f + static_cast<float>(tick % 7) / 20.0f;
        sample.disk = 1e6 * static_cast<double>(tick % 5);
        for (size_t i = 0; i < sample.apps.size(); ++i) {
            // 30 of the 300 apps are busy per tick. At tick 0 these are apps 0, 10 … 290; at tick
            // 3 they are apps 7, 17 … 297.
            const bool busy = (i + tick) % 10 == 0;
            // Busy apps get 0.01 to 0.09 by i % 9. All others are zeroed.
            sample.apps[i].cpu = busy ? 0.01f * static_cast<float>(i % 9 + 1) : 0.0f;
            sample.apps[i].disk = busy ? 20'000.0 : 0.0;
        }
        add_history_tick(recorder, sample, t);
    }
    // Closed before the folder is handed back to be loaded.
    close_history(recorder);
    return folder;
}

// Takes a copy, so sorting leaves the caller's order alone. It needs at least one time, which is
// why bench_whole_window pads an empty list.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void bench_history_page() {
    const QTemporaryDir dir;
    // Fixed, so every run builds the same month.
    const uint64_t now = 1'780'000'000;
    const std::string folder = write_month_of_history(dir, now);
    HistoryPageInput input;
    input.range = HistoryRange::KeptDays;
    input.keep_days = 30;
    input.from = now - 30 * 86400;
    input.to = now;
    // Loaded once, outside the timing. Every build and cursor move shares this const history.
    input.loaded = std::make_shared<const LoadedHistory>(load_history(folder, HistoryKind::Five, input.from, now));
    input.metric = ChartMetric::Memory;
    input.chart_width = 1112;
    input.chart_height = 240;
    for (size_t i = 1; i < input.palette.size(); ++i) input.palette[i] = static_cast<uint8_t>(i * 8);
    RecordListModel<HistoryRow> rows;
    RecordListModel<ChartCardRow> tiles;
    HistoryPageKept kept;
    // 21 builds alternate between no pick and app005 picked: 11 without and 10 with.
    constexpr int builds = 21;
    std::vector<double> build_times;
    for (int b = 0; b < builds; ++b) {
        input.selected_key = b % 2 ? std::optional<std::string>("app005") : std::nullopt;
        const auto start = std::chrono::steady_clock::now();
        // kept is passed to every build and to the cursor moves below, so whatever one call leaves
        // in it reaches the next.
        HistoryPage page = build_history_page(input, kept);
        for (size_t m = 0; m < page.tile_pictures.size(); ++m)
            if (page.tile_pictures[m]) paint_chart(*page.tile_pictures[m]);
        if (page.chart_image) paint_chart(*page.chart_image);
        tiles.rewrite(page.tiles);
        rows.rewrite(page.history_rows);
        build_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::vector<double> move_times;
    for (int m = 0; m < samples; ++m) {
        // The cursor steps from 0 to 0.995 of the range, in 1/200 steps.
        input.cursor = history_cursor_at(static_cast<double>(m) / samples, input.from, input.to);
        const auto start = std::chrono::steady_clock::now();
        // A fresh page each move: only the chart and its rows are built, not the tiles.
        HistoryPage page;
        build_history_chart(input, kept, page);
        rows.rewrite(page.history_rows);
        move_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%s\n", fmt::format("history page: 30 days, {} apps, memory: {:.3f} ms per build, {:.3f} ms per "
                                    "cursor move (median of {})",
                                    input.loaded->apps.size(), median(build_times), median(move_times),
                                    move_times.size())
                            .c_str());
}

// The page rebuilt for an unchanged hardware sample, as the window does after each one.
void bench_system_info() {
    // Declared before the view, so the view's pointer to it stays valid until the view is
    // destroyed.
    UiGlobalsHolder globals;
    View view;
    view.globals = &globals;
    // The view gets the synthetic PC's inventory, sample and history once, and they stay unchanged
    // over all rebuilds.
    const SyntheticHardware pc;
    view.system_info.inventory = pc.info;
    view.system_info.sample = pc.sample;
    view.system_info.history = pc.history;
    // One page object is read for both picks.
    SummaryPageData& page = globals.summary_page_data();
    for (PartKind picked : {PartKind::Summary, PartKind::Processor}) {
        view.system_part = static_cast<uint8_t>(picked);
        // The first build for each pick is untimed and comes before the spies, so the counts cover
        // only the 200 rebuilds of unchanged input.
        build_system_info_page(view);
        std::vector<QSignalSpy*> spies;
        // Five spies are made with new and deleted after they are counted.
        for (QAbstractListModel* model : {page.part_list_model(), page.part_overview_model(), page.summary_rows_model(),
                                          page.part_facts_model(), page.part_sensors_model()})
            spies.push_back(new QSignalSpy(model, &QAbstractItemModel::dataChanged));
        std::vector<double> times;
        for (int s = 0; s < samples; ++s) {
            const auto start = std::chrono::steady_clock::now();
            build_system_info_page(view);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // Summed over all five models and all 200 rebuilds.
        qsizetype announced = 0;
        for (QSignalSpy* spy : spies) {
            announced += spy->count();
            delete spy;
        }
        if (picked == PartKind::Summary) {
            std::printf("%s\n", fmt::format("system info: {:.3f} ms per hardware sample (median of {}), {} rows "
                                            "announced for an unchanged sample",
                                            median(times), times.size(), announced)
                                    .c_str());
        } else {
            // Meters are counted over every sensor section of the Processor pick, and the number
            // is printed with the core count.
            size_t meters = 0;
            for (const OverviewSection& section : page.part_sensors().rows()) meters += section.meters.size();
            std::printf("%s\n", fmt::format("sensors: {} cores, {} meters: {:.3f} ms per hardware sample (median of {})",
                                            pc.sample.cores.size(), meters, median(times), times.size())
                                    .c_str());
        }
    }
}

// A 4,096-row table of which 20 rows change per build, copied into ExpertViewData; then an
// equal table, which must write nothing.
void bench_expert_table() {
    // 4,096 rows, of which 20 get a new Size cell per build.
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
    // The first write is untimed and comes before the spies.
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
    // The method list includes inherited signals, so QObject's own objectNameChanged is spied too.
    for (int i = 0; i < data.metaObject()->methodCount(); ++i) {
        const QMetaMethod method = data.metaObject()->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name().endsWith("Changed"))
            spies.push_back(std::make_unique<QSignalSpy>(&data, method));
    }
    // Seven models with four signals each: 28 spies beside the notify signals.
    for (QAbstractItemModel* model : {data.buttons_model(), data.columns_model(), data.rows_model(), data.facts_left_model(),
                                      data.facts_right_model(), data.sub_tabs_model(), data.column_widths_model()}) {
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::dataChanged));
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsInserted));
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsRemoved));
        spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset));
    }
    const auto start = std::chrono::steady_clock::now();
    // The table is unchanged since the last timed write, so this write gets input equal to what
    // data already holds.
    write_expert_table(data, table);
    const double equal = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    qsizetype writes = 0;
    for (const auto& spy : spies) writes += spy->count();
    std::printf("%s\n", fmt::format("expert table: equal rebuild: {:.3f} ms, {} writes", equal, writes).c_str());
}

// One refresh of the Disk and network page with 1,000 processes and a picked app with 40 files:
// the rows built, the model rewritten and both tile charts drawn and painted.
void bench_traffic_page(Snapshot snapshot) {
    // The picked app runs four processes: with the other lines, 1,000.
    for (uint32_t pid = 5000; pid < 5003; ++pid) snapshot.apps.front().members.push_back(sample_process("helper.exe", pid));
    // Kept in step with the three helper processes just added.
    snapshot.process_count += 3;
    TrafficPageState state;
    state.demo = true;  // counting without a session: the picked app's files are what is counted
    // 100 is the pid bench_sample gave its first line's process, the same key the file figures
    // below are stored under.
    state.wanted = TraceWanted{std::vector<uint32_t>{100}, true, false};
    state.selected_app = snapshot.apps.front().key;
    for (int i = 0; i < 40; ++i)
        state.accumulated.files[100][std::make_shared<const std::string>(fmt::format("C:\\Data\\file{:02}.db", i))] = {
            static_cast<uint64_t>(1000 * (i + 1)), static_cast<uint64_t>(500 * i)};
    TrafficPageEnv env;
    env.snapshot = &snapshot;
    // A fixed time, so every build sees the same moment.
    env.now = [] { return 0.0; };
    RecordListModel<TrafficRow> model;
    ChartImageStore store;
    // Two 24-bit colours in one value: 0x336699 in the low 24 bits and 0x222222 in bits 24 to 47.
    constexpr uint64_t colours = 0x336699u | 0x222222ull << 24;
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
        // Both rings are capped at 60 values by dropping the oldest after each push.
        if (state.disk_ring.size() > 60) state.disk_ring.erase(state.disk_ring.begin());
        if (state.net_ring.size() > 60) state.net_ring.erase(state.net_ring.begin());
        // Reset before the last sample, so the printed row count is the final refresh only. resets
        // covers all 200.
        if (s == samples - 1) announced = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::optional<TrafficPage> page = build_traffic_page(state, env);
        std::vector<TrafficRow> rows;
        rows.reserve(page->traffic_rows.size());
        for (const TrafficListRow& r : page->traffic_rows) rows.push_back(r.row);
        model.rewrite(rows);
        const std::optional<ChartDrawing> disk = render_area_graph_image(page->disk_levels, 333, 68, 1, colours);
        const std::optional<ChartDrawing> net = render_area_graph_image(page->net_levels, 333, 68, 1, colours);
        // Both pictures are published together, under fixed names.
        store.publish_drawings({{QStringLiteral("traffic-disk"), &*disk}, {QStringLiteral("traffic-net"), &*net}});
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("traffic page: {} processes, 40 files: {:.3f} ms per sample (median of {}), {} rows "
                                    "announced, {} resets",
                                    snapshot.process_count, times[times.size() / 2], times.size(), announced, resets)
                            .c_str());
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A running memory test's report applied: the three bench records built, compared and written,
// with ten kept results of the other two tests.
void bench_test_panels() {
    // All four tests are marked loaded, so the panels are built from the results given here.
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
    // Running with run 1, the same number passed to apply_memory_progress.
    runs.memory.state = TestRunState::Running;
    runs.memory.run = 1;
    MemorySpeedPageData page(nullptr);
    const LocalClock clock = system_local_clock();
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        // The third field is s × 3 / 200 in integer division: 0 for s below 67, 1 from 67 to 133,
        // and 2 from 134.
        const MemoryProgress progress{2e10 + s * 1e7, static_cast<float>(s) / samples, static_cast<uint8_t>(s * 3 / samples)};
        const auto start = std::chrono::steady_clock::now();
        apply_memory_progress(runs, 1, progress);
        // All three panels are rebuilt and written for every report, not only the memory test's.
        const TestPanels panels = build_test_panels(runs, clock);
        page.set_memory_test(panels.memory_test);
        page.set_drive_test(panels.drive_test);
        page.set_stress_test(panels.stress_test);
        times.push_back(ms_since(start));
    }
    std::printf("%s\n", fmt::format("test panels: one progress report: {:.3f} ms (median of {})", median(times),
                                    times.size()).c_str());
}

// A running speed test's report applied: the panel built and written, the live curve drawn over
// a full minute of samples and painted at 320 x 40.
void bench_speed_panel() {
    TestRuns runs = make_test_runs("");
    runs.speed.loaded = true;
    runs.speed.state = TestRunState::Running;
    // Generation 1 matches the 1 passed to apply_speed_progress.
    runs.speed.generation = 1;
    double now = 0;
    // now advances by one before each report, so the reports are one second apart on this clock.
    runs.monotonic = [&now] { return now; };
    SpeedTestPageData page(nullptr);
    const LocalClock clock = system_local_clock();
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        now += 1;
        const SpeedProgress progress{4e8 + (s % 17) * 1e6, static_cast<uint64_t>(s) << 20, 0.5f, 1};
        const auto start = std::chrono::steady_clock::now();
        apply_speed_progress(runs, 1, progress);
        // Kept at 60 entries, so the curve always spans the same minute.
        if (runs.speed.live.size() > 60) runs.speed.live.erase(runs.speed.live.begin());
        const SpeedPanel panel = build_speed_test_panel(runs, clock);
        page.set_phase_text(QString::fromStdString(panel.phase_text));
        page.set_live_text(QString::fromStdString(panel.live_text));
        page.set_live_unit(QString::fromStdString(panel.live_unit));
        page.set_data_used_text(QString::fromStdString(panel.data_used_text));
        page.set_progress(panel.progress);
        // Drawn and painted only when there are points and a drawing comes back.
        if (const std::optional<std::vector<float>> points = speed_curve_points(runs.speed.live))
            if (const std::optional<ChartDrawing> drawing = render_graph_image(*points, 320, 40, 1, 0xd47800, 0xf5f3ef))
                paint_chart(*drawing);
        times.push_back(ms_since(start));
    }
    std::printf("%s\n", fmt::format("speed panel: one progress report, 320 x 40 live curve: {:.3f} ms (median of {})",
                                    median(times), times.size()).c_str());
}

}  // namespace

// The window, the app state and the page glue as the program joins them, over a data folder of
// its own; the benchmark hands it the samples.
struct BenchWindow {
    // First member, so the folder exists before the view is started over it and is destroyed after
    // everything else.
    QTemporaryDir data;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;

    BenchWindow() {
        window = start_main_window(engine, holder, StartOptions{});
        // On failure the constructor stops here with no view set up. bench_whole_window checks
        // window before going on.
        if (!window) return;
        std::unique_ptr<View> view = start_view(holder, {}, data.path().toStdString(), load_card_library(), nullptr, 7, std::nullopt);
        // The view's deferred work waits on a single-shot timer and is then posted to the UI
        // thread. f is moved into the timer's lambda.
        view->run_later = [this](std::function<void(View&)> f, uint32_t ms) {
            QTimer::singleShot(static_cast<int>(ms), [this, f = std::move(f)] { ui.post_to_ui(f); });
        };
        // The view is handed over and the pages connected before posting is opened.
        ui.set_view(std::move(view));
        connect_pages(ui, holder);
        ui.open_posting();
        // 1,200 × 800, then shown and awaited; the exposure result is ignored.
        window->resize(1200, 800);
        window->show();
        (void)QTest::qWaitForWindowExposed(window);
    }
    ~BenchWindow() {
        // Runs before any member is destroyed, so the glue stops while the view, engine and holder
        // still exist.
        stop_window_glue(ui);
    }
    void apply(SampleMessage message) {
        // The message is moved into the view's sample handling, inside with_view.
        ui.with_view([&](View& view) { apply_sample(view, std::move(message)); });
    }
    // As the shell changes the page: the page first, then the app is told.
    void show(int page) {
        holder.main_window().set_current_page(page);
        emit holder.main_window().page_changed(page);
    }
};

// Thirteen pages, with 12 coming right after 0. The pair loop below visits 13 × 12 = 156 ordered
// pairs.
constexpr int window_pages[] = {0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// own_resource_use's processor_time scaled by 1e7 into the seconds this bench reports.
double cpu_seconds() { return static_cast<double>(own_resource_use().processor_time) / 1e7; }

void bench_whole_window() {
    BenchWindow w;
    if (!w.window) {
        std::puts("whole window: Main.qml did not load");
        return;
    }
    QSignalSpy frames(w.window, &QQuickWindow::frameSwapped);
    int step = 0;
    // Every page opened once, with samples, then the Processes view.
    for (const int page : window_pages) {
        w.show(page);
        // Two samples per page, and step grows so each sample differs from the last.
        for (int i = 0; i < 2; ++i) w.apply(synthetic_sample(step++, 500, 2));
        QTest::qWait(200);
    }
    w.show(0);
    QTest::qWait(500);

    // One sample of 1,000 processes a second for 15 s: all the window's processor time in that
    // span, idle moments included.
    constexpr int paced = 15;
    const double cpu_start = cpu_seconds();
    for (int i = 0; i < paced; ++i) {
        w.apply(synthetic_sample(step++, 500, 2));
        QTest::qWait(1000);
    }
    // Processor milliseconds per sample. With one sample a second, dividing by 10 gives percent of
    // one core: 25 ms is 2.5 %.
    const double per_sample_ms = (cpu_seconds() - cpu_start) * 1000.0 / paced;
    std::printf("%s\n", fmt::format("whole window, Processes shown, 1,000 processes at 1 Hz: {:.1f} ms of processor "
                                    "time per sample ({:.2f} % of one core)",
                                    per_sample_ms, per_sample_ms / 10.0)
                            .c_str());

    // From a page switch to the next frame, for every ordered pair of pages.
    std::vector<double> switches;
    std::vector<std::pair<double, std::pair<int, int>>> by_pair;
    int missed = 0;
    for (const int from : window_pages) {
        for (const int to : window_pages) {
            if (from == to) continue;
            w.show(from);
            // A 100 ms settle on the first page, then the frame spy is cleared, so only a frame
            // after the switch ends the wait.
            QTest::qWait(100);
            frames.clear();
            const auto start = std::chrono::steady_clock::now();
            w.show(to);
            // Waits up to two seconds. A switch with no frame is counted as missed and left out of
            // the times.
            if (!frames.wait(2000)) {
                ++missed;
                continue;
            }
            // Measured once wait has returned on the first swapped frame.
            const double ms = ms_since(start);
            switches.push_back(ms);
            by_pair.push_back({ms, {from, to}});
        }
    }
    // The real count is taken before a 0 is added, which only keeps median from reading an empty
    // list.
    const size_t measured = switches.size();
    if (switches.empty()) switches.push_back(0);
    // Sorted by time, slowest first.
    std::sort(by_pair.begin(), by_pair.end(), std::greater<>());
    std::string slowest;
    // At most three pairs are named, joined by commas.
    for (size_t i = 0; i < std::min<size_t>(3, by_pair.size()); ++i)
        slowest += fmt::format("{}{:.1f} ms (page {} to page {})", i ? ", " : "", by_pair[i].first,
                               by_pair[i].second.first, by_pair[i].second.second);
    std::printf("%s\n", fmt::format("page switch to the next frame, {} pairs: median {:.1f} ms, slowest {}; {} without "
                                    "a frame; goal under 50 ms",
                                    measured, median(switches), slowest, missed)
                            .c_str());

    // Ten minutes of samples at 10 Hz, applied as fast as the window takes them; the growth is
    // counted after the first minute, once the live charts hold their full minute.
    w.show(0);
    // 600 samples at 10 Hz make a minute; the loop runs 6,000.
    constexpr int minute = 600;
    uint64_t after_a_minute = 0;
    const auto memory_start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10 * minute; ++i) {
        w.apply(synthetic_sample(step++, 500, 2, 0.1));
        // As the running event loop would: pending events, then the objects let go.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Read once, after 601 samples.
        if (i == minute) after_a_minute = own_resource_use().working_set;
    }
    QTest::qWait(200);
    const uint64_t at_end = own_resource_use().working_set;
    // Signed difference in MiB, so a shrink prints as a negative growth.
    const double growth = (static_cast<double>(at_end) - static_cast<double>(after_a_minute)) / (1 << 20);
    std::printf("%s\n", fmt::format("memory over 10 minutes of samples at 10 Hz (run in {:.0f} s): {:.1f} MiB after the "
                                    "first minute, {:.1f} MiB at the end, growth {:.1f} MiB; allowed 8 MiB (the live "
                                    "charts and the history buffers are full after the first minute)",
                                    ms_since(memory_start) / 1000.0, static_cast<double>(after_a_minute) / (1 << 20),
                                    static_cast<double>(at_end) / (1 << 20), growth)
                            .c_str());
}

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    choose_renderer(std::nullopt);
    QApplication app(argc, argv);
    Snapshot snapshot = bench_sample();
    ProcessListState state;
    ProcessListInputs in;
    in.snapshot = &snapshot;
    RecordListModel<ProcessRow> model;
    // The first build fills the model untimed and before the spies.
    model.rewrite(build_process_list(state, in)->rows);
    // The row count after that first fill is printed with the result.
    const size_t rows = model.rows().size();

    QSignalSpy announced(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        // 50 lines, spread over the list, take a new processor figure.
        for (int k = 0; k < changed_per_sample; ++k) {
            AppGroup& line = snapshot.apps[static_cast<size_t>((k * 19 + s) % line_count)];
            // 0.01 to 0.90, plus 0.001 on odd samples: at s = 1, k = 0 the line gets 0.021.
            line.cpu_share = static_cast<float>((s + k) % 90 + 1) / 100.0f + static_cast<float>(s % 2) / 1000.0f;
        }
        announced.clear();
        const auto start = std::chrono::steady_clock::now();
        // state is kept across builds, as it is from one sample to the next.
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
    // Passed by value, with main's last changes to cpu_share included.
    bench_live_chart(snapshot);
    bench_startup_page();
    bench_history_page();
    bench_system_info();
    bench_expert_table();
    bench_traffic_page(snapshot);
    bench_test_panels();
    bench_speed_panel();
    // Run last, after every model-level benchmark has printed.
    bench_whole_window();
    return 0;
}
