/*
 * Drives the traffic page through a hand-built environment and checks what the page starts, stops,
 * reads and shows. FakePage gives load_traffic_page an environment whose callbacks log every trace
 * start and stop, connection-table read, count-worker start and rate post. It keeps the
 * TrafficPageState between loads, so each load sees the session, timers and pick that earlier
 * loads left. Tests move the clock or edit the snapshot between loads, then compare the logs and
 * the returned TrafficPage. The last tests check the time spans of the Windows count worker and
 * how its per-app figures are merged.
 */
#include "activity/traffic_page.h"

#include <gtest/gtest.h>

#include "activity/file_activity.h"

namespace {

// Builds an app group whose members carry only the given pids, in the given order. The page sorts
// them itself: the later pid list {9, 4, 6} reaches the trace as {4, 6, 9}.
AppGroup traffic_line(std::string key, std::string name, std::vector<uint32_t> pids) {
    AppGroup g;
    g.key = std::move(key);
    g.name = std::move(name);
    for (const uint32_t pid : pids) {
        ProcessInfo m;
        m.pid = pid;
        g.members.push_back(m);
    }
    return g;
}

// The page's surroundings: a clock moved by hand, and every start, stop and read logged.
struct FakePage {
    double clock = 100;
    bool elevated = true;
    // When set, start_session still logs its options but returns this error instead of a session,
    // so a refused start still counts in starts.
    std::optional<TraceError> refuse;
    std::vector<TraceOptions> starts;
    std::vector<std::string> stops;
    int connection_reads = 0;
    int count_workers = 0;
    // What start_count_worker reports; false makes the worker fail to start, which lets the retry
    // path be tested.
    bool worker_starts = true;
    int cleared = 0;
    // Each app-rate map the page posted, keyed by app key, in posting order.
    std::vector<std::unordered_map<std::string, double>> posted;
    Snapshot snapshot;
    // Kept across loads as the page keeps it, so the session, timers and pick carry from one load
    // to the next.
    TrafficPageState state;

    // Builds a fresh environment from the current fields on each call, so a test can change
    // elevated or refuse between loads; shown sets page_shown.
    TrafficPageEnv env(bool shown = true) {
        TrafficPageEnv e;
        e.page_shown = shown;
        e.elevated = elevated;
        // Pid 1 is the program's own. The "own" group in the first test holds only pid 1, which is
        // why picking it starts no trace.
        e.own_pid = 1;
        e.snapshot = &snapshot;
        e.now = [this] { return clock; };
        e.local_time = [] { return std::string("09:30"); };
        e.start_session = [this](const std::string& name, const TraceOptions& options) -> TraceStart {
            starts.push_back(options);
            if (refuse) return *refuse;
            TraceCalls calls;
            // Each session's stop callback logs the name it was stopped under and reports 0.
            calls.stop = [this](const std::string& stopped) {
                stops.push_back(stopped);
                return 0u;
            };
            // The shared state is built from the requested pids; received() and the pid-filter
            // checks reach it through state.session.
            return TraceSession(name, new_shared_trace_state(options.pids), calls);
        };
        // Counts each read and always yields no table.
        e.read_connections = [this]() -> std::optional<ConnectionTable> {
            ++connection_reads;
            return std::nullopt;
        };
        e.start_count_worker = [this] {
            ++count_workers;
            return worker_starts;
        };
        e.post_app_rates = [this](std::unordered_map<std::string, double> rates) { posted.push_back(std::move(rates)); };
        e.clear_app_rates = [this] { ++cleared; };
        e.net_link_text = "Wi-Fi, 300 Mbit/s";
        return e;
    }

    // Fails the test when no page is built, yet returns an empty TrafficPage so the test can go
    // on.
    TrafficPage load() {
        auto page = load_traffic_page(state, env());
        EXPECT_TRUE(page);
        return page ? *page : TrafficPage{};
    }

    // Adds bytes to the running session's shared counts as if the trace had seen them; a session
    // must already be running, since this goes through state.session.
    void received(uint32_t pid, uint64_t bytes) {
        LockedTraceState& shared = *state.session->shared();
        shared.state.network[pid].received += bytes;
    }
};

}  // namespace

TEST(TrafficPage, FilesViewStartsOnlyForAPickedApp) {
    FakePage page;
    page.snapshot.apps = {traffic_line("own", "Varnoke", {1}), traffic_line("app", "App", {9, 4, 6})};
    page.load();
    EXPECT_TRUE(page.starts.empty());
    // With no app picked, the status is 3, the value under which the rows test shows no trace
    // note.
    EXPECT_EQ(shown_trace_status(page.state), 3);
    page.state.selected_app = "own";  // only the program itself
    page.load();
    EXPECT_TRUE(page.starts.empty());

    page.state.selected_app = "app";
    // Picking "app" starts one files-only trace aimed at its pids sorted ascending, and stamps
    // since_text from local_time.
    TrafficPage shown = page.load();
    ASSERT_EQ(page.starts.size(), 1u);
    EXPECT_EQ(page.starts[0].pids, (std::vector<uint32_t>{4, 6, 9}));
    EXPECT_TRUE(page.starts[0].files);
    EXPECT_FALSE(page.starts[0].network);
    EXPECT_EQ(shown.traffic_note, "Watching which files App uses while this page is open.");
    EXPECT_TRUE(shown.traffic_trace_flag);
    EXPECT_EQ(page.state.since_text, "09:30");

    // Nine processes: restarted without Windows' filter; then re-aimed in place.
    for (uint32_t pid = 10; pid < 16; ++pid) page.snapshot.apps[1].members.push_back(traffic_line("", "", {pid}).members[0]);
    // Six more members make nine pids. The next load stops the first session under the name it was
    // started with and starts one with all nine.
    page.load();
    ASSERT_EQ(page.starts.size(), 2u);
    EXPECT_EQ(page.stops, std::vector<std::string>{"Varnoke trace 1"});
    EXPECT_EQ(page.starts[1].pids->size(), 9u);
    // A tenth pid joins the running session's pid_filter without a new start.
    page.snapshot.apps[1].members.push_back(traffic_line("", "", {20}).members[0]);
    page.load();
    EXPECT_EQ(page.starts.size(), 2u);
    EXPECT_TRUE(page.state.session->shared()->state.pid_filter->contains(20));

    // Leaving the pick keeps the running session.
    page.state.selected_app.reset();
    shown = page.load();
    EXPECT_TRUE(page.state.session);
    EXPECT_EQ(shown.traffic_note, "Watching files while this page is open.");

    stop_activity_trace(page.state, page.env());
    EXPECT_EQ(page.stops.size(), 2u);
    EXPECT_FALSE(page.state.session);
    EXPECT_EQ(page.cleared, 3);  // before each of the two starts, and here
    // With no session and no pick, the note asks for a pick.
    EXPECT_EQ(build_traffic_page(page.state, page.env())->traffic_note,
              "Pick an app to see which files it reads and writes.");
}

TEST(TrafficPage, HiddenPageOrWindowStartsNothing) {
    FakePage page;
    page.state.tab = TrafficTab::Connections;
    // The page is hidden here and the window in the next load; neither starts the connections
    // trace.
    load_traffic_page(page.state, page.env(false));
    TrafficPageEnv hidden = page.env();
    hidden.window_visible = false;
    load_traffic_page(page.state, hidden);
    EXPECT_TRUE(page.starts.empty());
}

TEST(TrafficPage, StatusNotesAndActions) {
    struct Case {
        const char* what;
        TrafficTab tab;
        bool elevated;
        std::optional<TraceError> refuse;
        const char* note;
        const char* action;
    };
    // Each case sets only the tab, the rights and the refusal. A start is attempted exactly when
    // elevated, even if it is then refused, and a refusal turns the note into the error text with
    // its code.
    const Case cases[] = {
        {"files, no rights", TrafficTab::Files, false, std::nullopt,
         "Windows shows which files an app uses only to administrators. What each app reads and writes a second is below.",
         "Restart as administrator"},
        {"files, refused while elevated", TrafficTab::Files, true, TraceError{TraceErrorKind::Failed, 5},
         "Windows would not start watching this (error 5).", ""},
        {"connections, no rights", TrafficTab::Connections, false, std::nullopt,
         "Windows counts each app's traffic only for administrators. The connections each app holds are below.",
         "Restart as administrator"},
        {"connections, running", TrafficTab::Connections, true, std::nullopt,
         "Counting each app's traffic while this page is open.", ""},
        {"connections, failed", TrafficTab::Connections, true, TraceError{TraceErrorKind::Failed, 1450},
         "Windows would not start watching this (error 1450).", ""},
    };
    for (const Case& c : cases) {
        FakePage page;
        page.snapshot.apps = {traffic_line("app", "App", {5})};
        page.state.selected_app = "app";
        page.state.tab = c.tab;
        page.elevated = c.elevated;
        page.refuse = c.refuse;
        const TrafficPage shown = page.load();
        EXPECT_EQ(shown.traffic_note, c.note) << c.what;
        EXPECT_EQ(shown.traffic_action_label, c.action) << c.what;
        // A refused start must not leave the trace flag on.
        EXPECT_FALSE(shown.traffic_trace_flag && c.refuse) << c.what;
        EXPECT_EQ(page.starts.size(), c.elevated ? 1u : 0u) << c.what;
    }
}

// A system without event tracing says so in the note once, before an app is picked and after,
// starting nothing; no row under the picked app says it again.
TEST(TrafficPage, WithoutEventTracingTheNoteSaysSoFirst) {
    // Each pair holds the note before a pick and after one; only the connections note before a
    // pick adds the prompt to pick an app.
    const std::pair<TrafficTab, std::pair<const char*, const char*>> cases[] = {
        {TrafficTab::Files,
         {"Varnoke watches which files an app reads and writes through Windows' event tracing, which this system "
          "does not have.",
          "Varnoke watches which files an app reads and writes through Windows' event tracing, which this system "
          "does not have."}},
        {TrafficTab::Connections,
         {"Varnoke watches each connection's traffic through Windows' event tracing, which this system does not "
          "have. Pick an app to see where it is connected.",
          "Varnoke watches each connection's traffic through Windows' event tracing, which this system does not "
          "have."}},
    };
    for (const auto& [tab, notes] : cases) {
        FakePage page;
        page.snapshot.apps = {traffic_line("app", "App", {5})};
        page.state.tab = tab;
        TrafficPageEnv env = page.env();
        // With tracing_present false, the note explains why, no start is attempted, and no row
        // repeats it.
        env.tracing_present = false;
        EXPECT_EQ(load_traffic_page(page.state, env)->traffic_note, notes.first);
        page.state.selected_app = "app";
        const TrafficPage picked = *load_traffic_page(page.state, env);
        EXPECT_EQ(picked.traffic_note, notes.second);
        for (const TrafficListRow& row : picked.traffic_rows)
            EXPECT_EQ(row.row.name.find("event tracing"), std::string::npos) << row.row.name;
        EXPECT_TRUE(page.starts.empty());
        // The demonstration stands in for a trace.
        FakePage demo;
        demo.snapshot.apps = {traffic_line("app", "App", {5})};
        demo.state.tab = tab;
        // Demo mode with tracing absent shows no tracing note, since the demo data takes the
        // trace's place.
        demo.state.demo = true;
        demo.state.selected_app = "app";
        TrafficPageEnv demo_env = demo.env();
        demo_env.tracing_present = false;
        const std::string demo_note = load_traffic_page(demo.state, demo_env)->traffic_note;
        EXPECT_EQ(demo_note.find("event tracing"), std::string::npos) << demo_note;
    }
}

TEST(TrafficPage, LookUpInsteadOfRestart) {
    FakePage page;
    page.elevated = false;
    page.snapshot.apps = {traffic_line("app", "App", {5})};
    page.state.selected_app = "app";
    page.state.tab = TrafficTab::Connections;
    TrafficPageEnv env = page.env();
    ConnectionRow row;
    row.pid = 5;
    row.remote = SocketAddress{IpAddress::v4(8, 8, 8, 8), 443};
    env.read_connections = [&] { return std::optional<ConnectionTable>(ConnectionTable{row}); };
    EXPECT_EQ(load_traffic_page(page.state, env)->traffic_action_label, "Look up names (asks the internet)");
    EXPECT_EQ(offered_traffic_action(page.state, &page.snapshot), TrafficAction::LookUp);
    EXPECT_EQ(traffic_lookup_addresses(page.state, &page.snapshot), std::vector<IpAddress>{IpAddress::v4(8, 8, 8, 8)});
    page.state.lookup_running = true;
    EXPECT_EQ(build_traffic_page(page.state, env)->traffic_action_label, "Looking up names");
    page.state.lookup_running = false;
    page.state.host_names[IpAddress::v4(8, 8, 8, 8)] = "dns.example";
    EXPECT_EQ(build_traffic_page(page.state, env)->traffic_action_label, "Restart as administrator");
    // Every address named: the button restarts; there is nothing to look up.
    EXPECT_EQ(offered_traffic_action(page.state, &page.snapshot), TrafficAction::Restart);
    EXPECT_TRUE(traffic_lookup_addresses(page.state, &page.snapshot).empty());
}

TEST(TrafficPage, RatesOverTheLastTwoDrains) {
    FakePage page;
    page.snapshot.apps = {traffic_line("app", "App", {7}), traffic_line("other", "Other", {8})};
    page.state.tab = TrafficTab::Connections;
    page.load();  // starts at 100 s and drains at once
    ASSERT_TRUE(page.state.session);
    // With nothing picked on the connections tab the trace covers every process, so no pid list is
    // passed.
    EXPECT_EQ(page.starts[0].pids, std::nullopt);
    page.clock = 101;
    page.received(7, 1000);
    page.load();
    // 1000 bytes over the 1.0 s since the first drain, plus an earlier span the expectation counts
    // as 0.2 s: 1000 / 1.2 ≈ 833.3 B/s.
    EXPECT_DOUBLE_EQ(page.state.pid_rates.at(7).first, 1000.0 / (1.0 + 0.2));
    page.clock = 101.05;
    page.received(7, 500);
    page.load();
    // The gap was only 0.05 s, yet prev_interval reads 0.2, so a short gap counts as 0.2 s. The
    // rate spans the last two drains: (1000 + 500) / (1.0 + 0.2) = 1250 B/s.
    EXPECT_DOUBLE_EQ(page.state.prev_interval, 0.2);
    EXPECT_DOUBLE_EQ(page.state.pid_rates.at(7).first, 1500.0 / (0.2 + 1.0));
    EXPECT_DOUBLE_EQ(page.posted.back().at("app"), 1500.0 / 1.2);
    // Rates are posted per app key; "other", with no bytes, still gets an explicit 0.
    EXPECT_DOUBLE_EQ(page.posted.back().at("other"), 0.0);
    // accumulated keeps the running total across drains, while the rate covers only the last two.
    EXPECT_EQ(page.state.accumulated.network.at(7).received, 1500u);
}

TEST(TrafficPage, PacesOfTheTableAndOfWindowsCount) {
    FakePage page;
    page.snapshot.apps = {traffic_line("app", "App", {7})};
    page.state.tab = TrafficTab::Connections;
    page.state.selected_app = page.snapshot.apps[0].key;
    page.load();
    page.clock += 1.9;
    page.load();
    // The table is reread only once 2 s have passed: 1.9 s after the first read is too soon, and
    // 2.0 s is due.
    EXPECT_EQ(page.connection_reads, 1);
    page.clock += 0.1;
    page.load();
    EXPECT_EQ(page.connection_reads, 2);
    EXPECT_EQ(page.count_workers, 1);  // busy until it answers

    // An answer clears busy. The count is then asked again only after 600 s: 599 s later nothing
    // starts, and at 600 s a new worker is tried.
    store_windows_count(page.state, page.env(), WindowsCountAnswer{std::vector<AppNetUsage>{}, {}, {}});
    page.clock += 599;
    page.load();
    EXPECT_EQ(page.count_workers, 1);
    page.clock += 1;
    // A worker that fails to start still counts as tried.
    page.worker_starts = false;
    page.load();
    EXPECT_EQ(page.count_workers, 2);
    EXPECT_FALSE(page.state.windows_count_busy);  // retried on the next refresh
    page.load();
    EXPECT_EQ(page.count_workers, 3);
}

TEST(TrafficPage, WindowsCountView) {
    FakePage page;
    page.state.tab = TrafficTab::WindowsCount;
    // The WindowsCount tab starts no trace; it asks the worker and shows reading, failure, a
    // missing count or the rows from the answer.
    TrafficPage shown = page.load();
    EXPECT_EQ(shown.traffic_note, "Reading Windows' own count.");
    EXPECT_EQ(shown.traffic_empty_note, "");
    EXPECT_EQ(shown.traffic_columns, (std::vector<std::string>{"Today", "This week", "This month"}));
    EXPECT_TRUE(page.starts.empty());

    // An Error answer carrying no_count_text gives the failure note.
    shown = *store_windows_count(page.state, page.env(), WindowsCountAnswer{Error{no_count_text, 0}, {}, {}});
    EXPECT_EQ(shown.traffic_note, "Windows did not give its own count on this PC.");
    // A system that keeps no such count (Linux) says so, reading or not.
    TrafficPageEnv without = page.env();
    without.count_present = false;
    EXPECT_EQ(build_traffic_page(page.state, without)->traffic_note,
              "This system keeps no count of each app's traffic of its own.");
    EXPECT_FALSE(page.state.windows_count_busy);

    // A one-app answer: SYSTEM shows as Windows, and once an answer is in, the empty-list note is
    // filled in too.
    shown = *store_windows_count(page.state, page.env(),
                                 WindowsCountAnswer{std::vector<AppNetUsage>{{"SYSTEM", 10, 0}}, {}, {}});
    EXPECT_EQ(shown.traffic_note, "As Windows counts it, for every network this PC used. Windows keeps 30 days.");
    EXPECT_EQ(shown.traffic_empty_note, "Windows has counted nothing yet.");
    ASSERT_EQ(shown.traffic_rows.size(), 1u);
    EXPECT_EQ(shown.traffic_rows[0].row.name, "Windows");
}

TEST(TrafficPage, WholePcFigures) {
    // Disk rate text: 52000 B/s shows as 0 MB/s, 1 MiB/s shows one decimal, 100 MiB/s shows none,
    // and a negative rate shows 0.
    const std::pair<double, const char*> disks[] = {{52000, "0 MB/s"}, {104857600, "100 MB/s"}, {1048576, "1.0 MB/s"},
                                                    {-5, "0 MB/s"}};
    for (const auto& [rate, text] : disks) {
        FakePage page;
        page.snapshot.io_per_sec = rate;
        EXPECT_EQ(page.load().traffic_disk_rate, text) << rate;
    }
    FakePage page;
    page.snapshot.io_per_sec = 10240;
    // A total of 10240 with 20480 written: writing beyond the total leaves nothing read, hence 0
    // KB/s read.
    page.snapshot.write_per_sec = 20480;
    TrafficPage shown = page.load();
    EXPECT_EQ(shown.traffic_disk_split, "0 KB/s read, 20 KB/s written");
    // Until the snapshot's net figures are valid, the total is blank, the split says Measuring and
    // the note shows net_link_text.
    EXPECT_EQ(shown.traffic_net_total, "");
    EXPECT_EQ(shown.traffic_net_split, "Measuring");
    EXPECT_EQ(shown.traffic_net_note, "Wi-Fi, 300 Mbit/s");
    EXPECT_EQ(shown.traffic_columns, (std::vector<std::string>{"Reading", "Writing"}));
    page.snapshot.net_valid = true;
    page.snapshot.net_recv_per_sec = 2048;
    page.snapshot.net_sent_per_sec = 1024;
    shown = page.load();
    // 2048 + 1024 = 3072 B/s shows as 3 KB/s.
    EXPECT_EQ(shown.traffic_net_total, "3 KB/s");
    EXPECT_EQ(shown.traffic_net_split, "2 KB/s down, 1 KB/s up");
    page.state.disk_ring = {20971520, 10485760};
    // disk_levels follow disk_ring with the same levels chart_levels gives for this history in its
    // own test.
    EXPECT_EQ(page.load().disk_levels, (std::vector<float>{1.0f, 0.5f}));
    // Without a snapshot, no page is built.
    EXPECT_FALSE(load_traffic_page(page.state, [&] {
        TrafficPageEnv e = page.env();
        e.snapshot = nullptr;
        return e;
    }()));
}

// pending_app_name matches a key exactly or a name ignoring case, as "editor" and "MAIL" show.
// Each pass starts from a Mail pick, so an unmatched name clears even that, and the pending name
// is used up every time.
TEST(TrafficPage, PickByKeyOrByName) {
    FakePage page;
    page.snapshot.apps = {traffic_line("c:\\apps\\editor.exe", "Editor", {5}), traffic_line("card:Mail", "Mail", {6})};
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"c:\\apps\\editor.exe", "c:\\apps\\editor.exe"},
        {"editor", "c:\\apps\\editor.exe"},
        {"MAIL", "card:Mail"},
        {"nobody", std::nullopt},
    };
    for (const auto& [asked, picked] : cases) {
        page.state.selected_app = "card:Mail";
        page.state.pending_app_name = asked;
        const TrafficPage shown = page.load();
        EXPECT_EQ(page.state.selected_app, picked) << asked;
        EXPECT_FALSE(page.state.pending_app_name);
        EXPECT_EQ(shown.traffic_app_name, picked ? (picked == "card:Mail" ? "Mail" : "Editor") : "") << asked;
    }
    // A picked app that ended is let go.
    page.state.selected_app = "card:Mail";
    // Removing the Mail group drops the pick on the next load.
    page.snapshot.apps.pop_back();
    page.load();
    EXPECT_FALSE(page.state.selected_app);
}

TEST(TrafficPage, DemoData) {
    FakePage page;
    page.state.demo = true;
    page.snapshot.apps = {traffic_line("app", "App", {5, 6})};
    page.state.selected_app = "app";
    // Demo mode fills the page with fixed data: no trace starts, yet the flag is on and since_text
    // is the demo's own time.
    const TrafficPage shown = page.load();
    EXPECT_TRUE(page.starts.empty());
    EXPECT_TRUE(shown.traffic_trace_flag);
    EXPECT_EQ(page.state.since_text, "14:02");
    // Only pid 5 is asked for; the expectation lists what the demo accumulated for it, the
    // nameless file last.
    const std::vector<uint32_t> pids = {5};
    const std::vector<FileActivity> expected = {
        {"C:\\Users\\You\\AppData\\Local\\Example\\cache\\data_3", 0, 50331648},
        {"C:\\Users\\You\\AppData\\Local\\Example\\index.db", 6291456, 3145728},
        {"C:\\Program Files\\Example\\resources.pak", 2097152, 0},
        {"C:\\Users\\You\\Documents\\Report.docx", 921600, 0},
        {"", 12288, 0},
    };
    EXPECT_EQ(group_file_activity(page.state.accumulated.files, pids, page.state.device_map), expected);
    // The picked line, the note and five file rows. 50331648 bytes written / 1048576 = 48.0 MB.
    ASSERT_EQ(shown.traffic_rows.size(), 1 + 1 + 5u);
    EXPECT_EQ(shown.traffic_rows[1].row.name, "Watching its files since 14:02. What it read and wrote since then:");
    EXPECT_EQ(shown.traffic_rows[2].row.name, "data_3");
    EXPECT_EQ(shown.traffic_rows[2].row.figure_b, "48.0 MB");
}

TEST(TrafficPage, DataUsageWorkerSpans) {
    std::vector<std::pair<uint64_t, uint64_t>> asked;
    // Answers each span with a one-app list whose received count is the call's number, except the
    // second call, which fails.
    const auto usage = [&](uint64_t start, uint64_t end) -> Result<std::vector<AppNetUsage>> {
        asked.emplace_back(start, end);
        if (asked.size() == 2) return Error{"refused", 5};
        return std::vector<AppNetUsage>{{"x", asked.size(), 0}};
    };
    const uint64_t now = 30'000'000'000'000ULL;
    // The spans are asked in order: month, week, then today since 14:02. 30 × 86400 × 10^7 = 25
    // 920 000 000 000, 7 × 86400 × 10^7 = 6 048 000 000 000, and (14 × 3600 + 2 × 60) × 10^7 = 505
    // 200 000 000, so one unit of now is 10^-7 s.
    const WindowsCountAnswer answer = data_usage_worker(now, 14, 2, usage);
    EXPECT_EQ(asked, (std::vector<std::pair<uint64_t, uint64_t>>{
                         {now - 25'920'000'000'000ULL, now}, {now - 6'048'000'000'000ULL, now}, {now - 505'200'000'000ULL, now}}));
    // The failed second call leaves this_week empty while the other spans keep their answers;
    // today came from call 3, so received is 3.
    ASSERT_TRUE(answer.this_month);
    EXPECT_EQ(answer.this_month->at(0).received, 1u);
    EXPECT_TRUE(answer.this_week.empty());
    EXPECT_EQ(answer.today.at(0).received, 3u);

    asked.clear();
    // now = 1000 is less than thirty days, so the month's start is held at 0 instead of wrapping.
    data_usage_worker(1000, 0, 0, usage);
    EXPECT_EQ(asked[0].first, 0u);  // never before 1601
}

TEST(WindowsCount, MergedPerAppBusiestFirst) {
    const std::vector<AppNetUsage> raw = {{"App", 10, 0}, {"Zed", 5, 5}, {"app", 0, 20}, {"Idle", 0, 0},
                                          {"Bee", 10, 0}, {"bee", 0, 0}};
    // Ids equal ignoring case merge under the first spelling, with their figures summed. Entries
    // totalling nothing are dropped, and the rest sort busiest first. Bee and Zed tie at 10, yet
    // Bee leads although Zed comes earlier in the input.
    EXPECT_EQ(merge_network_usage(raw),
              (std::vector<AppNetUsage>{{"App", 10, 20}, {"Bee", 10, 0}, {"Zed", 5, 5}}));
    EXPECT_TRUE(merge_network_usage({}).empty());
}

TEST(WindowsCount, ThisSystemGivesNoCount) {
    // The test expects the call to fail with this message on the machine it runs on.
    const auto answer = app_network_usage(0, 1);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "Windows did not give its count.");
#ifdef _WIN32
    EXPECT_EQ(answer.error().code, 0x80040154u);  // Wine has no NetworkInformation class
#endif
}
