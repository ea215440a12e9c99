/*
 * Connects the speed test and bench panels to the View's test runs. set_up_test_runs rebuilds the
 * runs and gives them a thread starter and a post hook; the hook sends worker steps back to the UI
 * thread through the shared workers gate. Each panel signal becomes a step that runs on the View
 * now or once it is free. After every step, whether from a click or a worker's post,
 * step_and_refresh rewrites both panels from the runs. The speed panel also publishes its curves
 * as named images, and shows the live curve only while a test runs.
 */
#include "window/system_info/test_runs_glue.h"

#include <QColor>
#include <QQuickWindow>

#include <algorithm>

#include "console/start_options.h"
#include "history/chart_drawing.h"
#include "sys/localtime.h"
#include "sys/threads.h"
#include "window/shared/chart_images.h"
#include "window/shared/glue_basics.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"
#include "window/system_info/memory_speed_page_data.h"
#include "window/system_info/speed_test_page_data.h"
#include "window/system_info/test_runs.h"

namespace {

// The speeds as a curve of width by height logical pixels at the window's pixel ratio (at least
// 0.5), published under name; "" when there is nothing to draw.
QString publish_curve(const SystemInfoAccess& view, const QString& name, const std::vector<double>& speeds, int width,
                      int height) {
    // Stays empty when speed_curve_points yields nothing, so a null drawing is published under the
    // name.
    std::optional<ChartDrawing> drawing;
    if (const std::optional<std::vector<float>> points = speed_curve_points(speeds)) {
        const QQuickWindow* window = view.globals->window();
        // Without a window the ratio falls back to 1.0, and a ratio below 0.5 is raised to 0.5.
        // For example, a ratio of 1.5 turns a 320 by 40 curve into a 480 by 60 image drawn at
        // scale 1.5.
        const double scale = std::max(window ? window->devicePixelRatio() : 1.0, 0.5);
        const ThemeData& theme = *view.theme;
        drawing = render_graph_image(*points, static_cast<int32_t>(width * scale), static_cast<int32_t>(height * scale),
                                     static_cast<float>(scale), packed_rgb(theme.accent()), packed_rgb(theme.chart_background()));
    }
    // A list of one entry is published, so front() is the only result.
    return view.images->publish_drawings({{name, drawing ? &*drawing : nullptr}}).front();
}

void write_speed_panel(const SystemInfoAccess& view) {
    SpeedTestPageData& page = *view.speed_test;
    // The whole panel is computed once against the current local time, and every setter below
    // reads from that one result.
    const SpeedPanel p = build_speed_test_panel(view.tests, system_local_clock());
    page.set_start_text(qtext(p.start_text));
    page.set_duration_text(qtext(p.duration_text));
    page.set_latest_summary(qtext(p.latest_summary));
    page.set_test_running(p.test_running);
    page.set_phase(p.phase);
    page.set_progress(p.progress);
    page.set_phase_text(qtext(p.phase_text));
    page.set_live_text(qtext(p.live_text));
    page.set_live_unit(qtext(p.live_unit));
    page.set_data_used_text(qtext(p.data_used_text));
    page.set_running_status(qtext(p.running_status));
    // When no test is running the live chart gets an empty string instead of a published curve.
    page.set_live_chart(p.test_running ? publish_curve(view, QStringLiteral("speed-live"), view.tests.speed.live, 320, 40)
                                       : QString());
    page.set_has_result(p.has_result);
    // The back() call below takes has_result to mean the runs hold at least one speed result.
    if (p.has_result) {
        const SpeedResult& latest = view.tests.speed.results.back();
        page.set_latest_text(qtext(p.latest_text));
        page.set_download_value(qtext(p.download_value));
        page.set_download_detail(qtext(p.download_detail));
        page.set_download_range(qtext(p.download_range));
        // The down and up curves come from the newest result, not from the panel, at a smaller 200
        // by 32 size.
        page.set_download_chart(publish_curve(view, QStringLiteral("speed-down"), latest.down_s, 200, 32));
        page.set_upload_value(qtext(p.upload_value));
        page.set_upload_detail(qtext(p.upload_detail));
        page.set_upload_range(qtext(p.upload_range));
        page.set_upload_chart(publish_curve(view, QStringLiteral("speed-up"), latest.up_s, 200, 32));
        page.set_delay_value(qtext(p.delay_value));
        page.set_delay_note(qtext(p.delay_note));
        page.set_servers_text(qtext(p.servers_text));
    }
    page.notes().replace(p.notes);
    page.set_fitness_text(qtext(p.fitness_text));
    page.earlier_results().rewrite(p.earlier_results);
}

// Runs a step on the runs and writes the panels after it.
void step_and_refresh(SystemInfoAccess view, const std::function<void(TestRuns&)>& step) {
    step(view.tests);
    refresh_test_panels(view);
}

// Runs a handler on the View now, or once the View is free, and writes the panels after it.
void handle(UiThread& ui, std::function<void(TestRuns&)> step) {
    // The step is moved into the deferred call, which owns it until the View is free.
    with_view_or_later(ui, [step = std::move(step)](View& view) { step_and_refresh(view, step); });
}

// The runs made afresh from the data folder and the tuning, with their thread starter and
// their posts back to the UI thread.
void set_up_test_runs(SystemInfoAccess view) {
    // The old runs' tuning is moved out before make_test_runs replaces them, so it carries over. A
    // speedtest host given at start overrides its speed host.
    TestTuning tuning = std::move(view.tests.tuning);
    if (view.start.speedtest_host) tuning.speed_host = *view.start.speedtest_host;
    view.tests = make_test_runs(view.data_folder, std::move(tuning));
    view.tests.start_thread = [](std::string name, std::function<void()> body) {
        return start_named_thread(std::move(name), default_thread_stack, std::move(body));
    };
    // The gate is captured by shared handle, so the hook can outlive this call. Under its lock, a
    // null ui means posting has closed, and the worker gets false back instead of having its step
    // queued.
    view.tests.post = [gate = view.workers](std::function<void(TestRuns&)> step) {
        std::lock_guard hold(gate->lock);
        if (!gate->ui) return false;
        // Posted steps go through step_and_refresh as well, so a worker's update also rewrites the
        // panels.
        return gate->ui->post_to_ui([step = std::move(step)](View& v) { step_and_refresh(v, step); });
    };
}

}  // namespace

void refresh_test_panels(SystemInfoAccess view) {
    // Without a live window nothing happens, and stored results are not loaded either.
    if (!window_live(view.globals)) return;
    load_test_results(view.tests);
    write_speed_panel(view);
    const TestPanels panels = build_test_panels(view.tests, system_local_clock());
    MemorySpeedPageData& bench = *view.memory_speed;
    bench.set_memory_test(panels.memory_test);
    bench.set_drive_test(panels.drive_test);
    bench.set_stress_test(panels.stress_test);
}

void connect_test_panels(UiThread& ui, TestPanelGlobals globals) {
    // The runs get their starter and post hook before any handler is connected, so the first click
    // finds them ready.
    ui.with_view(set_up_test_runs);
    UiThread* thread = &ui;
    SpeedTestPageData* speed = &globals.speed_test;
    QObject::connect(speed, &SpeedTestPageData::speed_start_clicked, speed,
                     [thread] { handle(*thread, [](TestRuns& runs) { speed_start_clicked(runs); }); });
    QObject::connect(speed, &SpeedTestPageData::speed_stop_clicked, speed,
                     [thread] { handle(*thread, [](TestRuns& runs) { speed_stop_clicked(runs); }); });
    MemorySpeedPageData* bench = &globals.memory_speed;
    QObject::connect(bench, &MemorySpeedPageData::test_start_clicked, bench, [thread](const QString& kind) {
        // The kind is converted to std::string when the signal fires, so the deferred step holds
        // its own copy.
        handle(*thread, [kind = kind.toStdString()](TestRuns& runs) { test_start_clicked(runs, kind); });
    });
    QObject::connect(bench, &MemorySpeedPageData::test_stop_clicked, bench, [thread](const QString& kind) {
        handle(*thread, [kind = kind.toStdString()](TestRuns& runs) { test_stop_clicked(runs, kind); });
    });
    QObject::connect(bench, &MemorySpeedPageData::test_option_chosen, bench, [thread](const QString& kind, int index) {
        handle(*thread, [kind = kind.toStdString(), index](TestRuns& runs) { test_option_chosen(runs, kind, index); });
    });
}

// Per its declaration, this is called only once posting has closed, so no worker step can arrive
// after the runs end.
void end_test_panels(SystemInfoAccess view) { end_test_runs(view.tests); }
