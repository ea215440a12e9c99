// The History view in a real offscreen window over a history the recorder wrote from scripted
// ticks: tiles, chart, looking back with the mouse, choosing apps, spans, metrics and switches.
// Kept whole, though long: one page driven through one fixture over one recorded history.
#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

#include "accessibility_tree.h"
#include "component_host.h"
#include "base/times.h"
#include "full_disk.h"
#include "history/upkeep.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "scratch_folder.h"
#include "scripted_history.h"
#include "sys/clock.h"
#include "window/shared/chart_inputs.h"
#include "window/shared/history_recording.h"
#include "window/shell/navigation.h"
#include "window/expert/expert_glue.h"
#include "window/history/history_glue.h"
#include "window/history/history_page_data.h"
#include "window/now/charts_page_data.h"
#include "window/now/now_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/settings/settings_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

namespace {

struct HistoryWindow {
    QTemporaryDir dir;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;

    // The workers' gate, held when asked so that the page's first load waits to post until released.
    std::unique_lock<std::mutex> loader_held;

    explicit HistoryWindow(bool with_history, const StartOptions& start = {}, bool hold_loader = false) {
        qputenv("TZ", "UTC");
        tzset();
        if (with_history) write_scripted_history(folder());
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->start = start;
        view->data_folder = folder();
        view->prefs = load_settings_state(view->data_folder, {}, std::nullopt);
        view->prefs.windows_shell = true;  // the refusal is Windows' own, on Linux too
        view->history_recorder = open_history_recorder(view->data_folder, view->prefs.settings.keep_days);
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_settings_pages(ui, holder);
        connect_now_view(ui, holder.charts_page_data());
        connect_history_view(ui, holder);
        ui.with_view(refresh_settings_and_about);
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
        if (hold_loader) loader_held = std::unique_lock(this->view().workers->lock);
        ui.with_view([](View& view) {
            update_window_height(view.globals, view.globals->main_window());
            switch_page(view, PageId::History);
        });
    }
    ~HistoryWindow() {
        ui.close_posting();
        ui.with_view(stop_update_workers);
    }

    std::string folder() const { return QDir(dir.path()).filePath(QStringLiteral("data")).toStdString(); }
    MainWindow& main() { return holder.main_window(); }
    HistoryPageData& data() { return holder.history_page_data(); }
    View& view() { return *ui.view_for_tests(); }

    // Lets the events run, then lays out and draws the window as its next frame would, so the
    // lists have made their rows whatever the machine's speed.
    void settle() { settle_window(*window); }
    // Waits (generously) for what the loader brings.
    bool wait_for(const std::function<bool()>& done) {
        eventually(done);
        settle();
        return done();
    }
    bool wait_for_load() {
        return wait_for([this] { return !view().history.loading && view().history.loaded; });
    }
    void collect(const QString& name, QQuickItem* from, std::vector<QQuickItem*>& out) {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name && child->isVisible()) out.push_back(child);
            collect(name, child, out);
        }
    }
    std::vector<QQuickItem*> items(const char* name) {
        std::vector<QQuickItem*> out;
        collect(QString::fromLatin1(name), window->contentItem(), out);
        return out;
    }
    QQuickItem* item(const char* name) {
        const auto found = items(name);
        return found.empty() ? nullptr : found.front();
    }
    QPoint at(QQuickItem* target, double fraction_x, double y = -1) {
        return target->mapToScene({target->width() * fraction_x, y < 0 ? target->height() / 2 : y}).toPoint();
    }
    // The list's row at index, once the list has made it; none when it never does.
    QQuickItem* list_row(size_t index) {
        wait_for([&] { return items("HistoryListRow").size() > index; });
        const std::vector<QQuickItem*> rows = items("HistoryListRow");
        return index < rows.size() ? rows[index] : nullptr;
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, at(target, 0.5));
        settle();
    }
    std::vector<std::string> row_names() {
        std::vector<std::string> names;
        for (const HistoryRow& row : main().history_rows().rows()) names.push_back(row.name);
        return names;
    }
    QVariant call(QQuickItem* target, const char* function, QVariant a, QVariant b) {
        QVariant result;
        QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
        return result;
    }
};

QString file_text(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// The history sees every tick but the first, on the sampler thread, whether the window is shown
// or hidden and whatever "Keep recording when closed" says (after a sign-in it is off and the
// window starts minimised).
TEST(HistoryView, RecordsEverySampledTickWhateverTheWindowShows) {
    for (const bool keep_running : {true, false}) {
        SCOPED_TRACE(keep_running);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        AppLife life;
        auto view = std::make_unique<View>();
        view->prefs.settings.keep_running = keep_running;
        view->history_recorder = open_history_recorder(folder, 30);
        life.ui.set_view(std::move(view));
        life.ui.open_posting();
        const uint64_t base = 1'700'000'000;
        // Twenty fast ticks, as with the window open (the first of a run is not recorded), then
        // twenty slow ones, as with it closed; five seconds apart.
        int taken = 0;
        SamplerSources sources = system_sampler_sources(nullptr, *life.sampler_control);
        sources.clock = [&taken] { return 5.0 * taken; };
        sources.unix_now = [&taken] { return static_cast<int64_t>(base + 5 * static_cast<uint64_t>(taken - 1)); };
        sources.park = [](double) {};
        sources.sleep = [](double) {};
        sources.take = [&](const SamplerOptions&, bool) {
            ++taken;
            life.sampler_control->fast = taken <= 20;
            if (taken == 40) life.sampler_control->stop();
            Snapshot snapshot = sample_snapshot({sample_line("editor", "Text Editor", AppKind::Apps,
                                                             {sample_process("editor.exe", 100, 0.2f, 900ull << 20)})});
            snapshot.mem_total = 16ull << 30;
            snapshot.mem_used = 6ull << 30;
            return snapshot;
        };
        ASSERT_TRUE(start_sampler(life, sources).ok());
        life.sampler_thread.join();
        life.ui.with_view(close_history_recorder);
        const LoadedHistory loaded = load_history(folder + "/history", HistoryKind::Fine, base, base + 1000);
        ASSERT_EQ(loaded.points.size(), 39u);
        EXPECT_EQ(loaded.points.front().time, base + 5);
        for (const HistoryPoint& point : loaded.points) EXPECT_EQ(point.seconds, 5u);
        ASSERT_EQ(loaded.apps.size(), 1u);
        EXPECT_EQ(loaded.apps[0].name, "Text Editor");
    }
}

TEST(HistoryView, LooksBackChoosesAndFollowsTheTiles) {
    take_qt_warnings();
    HistoryWindow w(true, {}, true);
    ASSERT_NE(w.window, nullptr);
    EXPECT_EQ(w.main().monitor_tab(), 2);
    w.settle();
    EXPECT_NE(w.item("HistoryTilePlaceholder"), nullptr);
    w.loader_held.unlock();
    ASSERT_TRUE(w.wait_for_load());

    // Five tiles, the picture, legend, labels and the apps of the last point, busiest first.
    EXPECT_EQ(w.item("HistoryTilePlaceholder"), nullptr);
    EXPECT_EQ(w.items("GraphTile").size(), 5u);
    EXPECT_TRUE(w.data().chart_image().startsWith(QStringLiteral("image://charts/history-chart/")));
    EXPECT_FALSE(w.data().legend_entries().rows().empty());
    EXPECT_FALSE(w.data().value_axis_labels().rows().empty());
    EXPECT_FALSE(w.data().time_axis_labels().rows().empty());
    EXPECT_EQ(w.main().history_cursor_text(), QStringLiteral("Running now"));
    EXPECT_EQ(w.row_names(),
              (std::vector<std::string>{"Text Editor", "Backup Tool", "Music Player", "Idle Helper"}));
    for (const ChartCardRow& tile : w.data().tiles().rows()) {
        EXPECT_NE(tile.value, "Unknown") << tile.title;
        EXPECT_TRUE(QString::fromStdString(tile.chart).startsWith(QStringLiteral("image://charts/history-tile-")));
    }
    for (const HistoryRow& row : w.main().history_rows().rows()) {
        if (row.kind == 0) continue;
        bool in_legend = false;
        for (const LegendRow& entry : w.data().legend_entries().rows())
            in_legend = in_legend || (entry.name == row.name && entry.category == row.kind);
        EXPECT_TRUE(in_legend) << row.name;
    }
    EXPECT_EQ(w.items("HistoryListRow").size(), 4u);
    EXPECT_DOUBLE_EQ(w.main().history_chart_height(), 240 - w.data().legend_height());

    // A press at a quarter, then a drag: the cursor follows, with its card and dots.
    QQuickItem* area = w.item("LookBackArea");
    ASSERT_NE(area, nullptr);
    QTest::mousePress(w.window, Qt::LeftButton, {}, w.at(area, 0.25));
    w.settle();
    EXPECT_NEAR(w.main().history_cursor_position(), 0.25, 0.01);
    QTest::mouseMove(w.window, w.at(area, 0.9));
    w.settle();
    EXPECT_NEAR(w.main().history_cursor_position(), 0.9, 0.01);
    EXPECT_TRUE(w.main().history_cursor_text().startsWith(QStringLiteral("Running at ")));
    QQuickItem* card = w.item("HistoryCursorCard");
    ASSERT_NE(card, nullptr);
    const double cursor_x = w.data().axis_label_width() + w.main().history_cursor_position() * w.data().plot_width();
    EXPECT_NEAR(card->x(), cursor_x + 14 + 228 <= w.main().history_chart_width() ? cursor_x + 14 : cursor_x - 242, 0.5);
    EXPECT_EQ(w.items("HistoryCursorLine").size(), w.data().moment_shares().rows().size());
    EXPECT_FALSE(w.data().moment_shares().rows().empty());
    EXPECT_EQ(w.items("CursorDot").size(), w.data().cursor_markers().rows().size());
    EXPECT_FALSE(w.data().cursor_markers().rows().empty());

    // Past the right edge: the present, no card.
    const QPoint past_end = w.at(area, 1) + QPoint(20, 0);
    QTest::mouseMove(w.window, past_end);
    w.settle();
    EXPECT_EQ(w.main().history_cursor_text(), QStringLiteral("Running now"));
    EXPECT_EQ(w.item("HistoryCursorCard"), nullptr);
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, past_end);
    w.settle();

    // In the gap (27 minutes ago of the last hour): nothing ran.
    const double gap = 1 - (27.0 * 60) / 3600;
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.at(area, gap));
    w.settle();
    EXPECT_TRUE(w.main().history_cursor_text().startsWith(QStringLiteral("Varnoke was not running at ")))
        << w.main().history_cursor_text().toStdString();
    const double before_right = w.main().history_cursor_position();
    QTest::mouseClick(w.window, Qt::RightButton, {}, w.at(area, 0.5));
    w.settle();
    EXPECT_EQ(w.main().history_cursor_position(), before_right);

    // A row click selects it; the button, or the same row, returns to the whole PC.
    const auto selected_rows = [&w] {
        std::vector<std::string> names;
        for (const HistoryRow& row : w.main().history_rows().rows())
            if (row.selected) names.push_back(row.name);
        return names;
    };
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.at(area, 0.999));  // back to the present
    w.settle();
    w.click(w.list_row(2));
    EXPECT_EQ(selected_rows(), std::vector<std::string>{"Music Player"});
    EXPECT_TRUE(w.data().has_selection());
    ASSERT_NE(w.item("ShowWholePc"), nullptr);
    bool weight_shown = false;
    for (QQuickItem* row : w.items("HistoryListRow"))
        for (QQuickItem* child : row->childItems())
            if (child->objectName() == QLatin1String("nameText") && child->property("text").toString() == QLatin1String("Music Player"))
                weight_shown = child->property("font").value<QFont>().weight() == QFont::DemiBold;
    EXPECT_TRUE(weight_shown);
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    const AccessibleNode* chosen = find_accessible(nodes, QAccessible::ListItem, QStringLiteral("Music Player"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->states.contains(QStringLiteral("selected")));
    EXPECT_NE(find_accessible(nodes, QAccessible::Button, QStringLiteral("Show the whole PC")), nullptr);
    bool charted = false;
    for (const LegendRow& entry : w.data().legend_entries().rows()) charted = charted || entry.name == "Music Player";
    EXPECT_TRUE(charted);
    w.click(w.item("ShowWholePc"));
    EXPECT_TRUE(selected_rows().empty());
    EXPECT_FALSE(w.data().has_selection());
    w.click(w.list_row(0));
    EXPECT_EQ(selected_rows(), std::vector<std::string>{"Text Editor"});
    w.click(w.list_row(0));
    EXPECT_TRUE(selected_rows().empty());

    // The Memory tile changes this chart and the shared metric; the Now view shows it chosen.
    const QString processor_chart = w.data().chart_image();
    w.click(w.items("GraphTile")[1]);
    EXPECT_EQ(w.holder.charts_page_data().metric(), 1);
    EXPECT_NE(w.data().chart_image(), processor_chart);
    w.ui.with_view([](View& view) {
        switch_page(view, PageId::Now);
        SampleMessage message;
        message.snapshot = sample_snapshot({sample_line("editor", "Text Editor", AppKind::Apps,
                                                        {sample_process("editor.exe", 100, 0.2f, 900ull << 20)})});
        message.snapshot.mem_total = 16ull << 30;
        message.snapshot.mem_used = 6ull << 30;
        apply_sample(view, std::move(message));
    });
    EXPECT_TRUE(w.holder.charts_page_data().memory_chosen());
    w.ui.with_view([](View& view) { switch_page(view, PageId::History); });
    ASSERT_TRUE(w.wait_for_load());

    // The chart follows the colour scheme while the page shows.
    w.holder.color_scheme_data().set_color_scheme(0);
    w.settle();
    const QString light_chart = w.data().chart_image();
    w.holder.color_scheme_data().set_color_scheme(1);
    w.settle();
    EXPECT_NE(w.data().chart_image(), light_chart);

    // "24 hours": other time labels, the cursor gone, the selected app kept (the day holds it).
    // The view was made again on coming back to the tab.
    area = w.item("LookBackArea");
    ASSERT_NE(area, nullptr);
    // A quarter of an hour ago, well clear of the gap, whenever the run's clock has come to.
    QTest::mouseClick(w.window, Qt::LeftButton, {}, w.at(area, 0.75));
    w.settle();
    w.click(w.list_row(0));
    const std::vector<std::string> chosen_rows = selected_rows();
    ASSERT_EQ(chosen_rows.size(), 1u);
    const std::optional<std::string> chosen_key = w.view().history.selected_key;
    const std::vector<TimeLabel> hour_labels = w.data().time_axis_labels().rows();
    const AccessibleNode* day_tab = find_accessible(accessible_tree(*w.window), QAccessible::PageTab, QStringLiteral("24 hours"));
    ASSERT_NE(day_tab, nullptr);
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::PageTab, QStringLiteral("24 hours")));
    EXPECT_EQ(w.main().history_span(), 1);
    ASSERT_TRUE(w.wait_for_load());
    EXPECT_EQ(w.view().history.loaded_span, HistoryRange::Day);
    EXPECT_NE(w.data().time_axis_labels().rows(), hour_labels);
    EXPECT_FALSE(w.view().history.cursor);
    EXPECT_EQ(w.view().history.selected_key, chosen_key);
    EXPECT_EQ(selected_rows(), chosen_rows);
    EXPECT_TRUE(w.data().has_selection());
    EXPECT_EQ(w.main().history_cursor_text(), QStringLiteral("Running now"));

    // Other kept days keep it too; a load without the app drops it.
    emit w.holder.settings_page_data().keep_history_chosen(1);
    w.settle();
    EXPECT_EQ(w.view().history.selected_key, chosen_key);
    w.ui.with_view([](View& view) { view.history.selected_key = "gone.exe"; });
    emit w.main().history_span_chosen(0);
    ASSERT_TRUE(w.wait_for_load());
    EXPECT_FALSE(w.view().history.selected_key);
    EXPECT_TRUE(selected_rows().empty());
    EXPECT_FALSE(w.data().has_selection());

    // A span chosen while a load is held up: that load is dropped and the next one shows.
    {
        std::unique_lock hold(w.view().history_recorder->lock);
        emit w.main().history_span_chosen(2);
        emit w.main().history_span_chosen(0);
    }
    ASSERT_TRUE(w.wait_for([&w] { return !w.view().history.loading && w.view().history.loaded_span == HistoryRange::Hour; }));
    EXPECT_EQ(w.main().history_span(), 0);

    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// A figure as the page words it, in the metric's base unit (a share, or bytes per second), with
// half the step of its last digit: "31%", "4.5%", "12.3 MB/s", "620 KB/s", with any words after.
struct ShownFigure {
    double value = 0;
    double rounding = 0;
};

ShownFigure shown_figure(const std::string& text) {
    const auto number_end = text.find_first_not_of("0123456789.");
    const std::string digits = text.substr(0, number_end);
    const std::string unit = number_end == std::string::npos ? "" : text.substr(number_end);
    const auto point = digits.find('.');
    const double step = point == std::string::npos ? 1 : std::pow(10.0, -static_cast<double>(digits.size() - point - 1));
    double scale = 0;
    if (unit.starts_with("%")) scale = 0.01;
    else if (unit.starts_with(" MB/s")) scale = 1'048'576;
    else if (unit.starts_with(" KB/s")) scale = 1'024;
    EXPECT_NE(scale, 0.0) << "no unit in \"" << text << "\"";
    return {std::stod(digits) * scale, step * scale / 2};
}

// Fifteen minutes of ticks a second apart, begun and ended inside five-minute periods, with
// figures that move: every span that holds them all shows the same averages, and each chart's
// legend adds up to its sentence and its tile.
TEST(HistoryView, AveragesOfTheSameTicksAgreeOverEverySpan) {
    take_qt_warnings();
    HistoryWindow w(false);
    ASSERT_TRUE(w.wait_for_load());

    // The run begins 137 s into a five-minute period and ends 37 s into one, five minutes ago.
    const uint64_t now = scripted_unix_now();
    const uint64_t base = now - 1'200 - now % 300 + 137;
    constexpr int ticks = 900;
    double memory = 0, disk = 0, net = 0, cpu = 0, editor = 0;
    for (int i = 1; i <= ticks; ++i) {
        const bool editor_busy = (i / 90) % 2 == 0;
        Snapshot snapshot = sample_snapshot(
            {sample_line("editor", "Text Editor", AppKind::Apps,
                         {sample_process("editor.exe", 100, editor_busy ? 0.3f : 0.05f, (900ull + i) << 20)}),
             sample_line("player", "Music Player", AppKind::Apps, {sample_process("player.exe", 200, 0.1f, 300ull << 20)})});
        snapshot.mem_total = 16ull << 30;
        snapshot.mem_used = (4ull << 30) + (static_cast<uint64_t>(i / 120) << 30);
        snapshot.cpu_busy = 0.2f + 0.5f * static_cast<float>((i / 60) % 2);
        snapshot.io_per_sec = i % 97 < 10 ? 300e6 : 2e6;
        snapshot.net_valid = true;
        snapshot.net_recv_per_sec = i % 53 < 5 ? 3e6 : 20e3;
        snapshot.net_sent_per_sec = 8e3;
        memory += static_cast<double>(snapshot.mem_used) / static_cast<double>(snapshot.mem_total);
        disk += snapshot.io_per_sec;
        net += snapshot.net_recv_per_sec + snapshot.net_sent_per_sec;
        cpu += snapshot.cpu_busy;
        editor += editor_busy ? 0.3f : 0.05f;
        record_sampled_tick(*w.view().history_recorder, snapshot, base + static_cast<uint64_t>(i), i - 1.0, i);
    }
    w.ui.with_view(close_history_recorder);
    const double expected[] = {cpu / ticks, memory / ticks, disk / ticks, 0, net / ticks};

    const auto figure_of = [](const std::string& text) { return shown_figure(text); };
    for (const int span : {0, 1, 3}) {
        SCOPED_TRACE(span);
        emit w.main().history_span_chosen(span);
        ASSERT_TRUE(w.wait_for([&w, span] {
            return !w.view().history.loading && w.view().history.loaded_span == static_cast<HistoryRange>(span);
        }));
        const std::vector<ChartCardRow> tiles = w.data().tiles().rows();
        ASSERT_EQ(tiles.size(), 5u);
        for (const size_t m : {0u, 1u, 2u, 4u}) {
            const ShownFigure shown = figure_of(tiles[m].value);
            EXPECT_NEAR(shown.value, expected[m], shown.rounding + expected[m] * 0.002) << tiles[m].title << " " << tiles[m].value;
        }

        // Each chart's legend: its entries add up to the tile, and with the network to the sentence.
        for (const int metric : {0, 2, 4}) {
            SCOPED_TRACE(metric);
            w.click(w.items("GraphTile")[metric]);
            double sum = 0, rounding = 0;
            for (const LegendRow& entry : w.data().legend_entries().rows()) {
                const ShownFigure shown = figure_of(entry.detail);
                sum += shown.value;
                rounding += shown.rounding;
            }
            EXPECT_NEAR(sum, expected[metric], rounding + expected[metric] * 0.002);
            if (metric == 0) {
                // The sentence names the apps by the averages the legend shows.
                EXPECT_TRUE(w.data().moment_sentence().endsWith(QStringLiteral(" Text Editor used the most, then Music Player.")))
                    << w.data().moment_sentence().toStdString();
                ShownFigure editor_shown{-1, 0}, player_shown{-1, 0};
                for (const LegendRow& entry : w.data().legend_entries().rows()) {
                    if (entry.name == "Text Editor") editor_shown = figure_of(entry.detail);
                    if (entry.name == "Music Player") player_shown = figure_of(entry.detail);
                }
                EXPECT_NEAR(editor_shown.value, editor / ticks, editor_shown.rounding + 0.001);
                EXPECT_NEAR(player_shown.value, 0.1, player_shown.rounding + 0.001);
            }
            if (metric == 4) {
                const std::string sentence = w.data().moment_sentence().toStdString();
                const std::string lead = "the PC moved ";
                ASSERT_NE(sentence.find(lead), std::string::npos) << sentence;
                const ShownFigure said = figure_of(sentence.substr(sentence.find(lead) + lead.size()));
                EXPECT_NEAR(sum, said.value, rounding + said.rounding) << sentence;
            }
        }
        w.click(w.items("GraphTile")[0]);
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(HistoryView, StartsOnTheSpanAppAndPositionOfTheCommandLine) {
    take_qt_warnings();
    StartOptions start;
    start.history_range = 2;
    start.history_app = "text editor";
    start.scrub = 0.5;
    HistoryWindow w(true, start);
    EXPECT_EQ(w.main().history_span(), 2);
    ASSERT_TRUE(w.wait_for_load());
    EXPECT_EQ(w.view().history.loaded_span, HistoryRange::Week);
    EXPECT_EQ(w.view().history.selected_key, "editor");
    EXPECT_TRUE(w.data().has_selection());
    ASSERT_TRUE(w.view().history.cursor.has_value());
    // Halfway back along the week, long before the recording began.
    EXPECT_TRUE(w.main().history_cursor_text().startsWith(QStringLiteral("Varnoke was not running at ")));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// A timeline line chosen in the expert view moves the cursor to its time; a time before the span
// marks its start, one at its end is the present, a key that is no time changes nothing.
TEST(HistoryView, AnExpertTimelineLineMovesTheCursor) {
    take_qt_warnings();
    HistoryWindow w(true);
    ASSERT_TRUE(w.wait_for_load());
    const uint64_t from = w.view().history.from;
    const uint64_t to = w.view().history.to;
    ASSERT_LT(from, to);
    const uint64_t quarter = from + (to - from) / 4;
    struct Case {
        std::string key;
        std::optional<uint64_t> cursor;
        double position;
    };
    const Case cases[] = {
        {std::to_string(quarter), quarter, 0.25},
        {"+" + std::to_string(from + 1), from + 1, 0.0},
        {"1", from, 0.0},
        {std::to_string(to), std::nullopt, 1.0},
        {"-5", std::nullopt, 1.0},
        {std::to_string(quarter), quarter, 0.25},
        {"abc", quarter, 0.25},
        {"18446744073709551616", quarter, 0.25},
    };
    for (const Case& c : cases) {
        w.ui.with_view([&](View& view) { expert_row_chosen(view, c.key); });
        w.settle();
        ASSERT_EQ(w.view().history.cursor.has_value(), c.cursor.has_value()) << c.key;
        // The fraction is single precision: the marked second may be off by a few.
        if (c.cursor) {
            EXPECT_NEAR(static_cast<double>(*w.view().history.cursor), static_cast<double>(*c.cursor), 4) << c.key;
        }
        EXPECT_NEAR(w.main().history_cursor_position(), c.position, 0.01) << c.key;
    }
    // On another page a time is not a process id there: the cursor stays.
    w.ui.with_view([&](View& view) {
        switch_page(view, PageId::Rules);
        expert_row_chosen(view, std::to_string(from));
        EXPECT_NEAR(static_cast<double>(*view.history.cursor), static_cast<double>(quarter), 4);
    });
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(HistoryView, SwitchesActAndShowWhatHolds) {
    take_qt_warnings();
    HistoryWindow w(false);
    ASSERT_TRUE(w.wait_for_load());
    const QString refusal = QStringLiteral("Windows would not change that setting. Nothing was changed.");

    w.click(w.item("StartWithWindowsSwitch"));
    EXPECT_FALSE(w.main().autostart_checked());
    EXPECT_EQ(w.main().autostart_note(), refusal);
    EXPECT_FALSE(w.holder.settings_page_data().start_with_windows());
    EXPECT_EQ(w.holder.settings_page_data().start_with_windows_note(), refusal);

    EXPECT_TRUE(w.main().keep_running_checked());
    w.click(w.item("KeepRecordingSwitch"));
    EXPECT_FALSE(w.main().keep_running_checked());
    EXPECT_TRUE(file_text(w.folder() + "/settings.txt").contains(QStringLiteral("keep_running=0")));
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::CheckBox, QStringLiteral("Keep recording when closed")));
    w.settle();
    EXPECT_TRUE(w.main().keep_running_checked());
    EXPECT_TRUE(file_text(w.folder() + "/settings.txt").contains(QStringLiteral("keep_running=1")));
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::CheckBox, QStringLiteral("Start with Windows")));
    w.settle();
    EXPECT_FALSE(w.main().autostart_checked());

    // Chosen while the app is busy: dropped, and the chooser and switch show what holds again.
    w.ui.with_view([&w](View&) {
        EXPECT_TRUE(do_accessible_default_action(*w.window, QAccessible::PageTab, QStringLiteral("7 days")));
        EXPECT_TRUE(do_accessible_default_action(*w.window, QAccessible::CheckBox, QStringLiteral("Keep recording when closed")));
        EXPECT_EQ(w.main().history_span(), 2);
        EXPECT_FALSE(w.main().keep_running_checked());
    });
    w.settle();
    EXPECT_EQ(w.main().history_span(), 0);
    EXPECT_EQ(w.view().history.span, HistoryRange::Hour);
    EXPECT_TRUE(w.main().keep_running_checked());
    EXPECT_TRUE(file_text(w.folder() + "/settings.txt").contains(QStringLiteral("keep_running=1")));

    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    for (const char* label : {"Keep recording when closed", "Start with Windows"}) {
        const AccessibleNode* toggle = find_accessible(nodes, QAccessible::CheckBox, QString::fromLatin1(label));
        ASSERT_NE(toggle, nullptr) << label;
        EXPECT_TRUE(toggle->states.contains(QStringLiteral("checkable"))) << label;
        EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, QString::fromLatin1(label)), nullptr) << label;
    }
    EXPECT_TRUE(find_accessible(nodes, QAccessible::CheckBox, QStringLiteral("Keep recording when closed"))
                    ->states.contains(QStringLiteral("checked")));
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, QStringLiteral("Drag across the graph to look back.")), nullptr);
    EXPECT_NE(find_accessible(nodes, QAccessible::PageTab, QStringLiteral("1 hour")), nullptr);
    for (const char* title : {"Processor", "Memory", "Disk", "GPU", "Network"})
        EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, QString::fromLatin1(title)), nullptr) << title;
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(HistoryView, AnEmptyHistoryShowsOnlyTheNote) {
    take_qt_warnings();
    HistoryWindow w(false);
    ASSERT_TRUE(w.wait_for_load());
    EXPECT_EQ(w.main().history_cursor_text(), QStringLiteral("Nothing recorded yet"));
    ASSERT_NE(w.item("HistoryChartNote"), nullptr);
    for (const char* hidden : {"HistoryCursor", "LookBackArea", "CursorDots", "ChartView", "HistoryMarkerStrip",
                               "HistoryCursorCard"})
        EXPECT_EQ(w.item(hidden), nullptr) << hidden;
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, w.main().history_empty_note()), nullptr);

    // The grab of the view is not blank in either scheme.
    QQuickItem* view = w.item("HistoryView");
    ASSERT_NE(view, nullptr);
    for (const int scheme : {0, 1}) {
        w.holder.color_scheme_data().set_color_scheme(scheme);
        w.settle();
        const QImage grab = w.window->grabWindow();
        std::set<QRgb> colours;
        for (int x = 0; x < static_cast<int>(view->width()); x += 3)
            for (int y = 0; y < static_cast<int>(view->height()); y += 3)
                colours.insert(grab.pixel(view->mapToScene({double(x), double(y)}).toPoint()));
        EXPECT_GT(colours.size(), 3u) << scheme;
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(HistoryView, LayoutRules) {
    take_qt_warnings();
    HistoryWindow w(false);
    ASSERT_TRUE(w.wait_for_load());
    QQuickItem* view = w.item("HistoryView");
    ASSERT_NE(view, nullptr);

    const struct {
        double x, plot_width, fraction;
    } drags[] = {{50, 0, 1}, {-5, 0, 0}, {0, 0, 1}, {-20, 400, 0}, {398, 400, 0.995}, {500, 400, 1}, {100, 400, 0.25}};
    for (const auto& d : drags)
        EXPECT_DOUBLE_EQ(w.call(view, "drag_fraction", d.x, d.plot_width).toDouble(), d.fraction) << d.x << " " << d.plot_width;

    const struct {
        double window_height, legend_height, chart_height;
    } heights[] = {{800, 0, 240}, {680, 0, 120}, {860, 0, 300}, {800, 44, 196}, {400, 0, 120}, {2000, 0, 300}};
    for (const auto& h : heights)
        EXPECT_DOUBLE_EQ(w.call(view, "chart_height_for", h.window_height, h.legend_height).toDouble(), h.chart_height);

    w.main().history_cursor_moved(0.5);  // nothing loaded to look back at: no card, no crash
    w.data().set_moment_shown(true);
    w.main().set_history_empty_note(QString());
    w.settle();
    QQuickItem* card = w.item("HistoryCursorCard");
    ASSERT_NE(card, nullptr);
    const struct {
        double cursor, area, x;
    } cards[] = {{100, 500, 114}, {300, 500, 58}, {200, 420, 0}, {258, 500, 272}, {259, 500, 17}};
    for (const auto& c : cards)
        EXPECT_DOUBLE_EQ(w.call(card, "card_x", c.cursor, c.area).toDouble(), c.x) << c.cursor << " in " << c.area;

    // The view's conditions: a note leaves only its box; markers bring the strip and a 4 px foot.
    QQuickItem* chart_card = w.item("HistoryChartCard");
    ASSERT_NE(chart_card, nullptr);
    const double bare = chart_card->height();
    EXPECT_EQ(w.item("HistoryMarkerStrip"), nullptr);
    w.data().event_labels().rewrite({{"Ended Text Editor", 40}});
    w.settle();
    EXPECT_NE(w.item("HistoryMarkerStrip"), nullptr);
    EXPECT_EQ(w.items("HistoryMarker").size(), 1u);
    EXPECT_DOUBLE_EQ(chart_card->height(), bare + 30 - 6);
    // A label too long for the room left of the plot's end keeps its ring at its moment and is
    // cut there.
    const double plot_width = w.data().plot_width();
    w.data().set_plot_width(300);
    w.data().event_labels().rewrite({{"Rule: Paused Sync, which used more than half of the processor for 5 minutes", 250}});
    w.settle();
    QQuickItem* marker = w.item("HistoryMarker");
    ASSERT_NE(marker, nullptr);
    const double axis = w.data().axis_label_width();
    EXPECT_DOUBLE_EQ(marker->x(), axis + 250);
    EXPECT_LE(marker->x() + marker->width(), axis + 300);
    QQuickItem* marker_text = nullptr;
    for (QQuickItem* child : marker->childItems())
        if (child->inherits("QQuickText")) marker_text = child;
    ASSERT_NE(marker_text, nullptr);
    EXPECT_TRUE(marker_text->property("truncated").toBool());
    w.data().set_plot_width(plot_width);
    w.data().event_labels().rewrite({{"Ended Text Editor", 40}});
    w.settle();
    w.main().set_history_empty_note(QStringLiteral("No history yet."));
    w.settle();
    EXPECT_NE(w.item("HistoryChartNote"), nullptr);
    for (const char* hidden : {"HistoryCursor", "LookBackArea", "CursorDots", "HistoryMarkerStrip", "HistoryCursorCard"})
        EXPECT_EQ(w.item(hidden), nullptr) << hidden;
    EXPECT_DOUBLE_EQ(chart_card->height(), bare);

    // The hint stands level with the span buttons.
    QQuickItem* hint = w.item("HistoryHint");
    QQuickItem* spans = w.item("HistorySpans");
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(spans, nullptr);
    EXPECT_DOUBLE_EQ(hint->y() + hint->height() / 2, spans->y() + spans->height() / 2);

    // However short the window, the list keeps 60 px and the foot stays under it; the view
    // scrolls instead.
    for (const int height : {800, 580, 400}) {
        SCOPED_TRACE(height);
        w.window->resize(1000, height);
        w.settle();
        QQuickItem* list = w.item("HistoryList");
        QQuickItem* foot = w.item("HistoryFoot");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(foot, nullptr);
        const QRectF list_box = list->mapRectToItem(view, QRectF(0, 0, list->width(), list->height()));
        EXPECT_GE(list_box.height(), 60);
        EXPECT_GE(foot->mapToItem(view, QPointF(0, 0)).y(), list_box.bottom());
        EXPECT_GE(list_box.top(), chart_card->mapToItem(view, QPointF(0, chart_card->height())).y());
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// On a full disk the History page says that recording fails and why, and the history folder
// gets no file per attempt.
TEST(HistoryView, AFullDiskIsToldOnThePage) {
    take_qt_warnings();
    HistoryWindow w(false);
    ASSERT_TRUE(w.wait_for_load());
    const uint64_t base = 1'700'000'000;
    {
        FullDisk full;
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(w.ui.with_view([&](View& view) {
                SampleMessage message;
                message.snapshot = sample_snapshot(
                    {sample_line("editor", "Text Editor", AppKind::Apps, {sample_process("editor.exe", 100, 0.2f)})});
                message.tick_start = 5.0 * i;
                message.unix_time = base + 5 * static_cast<uint64_t>(i);
                message.not_first = i > 0;
                // Recorded as the sampler records each tick but the first.
                if (message.not_first)
                    record_sampled_tick(*view.history_recorder, message.snapshot, message.unix_time,
                                        message.tick_start - 5.0, message.tick_start);
                apply_sample(view, std::move(message));
            }));
        }
        // Choosing a span loads again, which writes what is buffered first.
        emit w.main().history_span_chosen(1);
        ASSERT_TRUE(w.wait_for_load());
    }
    const QString header = w.main().history_header();
    const QString failed =
        QStringLiteral("History is kept on this PC. Varnoke could not write to its history folder last time it tried.");
    EXPECT_TRUE(header.startsWith(failed + ' ')) << header.toStdString();  // the reason follows
    EXPECT_TRUE(header.endsWith('.')) << header.toStdString();
    EXPECT_GT(header.size(), failed.size() + 4) << header.toStdString();
    ASSERT_NE(w.item("HistoryHeader"), nullptr);
    EXPECT_EQ(w.item("HistoryHeader")->property("text").toString(), header);
    EXPECT_TRUE(QDir(QString::fromStdString(w.folder() + "/history")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// A history file larger than any Varnoke writes, older than the history recorded, does not move
// the date the header gives: that stays the oldest file the loader reads.
TEST(HistoryView, TheHeaderDatesHistoryFromFilesThatAreRead) {
    take_qt_warnings();
    HistoryWindow w(true);
    ASSERT_TRUE(w.wait_for_load());
    const std::string header = w.main().history_header().toStdString();
    const size_t kept = header.find(" is kept on this PC");
    ASSERT_TRUE(header.starts_with("History from ") && kept != std::string::npos) << header;

    const std::string oversized =
        join_path(w.folder() + "/history", history_file_name(HistoryKind::Five, scripted_unix_now() - 2 * 86'400));
    write_bytes(oversized, "");
    std::filesystem::resize_file(fs_path(oversized), largest_history_file + 1);
    emit w.main().history_span_chosen(1);
    ASSERT_TRUE(w.wait_for_load());
    EXPECT_TRUE(w.main().history_header().toStdString().starts_with(header.substr(0, kept)))
        << w.main().history_header().toStdString();
    EXPECT_EQ(take_qt_warnings(), QStringList());
}
