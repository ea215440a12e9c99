/*
 * Drives the Disk and network page from a TrafficPageState. On each refresh, load_traffic_page
 * first lets ensure_traffic_trace start, re-aim or keep the kernel trace for the current tab and
 * picked app. It then drains the trace's counts into per-process rates and running totals, rereads
 * the connection table at most every two seconds, and starts the worker for Windows' own count
 * when its last answer is stale. build_traffic_page turns the state into the page's texts, rows
 * and chart levels, and store_windows_count takes the worker's answer back in. In the
 * demonstration, fixed figures replace the trace.
 */
#include "activity/traffic_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "activity/connections.h"
#include "base/sizes.h"
#include "cards/cards.h"
#include "base/unicode.h"
#include "sys/clock.h"
#include "sys/localtime.h"

namespace {

constexpr double connections_pace = 2;     // seconds between reads of the connection table
// Compared against differences of env.now(), so it shares that clock's seconds; an answer older
// than this makes the next refresh start the worker again.
constexpr double windows_count_pace = 600;  // seconds an answer of Windows' count is kept
// A request for up to this many processes counts as filtered by Windows itself. A request for
// more, or for every process, can be re-aimed in place through set_trace_pid_filter instead of
// restarting the session.
constexpr size_t filtered_pid_most = 8;
// Lowest full scale of the disk chart, passed to chart_levels, so that small rates don't fill the
// chart.
constexpr double disk_chart_floor = 10485760;
constexpr double net_chart_floor = 1048576;

// The name of the line's card; none for a line without one.
const std::string* card_name(const AppGroup& line, const CardLibrary* cards) {
    // A missing card library or missing facts gives no name, and callers then fall back to the
    // line's own name.
    if (!cards || !line.facts) return nullptr;
    const Card* card = find_card(*cards, line.facts->name);
    return card ? &card->name : nullptr;
}

// Linear search of the snapshot's lines by key. Null when there is no snapshot, no key, or no line
// with that key, as after the picked app exited.
const AppGroup* find_line(const Snapshot* snapshot, const std::optional<std::string>& key) {
    if (!snapshot || !key) return nullptr;
    const auto found = std::find_if(snapshot->apps.begin(), snapshot->apps.end(),
                                    [&](const AppGroup& line) { return line.key == *key; });
    return found == snapshot->apps.end() ? nullptr : &*found;
}

// True only for a non-empty id list of at most filtered_pid_most entries: 3 processes give true, 9
// give false, and no list (every process) gives false.
bool windows_filters(const TraceWanted& wanted) {
    return wanted.pids && !wanted.pids->empty() && wanted.pids->size() <= filtered_pid_most;
}

// Connections always asks for a network trace of every process. Files asks for a file trace of the
// picked line's processes without this program's own, and for nothing when nothing is picked or
// only its own process is left. Any other tab asks for nothing, which ensure_traffic_trace treats
// as keeping whatever already runs.
std::optional<TraceWanted> wanted_trace(const TrafficPageState& state, const TrafficPageEnv& env) {
    if (state.tab == TrafficTab::Connections) return TraceWanted{std::nullopt, false, true};
    if (state.tab != TrafficTab::Files) return std::nullopt;
    const AppGroup* line = find_line(env.snapshot, state.selected_app);
    if (!line) return std::nullopt;
    std::vector<uint32_t> pids;
    for (const ProcessInfo& m : line->members)
        if (m.pid != env.own_pid) pids.push_back(m.pid);
    if (pids.empty()) return std::nullopt;
    // Sorted so that the same processes in another member order compare equal to the running
    // request and cause no restart.
    std::sort(pids.begin(), pids.end());
    return TraceWanted{std::move(pids), true, false};
}

TrafficDataView current_view(const TrafficPageState& state) { return {state.tab, state.selected_app}; }

// The demonstration's connection rates, for the processes with open connections.
PidRates demo_rates(const ConnectionTable& connections) {
    // Sorted so that each process keeps its figures across refreshes while the set of processes
    // stays the same.
    std::vector<uint32_t> pids;
    for (const auto& [pid, count] : pids_with_connections(connections)) pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    PidRates rates;
    for (size_t i = 0; i < pids.size(); ++i)
        rates[pids[i]] = {static_cast<double>((37 * i) % 11 * 9000), static_cast<double>((13 * i) % 5 * 1500)};
    return rates;
}

// Takes what the trace counted since the last drain, turns its network part into per-process rates
// over the last two intervals, and adds everything to the running totals. state.session must hold
// a session.
void drain(TrafficPageState& state, const TrafficPageEnv& env) {
    TraceCounts counts = take_trace_counts(*state.session->shared());
    const double now = env.now();
    // The first drain uses a 1 s interval. Later drains use the real gap, but never less than 0.2
    // s, so two quick refreshes don't divide by almost nothing.
    const double interval = state.last_drain ? std::max(now - *state.last_drain, 0.2) : 1.0;
    state.last_drain = now;
    std::unordered_map<uint32_t, std::pair<uint64_t, uint64_t>> now_net;
    for (const auto& [pid, io] : counts.network) now_net[pid] = {io.received, io.sent};
    PidRates rates;
    // Smooths over two intervals: 3000 bytes in the previous 1.0 s plus 6000 in this 2.0 s give
    // 9000 / 3.0 = 3000 bytes per second. On the first drain prev_interval is 0, so only this
    // interval counts.
    const double span = interval + state.prev_interval;
    const auto add_rates = [&](uint32_t pid) {
        if (rates.contains(pid)) return;
        const auto a = now_net.find(pid);
        const auto b = state.prev_net.find(pid);
        const double received = (a == now_net.end() ? 0.0 : a->second.first) + (b == state.prev_net.end() ? 0.0 : b->second.first);
        const double sent = (a == now_net.end() ? 0.0 : a->second.second) + (b == state.prev_net.end() ? 0.0 : b->second.second);
        rates[pid] = {received / span, sent / span};
    };
    // A process seen only in the previous drain still gets a rate from its old bytes, so its rate
    // falls over two refreshes instead of at once. add_rates skips a process already done.
    for (const auto& [pid, pair] : now_net) add_rates(pid);
    for (const auto& [pid, pair] : state.prev_net) add_rates(pid);
    state.pid_rates = std::move(rates);
    state.prev_net = std::move(now_net);
    state.prev_interval = interval;
    add_trace_counts(state.accumulated, std::move(counts));
    // Per-app sums of down plus up are posted only while the trace watches the network, which
    // wanted_trace asks for only on the Connections tab.
    if (env.snapshot && state.wanted && state.wanted->network && env.post_app_rates) {
        std::unordered_map<std::string, double> per_app;
        for (const AppGroup& line : env.snapshot->apps) {
            double sum = 0;
            for (const ProcessInfo& m : line.members) {
                if (const auto r = state.pid_rates.find(m.pid); r != state.pid_rates.end())
                    sum += r->second.first + r->second.second;
            }
            // Every line gets an entry, which is zero when none of its processes has a rate.
            per_app[line.key] = sum;
        }
        env.post_app_rates(std::move(per_app));
    }
}

std::string note_for(const TrafficPageState& state, const TrafficPageEnv& env, int32_t shown,
                     const std::string& app_name) {
    // The text shown for a failed trace (shown 1) on the two traced tabs.
    const std::string error = trace_error_text(state.error, "this");
    // Without event tracing the lack is said once, before any pick, and the rows leave it out;
    // the demonstration's figures stand in for a trace.
    const TraceError absent{TraceErrorKind::Absent, 0};
    // The demonstration counts as having tracing, so its made-up rows aren't replaced by the note
    // about the lack.
    const bool lacking = !env.tracing_present && !state.demo;
    switch (state.tab) {
        case TrafficTab::Files:
            if (lacking) return trace_error_text(absent, "which files an app reads and writes");
            // shown comes from shown_trace_status: 0 needs administrator rights, 2 is running, 3
            // is off, and anything else is a failure.
            if (shown == 0)
                return "Windows shows which files an app uses only to administrators. What each app reads and writes a "
                       "second is below.";
            if (shown == 2)
                return state.selected_app ? fmt::format("Watching which files {} uses while this page is open.", app_name)
                                          : "Watching files while this page is open.";
            if (shown == 3) return "Pick an app to see which files it reads and writes.";
            return error;
        case TrafficTab::Connections:
            if (lacking)
                return trace_error_text(absent, "each connection's traffic") +
                       (state.selected_app ? "" : " Pick an app to see where it is connected.");
            if (shown == 0)
                return "Windows counts each app's traffic only for administrators. The connections each app holds are "
                       "below.";
            if (shown == 2) return "Counting each app's traffic while this page is open.";
            if (shown == 3) return "Pick an app to see where it is connected.";
            return error;
        default:
            // Windows' count tab: no stored count and no count on the system means there never
            // will be one. Otherwise a missing count is either still being read or a failed read,
            // told apart by windows_count_failed.
            if (!state.windows_count && !env.count_present)
                return "This system keeps no count of each app's traffic of its own.";
            if (!state.windows_count)
                return state.windows_count_failed ? "Windows did not give its own count on this PC."
                                                  : "Reading Windows' own count.";
            return "As Windows counts it, for every network this PC used. Windows keeps 30 days.";
    }
}

}  // namespace

TrafficAction offered_traffic_action(const TrafficPageState& state, const Snapshot* snapshot) {
    // Restart is offered only when a trace is wanted and could not start for lack of rights.
    const bool admin = state.wanted && state.status == TrafficTraceStatus::NeedsAdmin;
    // On Connections, a name look-up, running or possible, takes the button before a restart does.
    if (state.tab == TrafficTab::Connections) {
        if (state.lookup_running) return TrafficAction::LookingUp;
        if (selected_app_needs_lookup(snapshot, state.selected_app, state.connections, state.host_names))
            return TrafficAction::LookUp;
    }
    if (state.tab == TrafficTab::WindowsCount) return TrafficAction::None;
    return admin ? TrafficAction::Restart : TrafficAction::None;
}

std::string traffic_action_label(TrafficAction action) {
    switch (action) {
        case TrafficAction::Restart: return "Restart as administrator";
        case TrafficAction::LookUp: return "Look up names (asks the internet)";
        case TrafficAction::LookingUp: return "Looking up names";
        case TrafficAction::None: break;
    }
    return "";
}

std::vector<IpAddress> traffic_lookup_addresses(const TrafficPageState& state, const Snapshot* snapshot) {
    const AppGroup* line = find_line(snapshot, state.selected_app);
    if (!line) return {};
    std::vector<uint32_t> pids;
    for (const ProcessInfo& m : line->members) pids.push_back(m.pid);
    return addresses_to_look_up(state.connections, pids, state.host_names);
}

int32_t shown_trace_status(const TrafficPageState& state) {
    // Off (3) when no trace is wanted. Running without a session is also off, except in the
    // demonstration, which runs without one. Other states map by their enum value: NeedsAdmin 0,
    // Failed 1, Running 2.
    if (!state.wanted) return 3;
    if (state.status == TrafficTraceStatus::Running && !state.session) return state.demo ? 2 : 3;
    return static_cast<int32_t>(state.status);
}

void stop_activity_trace(TrafficPageState& state, const TrafficPageEnv& env) {
    // The session is taken out of the state before it is stopped, so the state never keeps a
    // stopped session; with no session this step does nothing.
    if (std::optional<TraceSession> session = std::exchange(state.session, std::nullopt)) session->stop();
    state.wanted.reset();
    state.pid_rates.clear();
    state.last_drain.reset();
    state.prev_net.clear();
    state.prev_interval = 0;
    // The per-app rates posted by drain are withdrawn as well, when the window supplies a way to
    // do it.
    if (env.clear_app_rates) env.clear_app_rates();
}

void ensure_traffic_trace(TrafficPageState& state, const TrafficPageEnv& env) {
    // Nothing happens while the page or the window is hidden, or when the tab wants no trace, so a
    // running trace keeps running there. An equal request also changes nothing.
    if (!env.page_shown || !env.window_visible) return;
    std::optional<TraceWanted> wanted = wanted_trace(state, env);
    if (!wanted) return;
    if (state.wanted && *state.wanted == *wanted) return;
    // The same kinds of events with neither request filtered by Windows: only the process filter
    // in the shared state changes, and the session, totals and rates stay.
    if (state.session && state.wanted && state.wanted->files == wanted->files && state.wanted->network == wanted->network &&
        !windows_filters(*state.wanted) && !windows_filters(*wanted)) {
        set_trace_pid_filter(*state.session->shared(), wanted->pids);
        state.wanted = std::move(wanted);
        return;
    }
    // Anything else restarts: the old session is stopped and its rate history cleared before the
    // new one starts.
    stop_activity_trace(state, env);
    // Totals and the start time survive a restart only when they belong to the same tab and pick.
    if (state.data_view != current_view(state)) {
        state.accumulated = {};
        state.since_text.clear();
    }
    state.wanted = wanted;
    // The demonstration runs without a session, with a fixed start time.
    if (state.demo) {
        state.status = TrafficTraceStatus::Running;
        state.since_text = "14:02";
        state.data_view = current_view(state);
        return;
    }
    if (!env.tracing_present) {
        state.status = TrafficTraceStatus::Failed;
        state.error = {TraceErrorKind::Absent, 0};
        return;
    }
    // Without elevation, no start is tried and the page offers the restart instead.
    if (!env.elevated) {
        state.status = TrafficTraceStatus::NeedsAdmin;
        return;
    }
    TraceStart started = env.start_session(trace_session_name("Varnoke trace", env.own_pid),
                                           {wanted->pids, wanted->files, wanted->network});
    if (const auto* error = std::get_if<TraceError>(&started)) {
        // Only a NeedsAdmin error maps to NeedsAdmin; Failed and Absent both become Failed, and
        // the error is kept for note_for and the rows.
        state.status = error->kind == TraceErrorKind::NeedsAdmin ? TrafficTraceStatus::NeedsAdmin : TrafficTraceStatus::Failed;
        state.error = *error;
        return;
    }
    // Emptied first, so any earlier session object is dropped, and by its declared rule stopped if
    // still active, before the new one moves in.
    state.session.reset();
    state.session.emplace(std::move(std::get<TraceSession>(started)));
    state.status = TrafficTraceStatus::Running;
    // Kept when the data view didn't change, so a restart for the same data keeps showing the
    // earlier start time.
    if (state.since_text.empty()) state.since_text = env.local_time();
    state.data_view = current_view(state);
    // Starts the drain clock here, so the first drain divides by the time actually watched rather
    // than by the 1 s default.
    state.last_drain = env.now();
}

std::optional<TrafficPage> load_traffic_page(TrafficPageState& state, const TrafficPageEnv& env) {
    ensure_traffic_trace(state, env);
    // Drains only a session that is still active; a stopped one leaves the counts as they were.
    if (state.session && state.session->active()) drain(state, env);
    // In the demonstration, the totals, drive map and rates are rebuilt on every refresh from
    // fixed figures, overwriting whatever the drain produced.
    if (state.demo && env.snapshot) {
        state.accumulated = {};
        if (const AppGroup* line = find_line(env.snapshot, state.selected_app); line && !line->members.empty())
            add_trace_counts(state.accumulated, traffic_demo_counts(line->members.front().pid));
        state.device_map = traffic_demo_device_map();
        state.pid_rates = demo_rates(state.connections);
    }
    if (state.tab == TrafficTab::Connections) {
        const double now = env.now();
        if (!state.connections_at || now - *state.connections_at >= connections_pace) {
            // A failed read shows as an empty table until the next read, connections_pace seconds
            // later.
            state.connections = env.read_connections().value_or(ConnectionTable{});
            state.connections_at = now;
        }
    }
    // Windows' count is wanted on its own tab and on Connections with a picked app, where the rows
    // add the app's 30-day total.
    const bool count_wanted =
        state.tab == TrafficTab::WindowsCount || (state.tab == TrafficTab::Connections && state.selected_app);
    if (count_wanted) {
        const bool fresh = state.windows_count_at && env.now() - *state.windows_count_at < windows_count_pace;
        if (!fresh && !state.windows_count_busy) {
            // busy is set before the start so that a second refresh doesn't start another worker.
            // It is cleared here when the worker couldn't start, so the next refresh retries, and
            // otherwise by store_windows_count.
            state.windows_count_busy = true;
            if (!env.start_count_worker()) state.windows_count_busy = false;
        }
    }
    return build_traffic_page(state, env);
}

std::optional<TrafficPage> build_traffic_page(TrafficPageState& state, const TrafficPageEnv& env) {
    if (!env.snapshot) return std::nullopt;
    const Snapshot& snapshot = *env.snapshot;
    // A name asked for from outside is used once. It is matched first as a key, then
    // case-insensitively against each line's name and its card's name.
    if (std::optional<std::string> asked = std::exchange(state.pending_app_name, std::nullopt)) {
        auto found = std::find_if(snapshot.apps.begin(), snapshot.apps.end(),
                                  [&](const AppGroup& line) { return line.key == *asked; });
        if (found == snapshot.apps.end()) {
            const std::string lower = unicode_lower(*asked);
            found = std::find_if(snapshot.apps.begin(), snapshot.apps.end(), [&](const AppGroup& line) {
                const std::string* card = card_name(line, env.cards);
                return unicode_lower(line.name) == lower || (card && unicode_lower(*card) == lower);
            });
        }
        if (found != snapshot.apps.end()) {
            state.selected_app = found->key;
            // Reloads with the new pick so the trace follows it. The pending name is already
            // cleared, so this recursion stops after one level.
            return load_traffic_page(state, env);
        }
        state.selected_app.reset();
    }
    // A picked app that has left the snapshot is unpicked, and the trace choice is made again with
    // no pick.
    if (state.selected_app && !find_line(env.snapshot, state.selected_app)) {
        state.selected_app.reset();
        ensure_traffic_trace(state, env);
    }
    const int32_t shown = shown_trace_status(state);

    TrafficPage page;
    TrafficPageInput input;
    input.trace_state = shown;
    input.trace_error = state.error;
    input.snapshot = env.snapshot;
    input.watch_since = state.since_text;
    // The rows read these through pointers into the state, which they use only while
    // build_traffic_rows runs.
    input.trace_totals = &state.accumulated;
    input.live_rates = &state.pid_rates;
    input.connections = &state.connections;
    input.remote_names = &state.host_names;
    input.drive_map = &state.device_map;
    input.icons = env.icons;
    input.cards = env.cards;
    input.picked_key = state.selected_app;
    input.windows_count = state.windows_count ? &*state.windows_count : nullptr;
    // The tab is passed as its enum value: 0 files, 1 connections, 2 Windows' count, which is how
    // build_traffic_rows reads it.
    input.tab = static_cast<int32_t>(state.tab);
    page.traffic_rows = build_traffic_rows(input);

    if (const AppGroup* line = find_line(env.snapshot, state.selected_app)) {
        const std::string* card = card_name(*line, env.cards);
        page.traffic_app_name = card ? *card : line->name;
    }
    page.traffic_note = note_for(state, env, shown, page.traffic_app_name);
    switch (state.tab) {
        case TrafficTab::Files: page.traffic_columns = {"Reading", "Writing"}; break;
        case TrafficTab::Connections:
            page.traffic_columns = {"Down", "Up", "Connections"};
            page.traffic_empty_note = "No app has a connection open.";
            break;
        case TrafficTab::WindowsCount:
            page.traffic_columns = {"Today", "This week", "This month"};
            // An empty list gets its note only once Windows' count has been read.
            if (state.windows_count) page.traffic_empty_note = "Windows has counted nothing yet.";
            break;
    }

    // A negative whole-PC rate counts as 0. Reading is what remains after writes, also floored at
    // 0: 5 MB/s in total with 2 MB/s written gives 3 MB/s read.
    const double total = std::max(snapshot.io_per_sec, 0.0);
    const double written = snapshot.write_per_sec;
    const double read = std::max(total - written, 0.0);
    page.traffic_disk_rate = format_mb(total);
    page.traffic_disk_split = fmt::format("{} read, {} written", format_kb_mb(read), format_kb_mb(written));
    if (snapshot.net_valid) {
        page.traffic_net_total = format_kb_mb(snapshot.net_recv_per_sec + snapshot.net_sent_per_sec);
        page.traffic_net_split = fmt::format("{} down, {} up", format_kb_mb(snapshot.net_recv_per_sec),
                                             format_kb_mb(snapshot.net_sent_per_sec));
    } else {
        // Until the snapshot has a valid network rate, the total stays empty and the split says
        // Measuring.
        page.traffic_net_split = "Measuring";
    }
    page.traffic_trace_flag = shown == 2;
    page.traffic_action_label = traffic_action_label(offered_traffic_action(state, env.snapshot));
    page.traffic_net_note = env.net_link_text;
    page.disk_levels = chart_levels(state.disk_ring, disk_chart_floor);
    page.net_levels = chart_levels(state.net_ring, net_chart_floor);
    return page;
}

WindowsCountAnswer data_usage_worker(uint64_t now, uint32_t hour, uint32_t minute,
                                     const std::function<Result<std::vector<AppNetUsage>>(uint64_t, uint64_t)>& usage) {
    // A now smaller than the span clamps the span's start to 0 instead of wrapping around.
    const auto before = [now](uint64_t span) { return now > span ? now - span : 0; };
    WindowsCountAnswer answer;
    // Only the month keeps its error, and store_windows_count treats a failed month as having no
    // count. The spans are file-time ticks of 100 ns: 30 days here, 7 days next.
    answer.this_month = usage(before(25'920'000'000'000ULL), now);
    auto week = usage(before(6'048'000'000'000ULL), now);
    if (week) answer.this_week = std::move(*week);
    // The time since local midnight: at 14:02 this is (14 * 3600 + 2 * 60) * 10^7 =
    // 505,200,000,000 ticks back from now.
    auto today = usage(before((uint64_t{hour} * 3600 + uint64_t{minute} * 60) * 10'000'000ULL), now);
    if (today) answer.today = std::move(*today);
    return answer;
}

WindowsCountAnswer data_usage_worker() {
    const uint64_t now = file_time_now();
    const auto local = filetime_to_local_time(now);
    // When the local time can't be worked out, hour and minute are 0, so today's span starts at
    // now.
    return data_usage_worker(now, local ? local->hour : 0, local ? local->minute : 0, app_network_usage);
}

std::optional<TrafficPage> store_windows_count(TrafficPageState& state, const TrafficPageEnv& env,
                                               WindowsCountAnswer answer) {
    // Even a failed answer clears busy and restarts the age clock, so a failure is retried only
    // after windows_count_pace.
    state.windows_count_busy = false;
    state.windows_count_at = env.now();
    state.windows_count_failed = !answer.this_month.ok();
    if (answer.this_month) {
        state.windows_count = WindowsTrafficCount{std::move(answer.today), std::move(answer.this_week),
                                                  std::move(*answer.this_month)};
    } else {
        state.windows_count.reset();
    }
    return build_traffic_page(state, env);
}

TraceCounts traffic_demo_counts(uint32_t pid) {
    struct DemoFile {
        uint64_t object;
        const char* name;
        uint64_t read;
        uint64_t written;
    };
    static constexpr DemoFile files[] = {
        {1, "\\Device\\Demo\\Users\\You\\AppData\\Local\\Example\\cache\\data_3", 0, 50331648},
        {2, "\\Device\\Demo\\Users\\You\\AppData\\Local\\Example\\index.db", 6291456, 3145728},
        {3, "\\Device\\Demo\\Users\\You\\Documents\\Report.docx", 921600, 0},
        {4, "\\Device\\Demo\\Program Files\\Example\\resources.pak", 2097152, 0},
        {99, "", 12288, 0},
    };
    // The demonstration's file totals go through the same trace state and counting calls as real
    // ones, so they take the same path into the rows.
    TraceState state = new_trace_state(std::nullopt);
    for (const DemoFile& f : files) {
        remember_file_name(state.names_by_object, f.object, f.name);
        // A zero amount is skipped, so a file that is only read gets no write call.
        if (f.read) count_file_io(state, pid, f.object, 0, f.read, false);
        if (f.written) count_file_io(state, pid, f.object, 0, f.written, true);
    }
    return take_trace_counts(state);
}

// Maps the demo paths' device prefix to a drive, so they show as drive paths.
std::vector<DriveDevice> traffic_demo_device_map() { return {{"\\Device\\Demo", "C:"}}; }
