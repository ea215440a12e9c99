/*
 * Drives the System info page from a background hardware reader and the sensor driver set-up.
 * start_summary_thread starts one reader with a fresh stop flag held in state.reader_stop; its
 * messages reach the UI thread through post_result and apply only while that flag is still the
 * wanted one. Each applied sample updates the sensor history and test panels, then
 * build_system_info_page turns the state into a SystemInfoPage and copies it into SummaryPageData,
 * publishing graph images for tiles and meters. stop_summary_thread only signals a reader; ended
 * readers are joined at the next start, and join_hardware_readers signals and joins them all.
 */
#include "window/system_info/system_info_glue.h"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "console/start_options.h"
#include "hardware/system_info_page.h"
#include "settings/versions.h"
#include "sys/clock.h"
#include "sys/localtime.h"
#include "window/shared/chart_images.h"
#include "window/shared/glue_basics.h"
#include "window/shared/main_window_handle.h"
#include "window/shared/shell_calls.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"
#include "window/system_info/summary_page_data.h"
#include "window/system_info/system_info_state.h"
#include "window/system_info/test_runs.h"
#include "window/system_info/test_runs_glue.h"

namespace {

// Falls back to 1.0 when there is no window; callers floor the result at 0.5 before drawing.
double window_scale(const SystemInfoAccess& view) {
    const QQuickWindow* window = view.globals->window();
    return window ? window->effectiveDevicePixelRatio() : 1.0;
}

// No stored part gives 0, and a stored value above PartKind::Windows also gives 0, so a stray
// value such as 200 never becomes an out-of-range PartKind.
PartKind picked_part(const SystemInfoAccess& view) {
    const uint8_t part = view.system_part.value_or(0);
    return static_cast<PartKind>(part > static_cast<uint8_t>(PartKind::Windows) ? 0 : part);
}

// Posts f to the UI thread as a result that waits for a busy View; false once posting ended.
bool post_result(const std::shared_ptr<WorkerGate>& gate, std::function<void(View&)> f) {
    // The lock is held across both the check and the post; with gate->ui null the result is
    // dropped and false is returned.
    std::lock_guard hold(gate->lock);
    return gate->ui && gate->ui->post_to_ui(std::move(f));
}

// Joins the readers that have ended; the wanted one and those still stopping stay.
void join_ended_readers(SystemInfoState& state) {
    // A reader whose ended flag is set has returned from its work, so join only waits for the
    // thread to exit; readers not yet ended stay listed for a later call or for
    // join_hardware_readers.
    std::erase_if(state.readers, [](HardwareReaderThread& reader) {
        if (!reader.ended->load()) return false;
        reader.thread.join();
        return true;
    });
}

// A reader's message, applied only while that reader is still the wanted one.
void apply_wanted_sample(SystemInfoAccess view, const std::shared_ptr<std::atomic<bool>>& stop,
                         HardwareSampleMessage&& message) {
    // Compares shared_ptr identity: after a stop or restart reader_stop is null or a new flag, so
    // a late message from an older reader is dropped here.
    if (view.system_info.reader_stop == stop) apply_hardware_sample(view, std::move(message));
}

// A small graph of points from 0 to 1 in the accent colour, published under the name; "" for
// none (the name is then forgotten).
std::string publish_graph(const SystemInfoAccess& view, const QString& name, const std::vector<float>* points,
                          int32_t width, int32_t height) {
    // With no points the drawing stays empty, and publish_drawings is given nullptr for the name,
    // which yields "" for it.
    std::optional<ChartDrawing> drawing;
    if (points) {
        const ThemeData& theme = *view.theme;
        drawing = render_graph_image(*points, width, height, static_cast<float>(std::max(window_scale(view), 0.5)),
                                     packed_rgb(theme.accent()), packed_rgb(theme.chart_background()));
    }
    // One name goes in, so only the first returned name is used.
    return view.images->publish_drawings({{name, drawing ? &*drawing : nullptr}}).front().toStdString();
}

void write_summary_rows(const SystemInfoAccess& view, SummaryPageData& data, std::vector<SummaryRow> rows,
                        const std::vector<std::optional<TileGraph>>& graphs) {
    // Graphs match rows by index; with 5 rows and 3 graphs, tiles 3 and 4 publish nullptr and end
    // up with no graph.
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::optional<TileGraph>* graph = i < graphs.size() ? &graphs[i] : nullptr;
        // Names are summary-tile-0, summary-tile-1 and so on, so each rebuild publishes under the
        // same names again.
        rows[i].graph = publish_graph(view, QStringLiteral("summary-tile-%1").arg(i),
                                      graph && *graph ? &(*graph)->points : nullptr, graph && *graph ? (*graph)->width : 0,
                                      graph && *graph ? (*graph)->height : 0);
        rows[i].has_graph = !rows[i].graph.empty();
    }
    data.summary_rows().rewrite(rows);
}

// Each meter with a sensor ring gets its one-minute trend, 64 by 18 at the window's scale.
void write_sensor_rows(const SystemInfoAccess& view, SummaryPageData& data, std::vector<OverviewSection> sections,
                       const std::vector<std::vector<std::string>>& ids) {
    // At scale 1.25 the size is lround(80) by lround(22.5), so 80 by 23; at 1.5 it is 96 by 27.
    const double scale = std::max(window_scale(view), 0.5);
    const auto width = static_cast<int32_t>(std::lround(64 * scale));
    const auto height = static_cast<int32_t>(std::lround(18 * scale));
    const SensorHistory& history = view.system_info.history;
    for (size_t s = 0; s < sections.size(); ++s) {
        for (size_t m = 0; m < sections[s].meters.size(); ++m) {
            OverviewMeter& meter = sections[s].meters[m];
            // Ids match meters by section and meter index; a meter with no id, or one whose id has
            // no ring, is skipped and keeps the graph fields it arrived with.
            const std::string id = s < ids.size() && m < ids[s].size() ? ids[s][m] : std::string();
            const auto ring = id.empty() ? history.rings.end() : history.rings.find(id);
            if (ring == history.rings.end()) continue;
            const std::vector<float> points = ring_series(ring->second);
            meter.graph = publish_graph(view, QStringLiteral("sensor-") + QString::fromStdString(id), &points, width, height);
            meter.has_graph = !meter.graph.empty();
        }
    }
    // The list is rewritten only after every graph is published, so QML sees the new rows with
    // their graph names in one rewrite.
    data.part_sensors().rewrite(sections);
}

}  // namespace

void land_on_start_part(SystemInfoAccess view) {
    // The start options override the chosen part only when they name one.
    if (view.start.part) view.system_part = view.start.part;
}

void build_system_info_page(SystemInfoAccess view) {
    SystemInfoState& state = view.system_info;
    SystemInfoInputs in;
    // Each input points into the state's optionals, and is null while that part has not been read
    // yet.
    in.sample = state.sample ? &*state.sample : nullptr;
    in.inventory = state.inventory ? &*state.inventory : nullptr;
    in.facts = state.facts ? &*state.facts : nullptr;
    in.history = &state.history;
    in.install = driver_install_state(state.setup);
    in.elevated = view.elevated;
    in.modules = state.modules;
    in.picked = picked_part(view);
    in.loading = state.waiting;
    in.measured_drives = measured_drives(view.tests.drive.results);
    in.now_file_time = file_time_now();
    // clock lives on this stack frame and in.clock points to it, so it stays valid only through
    // build_system_summary below.
    const LocalClock clock = system_local_clock();
    in.clock = &clock;
    // The scale is only read from a live window; otherwise the input keeps its default.
    if (window_live(view.globals)) in.scale = window_scale(view);
    SystemInfoPage page = build_system_summary(in);
    // shown_part is kept even without a window, since set_up_sensors passes it to the restart
    // arguments.
    state.shown_part = page.section;
    // Without a live window nothing is written to SummaryPageData.
    if (!window_live(view.globals)) return;

    SummaryPageData& data = *view.summary;
    data.set_section(qtext(page.section));
    data.set_reading_hardware(page.reading_hardware);
    data.set_section_title(qtext(page.section_title));
    data.set_hardware_status(qtext(page.hardware_status));
    data.set_part_detail_note(qtext(page.part_detail_note));
    if (page.sensors) {
        data.set_sensors_detail(qtext(page.sensors->detail));
        data.set_sensors_text(qtext(page.sensors->text));
        data.set_sensors_state(page.sensors->state);
    }
    // Each list is rewritten only when the built page carries it; an absent list keeps its
    // previous rows.
    if (page.part_list) data.part_list().rewrite(*page.part_list);
    if (page.part_overview) data.part_overview().rewrite(*page.part_overview);
    if (page.summary_rows) write_summary_rows(view, data, std::move(*page.summary_rows), page.summary_graphs);
    if (page.part_facts) data.part_facts().rewrite(*page.part_facts);
    if (page.part_sensors) write_sensor_rows(view, data, std::move(*page.part_sensors), page.part_sensor_ids);
}

void start_summary_thread(SystemInfoAccess view) {
    SystemInfoState& state = view.system_info;
    // A non-null reader_stop means a wanted reader already runs, so a second call does nothing.
    if (state.reader_stop) return;
    join_ended_readers(state);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    state.reader_stop = stop;
    // Waiting is set only before the first inventory arrives, so a restart keeps showing the last
    // inventory instead of a loading state.
    state.waiting = !state.inventory;
    // Built before the thread starts so the page reflects the waiting flag at once.
    build_system_info_page(view);

    HardwareReaderEnv env = state.reader_env();
    // A message from a reader that is no longer the wanted one is dropped on arrival.
    env.post = [gate = view.workers, stop](HardwareSampleMessage message) {
        // The message moves into a shared_ptr once, so the posted callable holds only a pointer
        // and the final move out happens when the UI runs it.
        auto shared = std::make_shared<HardwareSampleMessage>(std::move(message));
        return post_result(gate, [stop, shared](View& later) { apply_wanted_sample(later, stop, std::move(*shared)); });
    };
    Result<NamedThread> thread =
        state.start_thread("hardware", [reset = state.reset, stop, ended, elevated = view.elevated, env] {
            hardware_reader_worker(reset, stop, elevated, env);
            // ended is set only after the worker returns, so join_ended_readers never joins a
            // reader still in its work.
            ended->store(true);
        });
    // If the thread cannot start, reader_stop and waiting are cleared so the page leaves the
    // loading state and a later call can try again.
    if (!thread) {
        state.reader_stop.reset();
        state.waiting = false;
        return;
    }
    // Kept in readers so it is joined later, by join_ended_readers or join_hardware_readers.
    state.readers.push_back({stop, ended, std::move(*thread)});
}

void stop_summary_thread(SystemInfoAccess view) {
    SystemInfoState& state = view.system_info;
    if (!state.reader_stop) return;
    // Signals the reader but does not join it; it stays in readers until it is joined later.
    state.reader_stop->store(true);
    state.reader_stop.reset();
}

// Blocks until every reader thread exits, setting each stop flag again, including ones stopped
// before.
void join_hardware_readers(SystemInfoAccess view) {
    stop_summary_thread(view);
    for (HardwareReaderThread& reader : view.system_info.readers) {
        reader.stop->store(true);
        reader.thread.join();
    }
    view.system_info.readers.clear();
}

void apply_hardware_sample(SystemInfoAccess view, HardwareSampleMessage&& message) {
    SystemInfoState& state = view.system_info;
    // With no wanted reader, samples that arrive after a stop are dropped.
    if (!state.reader_stop) return;
    state.waiting = false;
    // now is read once and kept as read_at, so the gap test on the next sample measures from this
    // one.
    const double now = state.clock();
    // After a gap (the page was left) each ring starts again from its last value.
    if (state.read_at && now - *state.read_at > 5) restart_sensor_rings(state.history);
    record_sensor_readings(state.history, sensor_readings(message.sample, message.inventory));
    // The test panels offer this PC's drives and follow the processor while a stress test runs.
    set_test_inventory(view.tests, std::make_shared<const HardwareInfo>(message.inventory));
    follow_stress_hardware(view.tests, message.sample.cpu_temp, message.sample.cpu_clock, message.sample.cpu_power);
    // These moves come after the uses above: set_test_inventory copied message.inventory and
    // follow_stress_hardware read the sample, and both would see moved-from values if the moves
    // came first.
    state.sample = std::move(message.sample);
    state.read_at = now;
    state.monitor_text = std::move(message.monitor_text);
    state.inventory = std::move(message.inventory);
    state.facts = std::move(message.facts);
    // Off this page the new data only lands in state and is shown at the next build.
    if (view.current_page == PageId::SystemInfo) {
        build_system_info_page(view);
        refresh_test_panels(view);
        view.shell.refresh(Refresh::ExpertView);  // the Sensors section reads the new readings
    }
    // The hook runs for every applied sample, whether or not the page is shown.
    if (state.sample_applied) state.sample_applied();
}

void choose_part(SystemInfoAccess view, const std::string& name) {
    if (const uint8_t part = parse_part_name(name); part != 255) view.system_part = part;
    build_system_info_page(view);
    view.shell.refresh(Refresh::ExpertView);  // the speed test's section follows the Network part
}

void set_up_sensors(SystemInfoAccess view, int code) {
    SystemInfoState& state = view.system_info;
    if (code == 1) {
        // Ignored when modules is not set or a set-up already shows progress, so repeated clicks
        // do not start a second set-up.
        if (!state.modules || state.setup.kind == SensorSetupLine::Kind::Progress) return;
        const std::shared_ptr<WorkerGate> gate = view.workers;
        auto progress = [gate](const std::string& line) {
            return post_result(gate, [line](View& later) { show_driver_setup_progress(later, line); });
        };
        auto outcome = [gate](const DriverInstallOutcome& result) {
            return post_result(gate, [result](View& later) { show_driver_setup_outcome(later, result); });
        };
        // A set-up hook in state takes over when set; otherwise the real steps get the main window
        // handle, or 0 when there is none.
        DriverSetupSteps steps =
            state.setup_steps
                ? state.setup_steps(progress, outcome)
                : real_driver_setup_steps(reinterpret_cast<void*>(main_window_hwnd(view.globals).value_or(0)), progress, outcome);
        Result<NamedThread> thread = state.start_thread("sensor-setup", [steps = std::move(steps)] { run_driver_setup(steps); });
        if (thread) {
            // The set-up waits for the installer without a limit; it ends with the program.
            thread->detach();
            state.setup = {SensorSetupLine::Kind::Progress, downloading_driver_text, false};
        } else {
            // A thread that failed to start leaves the not-started line instead of a progress
            // line.
            state.setup = setup_not_started_line();
        }
        build_system_info_page(view);
    } else if (code == 2) {
        // The restart arguments are built from the current arguments plus "system" and the part
        // last shown.
        const std::vector<std::string> arguments = admin_restart_arguments(view.arguments, "system", state.shown_part);
        // The program quits only when the restart reports Started and a quit callback is set.
        if (state.restart_as_admin(arguments) == AdminRestartResult::Started && view.quit) view.quit();
    }
}

void show_driver_setup_progress(SystemInfoAccess view, const std::string& text) {
    view.system_info.setup = {SensorSetupLine::Kind::Progress, text, false};
    // Every progress line is stored, but the page is rebuilt only when it is shown.
    if (view.current_page == PageId::SystemInfo) build_system_info_page(view);
}

void show_driver_setup_outcome(SystemInfoAccess view, const DriverInstallOutcome& outcome) {
    view.system_info.setup = setup_outcome_line(outcome, view.elevated);
    // Only an Installed outcome sets the shared reset flag, which start_summary_thread hands to
    // each hardware reader.
    if (outcome.kind == DriverInstallOutcome::Kind::Installed) view.system_info.reset->store(true);
    if (view.current_page == PageId::SystemInfo) build_system_info_page(view);
}

void connect_system_info(UiThread& ui, SummaryPageData& page) {
    UiThread* thread = &ui;
    // The page is the connection context, so both connections end with it; with_view_or_later
    // decides when the handler runs against the view.
    QObject::connect(&page, &SummaryPageData::section_chosen, &page, [thread](const QString& key) {
        with_view_or_later(*thread, [name = key.toStdString()](SystemInfoAccess view) { choose_part(view, name); });
    });
    QObject::connect(&page, &SummaryPageData::set_up_sensors, &page, [thread](int code) {
        with_view_or_later(*thread, [code](SystemInfoAccess view) { set_up_sensors(view, code); });
    });
}
