/*
 * Joins the Disk and network page logic to the window. Each load or rebuild turns a TrafficAccess
 * into a TrafficPageEnv of callbacks and state, and a returned TrafficPage is written into
 * MainWindow's texts, rows and chart images. Blocking work (data usage, reverse name lookups) runs
 * on detached named threads, and the results come back to the UI as View continuations through the
 * shared WorkerGate. Every sample feeds the two rate rings. The window's three callbacks only
 * queue handlers that change view.traffic.state and then reload the page.
 */
#include "window/disk_and_network/traffic_glue.h"

#include <QQuickWindow>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "activity/trace_session.h"
#include "hardware/inventory_collect.h"
#include "hardware/part_wording.h"
#include "history/chart_drawing.h"
#include "history/recorder.h"
#include "settings/versions.h"
#include "sys/clock.h"
#include "sys/connections.h"
#include "sys/drive_map.h"
#include "sys/localtime.h"
#include "sys/network_usage.h"
#include "sys/threads.h"
#include "window/shared/chart_images.h"
#include "window/shared/glue_basics.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

// The rings keep the most recent 60 samples and drop older ones.
constexpr size_t ring_length = 60;

// Requires both the page and a visible window; traffic_env still passes these as two separate
// flags.
bool page_showing(const TrafficAccess& view) { return view.current_page == PageId::DiskAndNetwork && !view.window_hidden; }

std::string local_clock_text() {
    const std::optional<LocalTime> t = filetime_to_local_time(file_time_now());
    // Zero-padded hours and minutes, for example 9:05 becomes "09:05"; empty when the local time
    // cannot be worked out.
    return t ? fmt::format("{:02}:{:02}", t->hour, t->minute) : std::string();
}

void push_ring(std::vector<double>& ring, double value) {
    ring.push_back(value);
    // Trims from the front, so on the 61st push the oldest value goes and 60 remain.
    if (ring.size() > ring_length) ring.erase(ring.begin(), ring.end() - static_cast<std::ptrdiff_t>(ring_length));
}

// Runs `work` on a named thread and posts the continuation it gives back; a continuation that
// finds the View busy waits for it (never dropped). False when the thread could not start.
bool start_page_worker(const std::shared_ptr<WorkerGate>& gate, const char* name,
                       std::function<std::function<void(View&)>()> work) {
    // The worker owns copies of gate and work, so it can outlive the caller that started it.
    Result<NamedThread> thread = start_named_thread(name, default_thread_stack, [gate, work = std::move(work)] {
        std::function<void(View&)> then = work();
        std::lock_guard hold(gate->lock);
        // The continuation is posted under the gate's lock, and only while gate->ui is set; with
        // no UI it is dropped.
        if (gate->ui) gate->ui->post_to_ui(std::move(then));
    });
    if (!thread) return false;
    // Detached, never joined; the thread's lifetime rests only on what its lambda captured.
    thread->detach();
    return true;
}

void write_page(TrafficAccess view, const TrafficPage& page);

void show_data_usage(TrafficAccess view, WindowsCountAnswer answer);

// The env holds pointers into the View (snapshot, icons, cards), so it must not outlive the View
// it was built from.
TrafficPageEnv traffic_env(TrafficAccess view) {
    TrafficPageEnv env;
    env.page_shown = view.current_page == PageId::DiskAndNetwork;
    env.window_visible = !view.window_hidden;
    env.elevated = view.elevated;
    env.own_pid = view.own_pid;
    env.snapshot = view.latest ? &*view.latest : nullptr;
    // Monotonic seconds, so stamps do not jump when the wall clock changes.
    env.now = [] { return monotonic_seconds(); };
    env.local_time = local_clock_text;
    env.tracing_present = view.traffic.sources.tracing_present;
    env.count_present = view.traffic.sources.count_present;
    env.start_session = view.traffic.sources.start_session;
    env.read_connections = view.traffic.sources.read_connections;
    env.start_count_worker = [gate = view.workers, read = view.traffic.sources.read_data_usage] {
        return start_page_worker(gate, "data-usage", [read] {
            // The answer is kept behind a shared_ptr, so copying the std::function continuation
            // copies only the pointer.
            auto answer = std::make_shared<WindowsCountAnswer>(read());
            return [answer](View& later) { show_data_usage(later, std::move(*answer)); };
        });
    };
    const std::map<std::string, std::string>* icons = &view.program_icons;
    // Icon presence is a key lookup in program_icons by the lowercase name given.
    env.icons = [icons](std::string_view lower) { return icons->contains(std::string(lower)); };
    env.cards = view.cards.get();
    env.net_link_text = view.traffic.link_text;
    // The per-app network rates go to the history through the recorder's shared record.
    if (const std::shared_ptr<SharedHistoryRecorder> history = view.history_recorder) {
        env.post_app_rates = [history, now = env.now](std::unordered_map<std::string, double> rates) {
            std::lock_guard hold(history->lock);
            // Rates are stored with the time they were posted, replacing the previous set under
            // the recorder's lock.
            history->net_rates = {now(), std::move(rates)};
        };
        env.clear_app_rates = [history] {
            std::lock_guard hold(history->lock);
            history->net_rates = {};
        };
    }
    return env;
}

void show_data_usage(TrafficAccess view, WindowsCountAnswer answer) {
    // The answer is stored in state even while the page is hidden; the page is written only if it
    // shows.
    const std::optional<TrafficPage> page = store_windows_count(view.traffic.state, traffic_env(view), std::move(answer));
    if (page && page_showing(view)) write_page(view, *page);
}

void show_names(TrafficAccess view, const NamedAddresses& names) {
    // Cleared before the rebuild, so the page no longer offers LookingUp.
    view.traffic.state.lookup_running = false;
    // New names are merged in; an address already named is overwritten.
    for (const auto& [address, name] : names) view.traffic.state.host_names[address] = name;
    if (page_showing(view)) build_traffic(view);
}

// Starts the "names" thread over the picked line's unnamed internet addresses.
void look_up_names(TrafficAccess view) {
    TrafficPageState& state = view.traffic.state;
    const std::vector<IpAddress> addresses = traffic_lookup_addresses(state, view.latest ? &*view.latest : nullptr);
    // With nothing to look up, no thread starts and lookup_running stays as it was.
    if (addresses.empty()) return;
    state.lookup_running = true;
    const bool started =
        start_page_worker(view.workers, "names", [addresses, lookup = view.traffic.sources.reverse_lookup] {
            auto found = std::make_shared<NamedAddresses>();
            reverse_lookup_worker(addresses, [&](NamedAddresses names) { *found = std::move(names); }, lookup);
            return [found](View& later) { show_names(later, *found); };
        });
    // A thread that could not start clears the flag, so the rebuild below offers the lookup again
    // instead of a lookup that never ends.
    if (!started) state.lookup_running = false;
    build_traffic(view);
}

// This copy started again with administrator rights, on this page; it ends when that started.
void restart_elevated(TrafficAccess view) {
    const std::vector<std::string> arguments = admin_restart_arguments(view.arguments, "traffic", std::nullopt);
    if (!view.traffic.sources.restart_as_admin) return;
    // The running copy quits only when the restart reports Started and a quit callback exists.
    if (view.traffic.sources.restart_as_admin(arguments) == AdminRestartResult::Started && view.quit) view.quit();
}

float window_scale(const TrafficAccess& view) {
    const QQuickWindow* window = view.globals->window();
    // Falls back to 1 without a window and never goes below 0.5.
    return std::max(window ? static_cast<float>(window->effectiveDevicePixelRatio()) : 1.0f, 0.5f);
}

uint64_t packed(const QColor& c) {
    // Red in the low byte, then green, then blue; for example (0x12, 0x34, 0x56) gives 0x563412.
    return static_cast<uint64_t>(c.red()) | static_cast<uint64_t>(c.green()) << 8 | static_cast<uint64_t>(c.blue()) << 16;
}

// The two tiles' pictures at the published size times the scale, painted together; a picture is
// kept when drawing gives none.
void publish_charts(TrafficAccess view, const TrafficPage& page) {
    MainWindow& window = *view.main;
    const ThemeData& theme = *view.theme;
    const float scale = window_scale(view);
    // Logical size times scale, rounded; for example 300 × 1.5 gives 450 pixels.
    const auto width = static_cast<int32_t>(std::lround(window.traffic_chart_width() * scale));
    const auto height = static_cast<int32_t>(std::lround(window.traffic_chart_height() * scale));
    // The grid colour takes bits 24 to 47, and each series' own colour is ORed into the low 24
    // bits.
    const uint64_t grid = packed(theme.panel_background()) << 24;
    const std::optional<ChartDrawing> disk =
        render_area_graph_image(page.disk_levels, width, height, scale, packed(theme.accent()) | grid);
    const std::optional<ChartDrawing> net =
        render_area_graph_image(page.net_levels, width, height, scale, packed(theme.orange()) | grid);
    // The pictures point into disk and net, so they stay valid only within this function.
    std::vector<ChartImageStore::Drawn> pictures;
    if (disk) pictures.push_back({QStringLiteral("traffic-disk"), &*disk});
    if (net) pictures.push_back({QStringLiteral("traffic-net"), &*net});
    const std::vector<QString> addresses = view.images->publish_drawings(pictures);
    // Addresses come back in push order, so disk takes the first when present and net the next.
    size_t next = 0;
    // A chart that drew nothing keeps the address it already had, so the tile shows the last
    // picture.
    if (disk) window.set_traffic_disk_chart(addresses[next++]);
    if (net) window.set_traffic_net_chart(addresses[next]);
}

void write_page(TrafficAccess view, const TrafficPage& page) {
    // With no live window, nothing is written.
    if (!window_live(view.globals)) return;
    MainWindow& window = *view.main;
    window.set_traffic_note(qtext(page.traffic_note));
    window.set_traffic_trace_flag(page.traffic_trace_flag);
    window.traffic_columns().rewrite(page.traffic_columns);
    window.set_traffic_empty_note(qtext(page.traffic_empty_note));
    window.set_traffic_action_label(qtext(page.traffic_action_label));
    window.set_traffic_disk_rate(qtext(page.traffic_disk_rate));
    window.set_traffic_disk_split(qtext(page.traffic_disk_split));
    window.set_traffic_net_total(qtext(page.traffic_net_total));
    window.set_traffic_net_split(qtext(page.traffic_net_split));
    window.set_traffic_net_note(qtext(page.traffic_net_note));
    window.set_traffic_app_name(qtext(page.traffic_app_name));
    std::vector<TrafficRow> rows;
    rows.reserve(page.traffic_rows.size());
    for (const TrafficListRow& r : page.traffic_rows) {
        rows.push_back(r.row);
        // The icon's address as the icon provider published it.
        const std::string prefix = "image://icons/";
        if (r.row.has_icon && r.row.icon.starts_with(prefix)) {
            const auto found = view.program_icons.find(r.row.icon.substr(prefix.size()));
            // The remainder after the prefix is the program_icons key; a missing key leaves the
            // row's original text.
            if (found != view.program_icons.end()) rows.back().icon = found->second;
        }
    }
    window.traffic_rows().rewrite(rows);
    publish_charts(view, page);
}

void show_tab(TrafficAccess view) {
    // The tab enum goes to the window as its integer value.
    if (window_live(view.globals)) view.main->set_traffic_view(static_cast<int>(view.traffic.state.tab));
}

}  // namespace

TrafficSources system_traffic_sources() {
    TrafficSources sources;
    sources.tracing_present = event_tracing_present();
    sources.count_present = network_usage_present();
    sources.start_session = [](const std::string& name, const TraceOptions& options) {
        return start_trace_session(name, options);
    };
    sources.read_connections = [] { return list_connections(); };
    sources.read_data_usage = [] { return data_usage_worker(); };
    sources.reverse_lookup = [](const IpAddress& ip) { return reverse_lookup(ip); };
    sources.restart_as_admin = [](const std::vector<std::string>& arguments) { return restart_as_admin(arguments); };
    sources.drive_map = [] { return drive_device_map(); };
    sources.link_text = [] { return network_link_text(connected_network_adapters()); };
    return sources;
}

void note_traffic_sample(TrafficAccess view) {
    if (!view.latest) return;
    const Snapshot& snapshot = *view.latest;
    // Negative rates are clamped to 0; an invalid network sample still pushes 0, so both rings
    // grow together.
    push_ring(view.traffic.state.disk_ring, std::max(snapshot.io_per_sec, 0.0));
    push_ring(view.traffic.state.net_ring,
              snapshot.net_valid ? std::max(snapshot.net_recv_per_sec + snapshot.net_sent_per_sec, 0.0) : 0.0);
}

void enter_traffic_page(TrafficAccess view) {
    TrafficView& traffic = view.traffic;
    // The drive map is read once, while it is still empty; the link text is read on every entry.
    if (traffic.state.device_map.empty() && traffic.sources.drive_map) traffic.state.device_map = traffic.sources.drive_map();
    if (traffic.sources.link_text) traffic.link_text = traffic.sources.link_text();
}

void stop_traffic_trace(TrafficAccess view) { stop_activity_trace(view.traffic.state, traffic_env(view)); }

bool traffic_trace_running(TrafficAccess view) {
    return view.traffic.state.session && view.traffic.state.session->active();
}

void leave_traffic_page(TrafficAccess view) {
    stop_traffic_trace(view);
    // Leaving stops the trace first, then forgets the data's view.
    view.traffic.state.data_view.reset();
}

void load_traffic(TrafficAccess view) {
    if (!page_showing(view)) return;
    if (const std::optional<TrafficPage> page = load_traffic_page(view.traffic.state, traffic_env(view)))
        write_page(view, *page);
}

void build_traffic(TrafficAccess view) {
    if (!page_showing(view)) return;
    if (const std::optional<TrafficPage> page = build_traffic_page(view.traffic.state, traffic_env(view)))
        write_page(view, *page);
}

void choose_traffic_view(TrafficAccess view, int tab) {
    // Clamped to the three tabs, for example 5 becomes 2 and −1 becomes 0; connections_at is reset
    // before the reload.
    view.traffic.state.tab = static_cast<TrafficTab>(std::clamp(tab, 0, 2));
    view.traffic.state.connections_at.reset();
    show_tab(view);
    load_traffic(view);
}

void pick_traffic_app(TrafficAccess view, const std::string& key) {
    TrafficPageState& state = view.traffic.state;
    // Picking the selected app again deselects it.
    if (state.selected_app == key) state.selected_app.reset();
    else state.selected_app = key;
    // The start option's app name is dropped once the user picks, so it no longer overrides the
    // choice.
    state.pending_app_name.reset();
    load_traffic(view);
    // The list returns to the top for the new selection.
    if (window_live(view.globals)) view.main->set_traffic_scroll_y(0);
}

void click_traffic_action(TrafficAccess view) {
    // The action offered is worked out again at click time from state and snapshot; LookingUp and
    // None do nothing.
    switch (offered_traffic_action(view.traffic.state, view.latest ? &*view.latest : nullptr)) {
        case TrafficAction::Restart: restart_elevated(view); break;
        case TrafficAction::LookUp: look_up_names(view); break;
        case TrafficAction::LookingUp:
        case TrafficAction::None: break;
    }
}

void apply_traffic_start(TrafficAccess view) {
    TrafficPageState& state = view.traffic.state;
    // Only the upper bound is enforced here: a start value above 2 becomes 2.
    state.tab = static_cast<TrafficTab>(std::min<int>(view.start.traffic_tab, 2));
    state.pending_app_name = view.start.traffic_app;
    state.demo = view.start.traffic_demo;
    show_tab(view);
}

void connect_traffic_page(UiThread& ui, MainWindow& window) {
    UiThread* thread = &ui;
    // Every handler goes through with_view_or_later, which runs it now with the View or later when
    // the View is free.
    const auto later = [thread](std::function<void(View&)> f) { with_view_or_later(*thread, std::move(f)); };
    QObject::connect(&window, &MainWindow::traffic_view_chosen, &window,
                     [later](int tab) { later([tab](TrafficAccess view) { choose_traffic_view(view, tab); }); });
    QObject::connect(&window, &MainWindow::traffic_app_picked, &window, [later](const QString& key) {
        // The key is converted to std::string before it is captured, so the queued handler holds
        // no QString.
        later([key = key.toStdString()](TrafficAccess view) { pick_traffic_app(view, key); });
    });
    QObject::connect(&window, &MainWindow::traffic_action, &window,
                     [later](void) { later([](TrafficAccess view) { click_traffic_action(view); }); });
}
