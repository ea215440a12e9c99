/*
 * Drives expert_view_model through a Harness whose callbacks only count or record what the model
 * asks of them, so each test can see which background work a build starts. A test sets tabs, the
 * selection or input fields, calls build with a page, then checks the table left in
 * state.last_expert_table, the pane and the counters. Builds in one test share the same state,
 * pane and connections, so later assertions depend on what earlier builds cached or throttled.
 */
#include "expert/view_model.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

ProcessInfo model_member(uint32_t pid, const char* file) {
    ProcessInfo p;
    p.pid = pid;
    p.name = file;
    p.threads = 3;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = file;
    p.facts = facts;
    return p;
}

// Three processes in two lines: mail, led by pid 10, and own, holding pid 77, which the harness
// also passes as own_pid.
Snapshot model_sample() {
    Snapshot s;
    s.process_count = 3;
    AppGroup mail;
    mail.key = "mail";
    mail.lead_pid = 10;
    mail.members = {model_member(10, "mail.exe"), model_member(11, "helper.exe")};
    AppGroup own;
    own.key = "own";
    own.members = {model_member(77, "varnoke.exe")};
    s.apps = {mail, own};
    return s;
}

// Holds everything expert_view_model reads or writes across builds; the callbacks capture this, so
// a Harness must stay where it is while its input is used.
struct Harness {
    ExpertState state;
    ProcessPaneState pane;
    std::optional<ConnectionsRead> connections;
    Snapshot s = model_sample();
    ExpertViewInput input;
    int counters_started = 0;
    CounterChoice last_choice;
    StopFlag last_flag;
    int connection_reads = 0;
    int events_started = 0;
    std::vector<std::string> reads;

    Harness() {
        state.nerd_out = true;
        input.sample = &s;
        input.own_pid = 77;
        // The clock answers the same local time for any input, so time text in a table stays fixed
        // between builds.
        input.clock = {[](uint64_t) { return std::optional<LocalTime>(LocalTime{2026, 3, 5, 14, 7}); }, {2026, 3, 5}};
        input.start_counters = [this](StopFlag flag, CounterChoice choice) {
            ++counters_started;
            last_choice = choice;
            last_flag = flag;
            return true;
        };
        input.list_connections = [this] {
            ++connection_reads;
            return std::optional<ConnectionTable>(ConnectionTable{});
        };
        input.start_events = [this](std::vector<TimelineEvent>, uint64_t, uint64_t) {
            ++events_started;
            return true;
        };
        input.process.start_read = [this](const std::string& kind, uint32_t pid) {
            reads.push_back(kind + " " + std::to_string(pid));
            return true;
        };
    }

    // Sets the page and runs one build against the shared state, pane and connections.
    ExpertViewBuild build(int32_t page) {
        input.page = page;
        return expert_view_model(state, pane, connections, input);
    }
};

// Turning nerd_out off or clearing the sample both leave the build unchanged, and with nerd_out
// off no table is stored.
TEST(ExpertViewModel, OffOrWithoutASampleBuildsNothing) {
    Harness h;
    h.state.nerd_out = false;
    EXPECT_FALSE(h.build(page_monitor).changed);
    EXPECT_FALSE(h.state.last_expert_table);
    h.state.nerd_out = true;
    h.input.sample = nullptr;
    EXPECT_FALSE(h.build(page_monitor).changed);
}

TEST(ExpertViewModel, MonitorShowsTheWholePcOrTheSelectedProcess) {
    Harness h;
    EXPECT_TRUE(h.build(page_now).changed);
    EXPECT_EQ(h.state.last_expert_table->title, "This PC");
    EXPECT_EQ(h.state.sampler_options, SamplerOptions{});
    EXPECT_FALSE(h.build(page_now).changed) << "an unchanged rebuild leaves the window alone";

    // With this selection on the monitor page the pane shows the line's lead_pid, 10, and one deep
    // read of it is requested.
    h.input.selection = ProcessSelection{"mail", 0};
    h.build(page_monitor);
    ASSERT_TRUE(h.pane.shown);
    EXPECT_EQ(h.pane.shown->pid, 10u);
    EXPECT_EQ(h.pane.shown->key, "mail");
    EXPECT_EQ(h.state.sampler_options, (SamplerOptions{10u, true}));
    EXPECT_EQ(h.reads, (std::vector<std::string>{"deep 10"}));

    // The Threads tab asks for the modules and each new thread's start address, once.
    h.state.expert_tabs[page_monitor] = "Threads";
    ProcessDetail measured;
    measured.pid = 10;
    measured.threads = {ThreadRow{}, ThreadRow{}};
    measured.threads[0].tid = 100;
    measured.threads[1].tid = 101;
    h.s.process_detail = measured;
    std::vector<std::vector<uint32_t>> asked;
    h.input.process.start_addresses = [&](const std::vector<uint32_t>& ids) {
        asked.push_back(ids);
        return std::map<uint32_t, uint64_t>{{100, 0x7ff6}};
    };
    // Two builds with the same threads ask once for both 100 and 101, although 101 got no address
    // back, and add one modules read.
    h.build(page_monitor);
    h.build(page_monitor);
    EXPECT_EQ(asked, (std::vector<std::vector<uint32_t>>{{100, 101}}));
    EXPECT_EQ(h.pane.start_addresses.at(100), 0x7ff6u);
    EXPECT_EQ(h.reads, (std::vector<std::string>{"deep 10", "modules 10"}));
    EXPECT_EQ(h.state.sampler_options, (SamplerOptions{10u, false}));
}

TEST(ExpertViewModel, CountersFollowThePaneAndNoneWhileHidden) {
    Harness h;
    h.state.expert_tabs[page_disk_network] = "Disks";
    h.build(page_disk_network);
    EXPECT_EQ(h.counters_started, 1);
    EXPECT_EQ(h.last_choice, (CounterChoice{false, false, true}));
    EXPECT_EQ(h.connection_reads, 0);
    const StopFlag disks = h.last_flag;

    // Listening stops the worker and reads the connection table, at most every 2 s.
    h.state.expert_tabs[page_disk_network] = "Listening";
    h.build(page_disk_network);
    EXPECT_TRUE(disks->load());
    EXPECT_FALSE(h.state.counters_loader);
    EXPECT_EQ(h.connection_reads, 1);
    // The first read happened at now_seconds 0, so 1.5 s later no read starts and at exactly 2 s
    // one does.
    h.input.now_seconds = 1.5;
    h.build(page_disk_network);
    EXPECT_EQ(h.connection_reads, 1);
    h.input.now_seconds = 2;
    h.build(page_disk_network);
    EXPECT_EQ(h.connection_reads, 2);

    // Memory, then Cores: the memory worker is replaced; a second build on Cores starts nothing.
    h.state.expert_tabs[page_system_info] = "Memory";
    h.build(page_system_info);
    const StopFlag memory = h.last_flag;
    h.state.expert_tabs[page_system_info] = "Cores";
    h.build(page_system_info);
    // The repeated Cores build starts nothing: 3 starts in all, for Disks, Memory and Cores.
    h.build(page_system_info);
    EXPECT_TRUE(memory->load());
    EXPECT_EQ(h.counters_started, 3);
    EXPECT_EQ(h.last_choice, (CounterChoice{true, false, false}));

    // The GPU tabs ask the sampler for the GPU lists, which a PC with GPU engines then gives.
    h.s.gpu_valid = true;
    h.state.expert_tabs[page_system_info] = "GPU engines";
    h.build(page_system_info);
    EXPECT_TRUE(h.state.sampler_options.gpu_detail);
    EXPECT_FALSE(h.state.counters_loader);
    EXPECT_EQ(h.state.last_expert_table->empty_text, "Reading the graphics processor.");

    Harness hidden;
    hidden.input.hidden = true;
    hidden.state.expert_tabs[page_system_info] = "Disks";
    hidden.build(page_system_info);
    EXPECT_EQ(hidden.counters_started, 0);
}

// events_done stores a read for 1000..5000; moving the end to 5059 keeps its one row without a new
// read, and 5060, 60 past the stored end, starts a second.
TEST(ExpertViewModel, TimelineReadOnceAMinute) {
    Harness h;
    h.input.history_start = 1000;
    h.input.history_end = 5000;
    h.build(page_history);
    EXPECT_EQ(h.events_started, 1);
    events_done(h.state, {1000, 5000, {{"Editor", 4000, 2}}, std::nullopt});
    h.input.history_end = 5059;
    h.build(page_history);
    EXPECT_EQ(h.events_started, 1);
    EXPECT_EQ(h.state.last_expert_table->rows.size(), 1u);
    h.input.history_end = 5060;
    h.build(page_history);
    EXPECT_EQ(h.events_started, 2);
}

TEST(ExpertViewModel, OtherPages) {
    Harness h;
    h.build(3);
    EXPECT_EQ(h.state.last_expert_table->empty_text, "No rules yet.");
    const std::vector<RuleStateRow> rules = {{1, "When any program...", "1 any", true, {}}};
    h.input.rules = &rules;
    h.build(3);
    ASSERT_EQ(h.state.last_expert_table->rows.size(), 1u);
    EXPECT_EQ(h.state.last_expert_table->rows[0].cells[0], "When any program...");

    // The log asks Windows for each error code's text once.
    std::vector<LogEntry> log(2);
    log[0].id = 1;
    log[0].error = 5;
    log[1].id = 2;
    log[1].error = 5;
    int looked_up = 0;
    h.input.log_entries = &log;
    // Both entries share error 5, yet after two builds the text is looked up once; the cell joins
    // the code in hex, 0x5, with that text.
    h.input.error_text = [&](uint32_t) {
        ++looked_up;
        return std::string("Access is denied.");
    };
    h.build(4);
    h.build(4);
    EXPECT_EQ(looked_up, 1);
    EXPECT_EQ(h.state.last_expert_table->rows[0].cells[4], "0x5: Access is denied.");

    std::vector<WindowInfo> windows(3);
    windows[0].hwnd = 0x10;
    windows[0].visible = true;
    windows[1].hwnd = 0x20;
    windows[1].visible = true;
    windows[1].cloaked = true;
    windows[1].title = "Mail";
    h.input.windows = &windows;
    // Of three windows, the cloaked one and the third, left at its defaults, count as hidden,
    // giving the 2 in the lead.
    h.build(5);
    EXPECT_EQ(h.state.last_expert_table->lead, "3 windows, 2 of them hidden.");
    // The key is the handle in decimal: 0x20 is 32, so that window's title becomes the table
    // title, while 33 and no key match none.
    h.input.selected_window_key = "32";
    h.build(5);
    EXPECT_EQ(h.state.last_expert_table->title, "Mail");
    EXPECT_EQ(selected_window(windows, std::string("33")), nullptr);
    EXPECT_EQ(selected_window(windows, std::nullopt), nullptr);

    std::vector<StartupItem> items(2);
    items[0].name = "Sync";
    items[1].name = "Chat";
    items[1].on = false;
    EXPECT_EQ(expert_startup_rows(items)[1], (ExpertStartupRow{"Chat", "", "", false}));
    h.input.startup_items = &items;
    h.build(6);
    EXPECT_EQ(h.state.last_expert_table->rows.size(), 2u);

    h.build(8);
    EXPECT_EQ(h.state.last_expert_table->empty_text, "Check a file or folder first.");
    h.build(11);
    EXPECT_EQ(h.state.last_expert_table->title, "Varnoke itself");
}

}  // namespace
