/*
 * Tests the expert view's controller functions. Each one takes an ExpertState by reference,
 * changes it, and returns an ExpertRequests of flags telling the caller what to redo, such as
 * rebuilding rows, waking the sampler or forgetting a selection. The cases cover pane sizing,
 * sub-tab and sort choices kept per page and sub-tab, the ask-then-start flow of repairs, the
 * counters, events and awake workers, and what turning the view off clears. Workers are started
 * through injected starter lambdas that only count their calls and return true or false, so no
 * thread runs.
 */
#include "expert/controller.h"

#include <gtest/gtest.h>

namespace {

// Each case gives width, height and scale, and expects a pane height and a narrow flag. At scale
// 1, heights 500, 700 and 1000 give panes of 220, 280 and 380. Narrow turns on just below 1080
// wide: 1079.5 is narrow and 1080 is not. The 2160 by 1400 case at scale 2 gives the same answer
// as 1080 by 700 at scale 1, so both sizes are divided by the scale first.
TEST(ExpertController, PaneHeightAndNarrow) {
    struct Case {
        double width, height, scale;
        float pane;
        bool narrow;
    };
    const Case cases[] = {
        {1920, 1000, 1, 380, false}, {1920, 500, 1, 220, false}, {1920, 700, 1, 280, false},
        {1079.5, 700, 1, 280, true}, {1080, 700, 1, 280, false}, {2160, 1400, 2, 280, false},
        {1000, 1000, 0.1, 380, false},  // a scale below 0.5 counts as 0.5: 2000 wide
    };
    for (const Case& c : cases) {
        const PaneSize size = expert_pane_size(c.width, c.height, c.scale);
        EXPECT_FLOAT_EQ(size.height, c.pane) << c.width << "x" << c.height;
        EXPECT_EQ(size.narrow, c.narrow) << c.width << "x" << c.height;
    }
}

// Sub-tab indices are read against the sub-tabs of the table last shown, which is why
// show_expert_table runs first. Index 2 names "Disks", and chosen_expert_tab then returns it in
// place of the given default. Every pick empties the filter and asks the sampler to wake.
TEST(ExpertController, SubTabSwitchEmptiesTheFilter) {
    ExpertState state;
    ExpertTable shown;
    shown.sub_tabs = {"Listening", "Connections", "Disks"};
    show_expert_table(state, shown);
    set_expert_filter(state, "443");
    ExpertRequests r = pick_sub_tab(state, page_disk_network, 2);
    EXPECT_EQ(chosen_expert_tab(state, page_disk_network, "Listening"), "Disks");
    EXPECT_EQ(state.expert_filter, "");
    EXPECT_TRUE(r.wake_sampler);
    set_expert_filter(state, "x");
    pick_sub_tab(state, page_disk_network, 7);  // out of range: kept, filter still emptied
    EXPECT_EQ(chosen_expert_tab(state, page_disk_network, "Listening"), "Disks");
    EXPECT_EQ(state.expert_filter, "");
    // After -3 is counted as 0, the pick is "Listening", the first sub-tab, so the default comes
    // back.
    pick_sub_tab(state, page_disk_network, -3);  // negative counts as 0
    EXPECT_EQ(chosen_expert_tab(state, page_disk_network, "Listening"), "Listening");
}

// The tab name is matched ignoring case, so "tHREADS" is stored as "Threads". Options given for
// page_now are read back under page_monitor. A name that matches no tab, such as "nothing", leaves
// the default "Events".
TEST(ExpertController, NowSharesTheMonitorPagesTabAndOptionsIgnoreCase) {
    ExpertState state;
    apply_nerd_options(state, page_now, std::string("tHREADS"), std::string("svchost"));
    EXPECT_EQ(chosen_expert_tab(state, page_monitor, "Process"), "Threads");
    EXPECT_EQ(state.expert_filter, "svchost");
    apply_nerd_options(state, page_history, std::string("nothing"), std::nullopt);
    EXPECT_EQ(chosen_expert_tab(state, page_history, "Events"), "Events");
}

// show_expert_table returns true only when the table differs from the last one shown. A second
// call with an equal table returns false, while changing one field such as summary counts as a
// change.
TEST(ExpertController, AnEqualTableLeavesTheWindowAlone) {
    ExpertState state;
    ExpertTable table;
    table.title = "Rules, inside";
    EXPECT_TRUE(show_expert_table(state, table));
    EXPECT_FALSE(show_expert_table(state, table));
    table.summary = "1 rule.";
    EXPECT_TRUE(show_expert_table(state, table));
}

// A repair takes two steps. Action 10 only sets pending_tool, to tool 0 as the starter's check
// confirms, and starts nothing. action_cancel clears the pending tool again.
TEST(ExpertController, ARepairAsksFirstAndStartsOnce) {
    ExpertState state;
    int started = 0;
    const RepairStarter starter = [&](uint8_t tool) {
        EXPECT_EQ(tool, 0);
        ++started;
        return true;
    };
    expert_action(state, 10, nullptr, false, starter);
    EXPECT_EQ(state.pending_tool, 0);
    EXPECT_EQ(started, 0);
    expert_action(state, action_cancel, nullptr, false, starter);
    EXPECT_FALSE(state.pending_tool);

    expert_action(state, 10, nullptr, false, starter);
    expert_action(state, action_go_ahead, nullptr, false, starter);
    // The first go-ahead starts the tool and clears the pending tool. The second go-ahead finds
    // nothing pending, so started stays 1.
    expert_action(state, action_go_ahead, nullptr, false, starter);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(state.tool_running);
    EXPECT_EQ(state.notice, "Restarting Explorer.");
    // While tool_running is set, a new request clears the notice, and its go-ahead does not call
    // the starter.
    expert_action(state, 11, nullptr, false, starter);  // asks, but one runs
    EXPECT_EQ(state.notice, "");
    expert_action(state, action_go_ahead, nullptr, false, starter);
    EXPECT_EQ(started, 1);
    repair_done(state, "Explorer started again.");
    EXPECT_FALSE(state.tool_running);

    // When the starter returns false, nothing is marked running and the notice reports that the
    // start failed.
    expert_action(state, 12, nullptr, false, starter);
    expert_action(state, action_go_ahead, nullptr, false, [](uint8_t) { return false; });
    EXPECT_FALSE(state.tool_running);
    EXPECT_EQ(state.notice, "Varnoke could not start it.");
}

// action_freeze toggles. The first call copies the latest snapshot into state.frozen and asks for
// rows to be rebuilt, and the second call drops the copy. The fourth argument governs the forget
// flags: with it true, action 40 forgets the selection and action 30 forgets the process; with it
// false, action 30 does not.
TEST(ExpertController, FreezeCopiesTheSampleAndBackToWholePcForgetsTheSelection) {
    ExpertState state;
    Snapshot latest;
    latest.process_count = 7;
    EXPECT_TRUE(expert_action(state, action_freeze, &latest, false, nullptr).rebuild_rows);
    ASSERT_TRUE(state.frozen);
    EXPECT_EQ(state.frozen->process_count, 7u);
    expert_action(state, action_freeze, &latest, false, nullptr);
    EXPECT_FALSE(state.frozen);
    EXPECT_TRUE(expert_action(state, 40, &latest, true, nullptr).forget_selection);
    EXPECT_TRUE(expert_action(state, 30, &latest, true, nullptr).forget_process);
    EXPECT_FALSE(expert_action(state, 30, &latest, false, nullptr).forget_process);
}

// follow_counters compares the counter set wanted by the pane with the worker now running. While
// hidden (third argument true) it starts nothing. A pane wanting a different set stops the old
// worker through its StopFlag and starts a new one. keep_counter_readings tells whether readings
// carrying a given flag still belong to the current worker.
TEST(ExpertController, CountersWorkerFollowsThePane) {
    ExpertState state;
    std::vector<std::pair<StopFlag, CounterChoice>> started;
    const CountersStarter starter = [&](StopFlag flag, CounterChoice choice) {
        started.emplace_back(flag, choice);
        return true;
    };
    follow_counters(state, counters_for_pane(page_system_info, "Memory"), true, starter);
    EXPECT_TRUE(started.empty()) << "none while hidden";

    follow_counters(state, counters_for_pane(page_system_info, "Memory"), false, starter);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].second.memory);
    EXPECT_TRUE(keep_counter_readings(state, started[0].first));

    follow_counters(state, counters_for_pane(page_system_info, "Cores"), false, starter);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_TRUE(started[0].first->load()) << "the memory worker is told to stop";
    EXPECT_FALSE(keep_counter_readings(state, started[0].first));
    EXPECT_TRUE(started[1].second.processor);
    // The same pane again wants the same set, so the running worker is kept and no second one
    // starts.
    follow_counters(state, counters_for_pane(page_system_info, "Cores"), false, starter);
    EXPECT_EQ(started.size(), 2u) << "a second build on Cores starts nothing";

    keep_counter_readings(state, started[1].first);
    // A pane with no counters stops the running worker, empties counters_loader and asks the
    // caller to forget the readings it holds.
    const ExpertRequests r = follow_counters(state, counters_for_pane(page_disk_network, "Listening"), false, starter);
    EXPECT_TRUE(started[1].first->load());
    EXPECT_TRUE(r.forget_counter_readings);
    EXPECT_FALSE(state.counters_loader);

    // A starter that returns false leaves counters_loader empty rather than pointing at a worker
    // that does not exist.
    follow_counters(state, counters_for_pane(page_disk_network, "Disks"), false, [](StopFlag, CounterChoice) { return false; });
    EXPECT_FALSE(state.counters_loader) << "a worker that did not start is forgotten";
}

// Turning the view off clears the last table, the sort, the pending tool and the sampler options,
// and asks for every kind of refresh. error_texts is kept and still holds its one entry.
TEST(ExpertController, TurningOffForgetsWhatTheViewShowed) {
    ExpertState state;
    set_nerd_out(state, true);
    show_expert_table(state, ExpertTable{});
    state.sort = ExpertSort{};
    state.pending_tool = 1;
    state.error_texts[5] = "Access is denied.";
    state.sampler_options.process_id = 4;
    const ExpertRequests r = set_nerd_out(state, false);
    EXPECT_FALSE(state.last_expert_table);
    EXPECT_FALSE(state.sort);
    EXPECT_FALSE(state.pending_tool);
    EXPECT_EQ(state.sampler_options, SamplerOptions{});
    EXPECT_EQ(state.error_texts.size(), 1u);
    EXPECT_TRUE(r.reparse_search && r.rebuild_rows && r.wake_sampler && r.forget_process);
}

// Choosing a column: 12 and other numbers outside the columns are the first; the same column
// again turns the order round; the notice goes; only the table it was chosen on is sorted.
TEST(ExpertController, SortChoiceFollowsTheShownTable) {
    ExpertTable shown;
    set_columns(shown, {"Name", "Memory"}, {1, 1});
    shown.sub_tabs = {"Listening", "Connections"};
    shown.sub_tab = 1;
    shown.rows = {{{"b", "2 MB"}, "b", 0}, {{"a", "10 MB"}, "a", 0}, {{"c", "1 MB"}, "c", 0}};
    const auto keys = [](const ExpertTable& table) {
        std::string out;
        for (const ExpertTableRow& row : table.rows) out += row.key;
        return out;
    };
    struct Case {
        int64_t column;
        uint32_t stored;
        bool descending;
        const char* order;
    };
    // The cases run in order on one state, so each result depends on the case before it. The
    // "Memory" column compares sizes by value, so ascending order of 1 MB, 2 MB and 10 MB gives c,
    // b, a. Descending by name gives c, b, a as well.
    const Case cases[] = {
        {12, 0, false, "abc"}, {0, 0, true, "cba"}, {12, 0, false, "abc"}, {1, 1, false, "cba"},
        {1, 1, true, "abc"},   {-1, 0, false, "abc"}, {2, 0, true, "cba"},
    };
    ExpertState state;
    show_expert_table(state, shown);
    for (const Case& c : cases) {
        state.notice = "Restarting Explorer.";
        const ExpertRequests r = choose_expert_sort(state, page_disk_network, c.column);
        EXPECT_TRUE(r.rebuild) << c.column;
        EXPECT_EQ(state.notice, "") << c.column;
        ASSERT_TRUE(state.sort.has_value());
        // The sort is stored with the page and the name of the shown sub-tab ("Connections" at
        // index 1), which ties it to that table alone.
        EXPECT_EQ(*state.sort, (ExpertSort{page_disk_network, "Connections", c.stored, c.descending})) << c.column;
        ExpertTable table = shown;
        apply_expert_sort(state, page_disk_network, table);
        EXPECT_EQ(keys(table), c.order) << c.column;
    }
    // Another page or sub-tab keeps its own order; Now shares the Monitor page's sort.
    ExpertTable other = shown;
    // With sub-tab 0, and below with page_history, no stored sort matches, so the rows keep their
    // given order "bac".
    other.sub_tab = 0;
    apply_expert_sort(state, page_disk_network, other);
    EXPECT_EQ(keys(other), "bac");
    other = shown;
    apply_expert_sort(state, page_history, other);
    EXPECT_EQ(keys(other), "bac");
    // A sort chosen on page_now is stored under page_monitor.
    choose_expert_sort(state, page_now, 1);
    EXPECT_EQ(state.sort->page, page_monitor);
    // Nothing shown: nothing to sort, the notice still goes.
    ExpertState empty;
    empty.notice = "x";
    EXPECT_TRUE(choose_expert_sort(empty, page_monitor, 0).rebuild);
    EXPECT_FALSE(empty.sort.has_value());
    EXPECT_EQ(empty.notice, "");
}

// Only the "GPU programs" pane of page_system_info turns on gpu_detail; the same kind of name on
// page_history does not. fill_error_texts calls the lookup once per code not yet known: 5 and 87
// in the first call, with the duplicate 5 and the later 5 not asked, so asked is 2. The empty text
// returned for 87 is still stored.
TEST(ExpertController, SamplerOptionsAndErrorTexts) {
    EXPECT_TRUE(sampler_options_for_pane(page_system_info, "GPU programs").gpu_detail);
    EXPECT_FALSE(sampler_options_for_pane(page_system_info, "Cores").gpu_detail);
    EXPECT_FALSE(sampler_options_for_pane(page_history, "GPU engines").gpu_detail);
    ExpertState state;
    int asked = 0;
    const auto lookup = [&](uint32_t code) {
        ++asked;
        return code == 5 ? std::string("Access is denied.") : std::string();
    };
    fill_error_texts(state, {5, 5, 87}, lookup);
    fill_error_texts(state, {5}, lookup);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(state.error_texts[87], "");
}

}  // namespace

namespace {

// source.open answers only from the memory field of the choice, so the first call opens no set and
// the worker returns without reading. Each post receives the worker's stop flag.
TEST(ExpertController, CountersWorkerEndsWhenStoppedOrWhenAPostFails) {
    const StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    int reads = 0;
    std::chrono::milliseconds slept{0};
    const auto sleep = [&](std::chrono::milliseconds ms) { slept += ms; };
    CounterSource source;
    source.open = [](CounterChoice choice) { return choice.memory; };
    source.read = [&] {
        ++reads;
        return CounterReadings{};
    };

    counters_worker(stop, CounterChoice{true, false, false}, source, [](CounterReadings, StopFlag) { return true; }, sleep);
    EXPECT_EQ(reads, 0) << "no set opened";

    int posts = 0;
    counters_worker(stop, CounterChoice{false, true, false}, source,
                    [&](CounterReadings, StopFlag) { return ++posts < 3; }, sleep);
    EXPECT_EQ(posts, 3) << "the third post failed and ended the worker";
    // The totals show a 400 ms wait before the first read and 2000 ms between reads. Two
    // successful posts give 400 + 2000 + 2000; the failed third post ends the worker with no
    // further wait.
    EXPECT_EQ(slept, std::chrono::milliseconds(400 + 2 * 2000));

    reads = 0;
    slept = {};
    // The flag is set during the first post, and the worker stops after one 100 ms slice of the
    // next wait, giving 400 + 100.
    counters_worker(stop, CounterChoice{false, true, false}, source,
                    [&](CounterReadings, const StopFlag& flag) {
                        flag->store(true);
                        return true;
                    },
                    sleep);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(slept, std::chrono::milliseconds(500)) << "the flag is seen after 100 ms";
}

}  // namespace

namespace {

// start_events_loader treats a start of 0 as no range. It runs one read at a time, with
// events_busy set until events_done. It starts again only when the start changes or the end moves
// by 60 or more: 2000 to 2059 is too little and 2060 is enough. The seed is called only when a
// read really starts, and a failed start clears events_busy.
TEST(ExpertController, TheTimelineIsReadOnceAMinute) {
    ExpertState state;
    int started = 0;
    int seeded = 0;
    const auto seed = [&] {
        ++seeded;
        return std::vector<TimelineEvent>{{"mail.exe", 1000, 0}};
    };
    const EventsStarter starter = [&](std::vector<TimelineEvent> events, uint64_t, uint64_t) {
        EXPECT_EQ(events.size(), 1u);
        ++started;
        return true;
    };
    start_events_loader(state, 0, 2000, seed, starter);
    EXPECT_EQ(started, 0) << "no range yet";
    start_events_loader(state, 1000, 2000, seed, starter);
    start_events_loader(state, 1000, 2010, seed, starter);
    EXPECT_EQ(started, 1) << "one read at a time";
    events_done(state, TimelineRead{1000, 2000, {}, std::nullopt});
    EXPECT_FALSE(state.events_busy);
    start_events_loader(state, 1000, 2059, seed, starter);
    EXPECT_EQ(started, 1) << "the end moved less than a minute";
    start_events_loader(state, 1000, 2060, seed, starter);
    EXPECT_EQ(started, 2);
    events_done(state, TimelineRead{1000, 2060, {}, std::nullopt});
    start_events_loader(state, 900, 2060, seed, starter);
    EXPECT_EQ(started, 3) << "the start moved";
    EXPECT_EQ(seeded, 3) << "seeded only when read";
    events_done(state, TimelineRead{900, 2060, {}, std::nullopt});
    start_events_loader(state, 800, 2060, seed, [](std::vector<TimelineEvent>, uint64_t, uint64_t) { return false; });
    EXPECT_FALSE(state.events_busy) << "a worker that did not start leaves nothing running";
}

// When its worker starts, start_awake_loader puts one placeholder line in awake_lines. When the
// starter fails, awake_lines stays empty, so a later call asks again. Turning the view off does
// not clear it.
TEST(ExpertController, TheAwakeListAsksAgainWhenItsWorkerDidNotStart) {
    ExpertState state;
    start_awake_loader(state, [] { return true; });
    ASSERT_TRUE(state.awake_lines);
    EXPECT_EQ(state.awake_lines->lines, std::vector<std::string>{"Asking Windows."});
    ExpertState failed;
    start_awake_loader(failed, [] { return false; });
    EXPECT_FALSE(failed.awake_lines);
    set_nerd_out(state, false);
    EXPECT_TRUE(state.awake_lines) << "kept when the view turns off";
}

}  // namespace
