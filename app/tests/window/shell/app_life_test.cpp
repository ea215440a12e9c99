// The UI thread's cell, posting, the per-sample refresh and the shutdown order, offscreen.
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "../../../engine/tests/scratch_folder.h"
#include "../../../engine/tests/wait_until.h"
#include "base/times.h"
#include "qt_test_support.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "window/shared/history_recording.h"
#include "window/shell/navigation.h"
#include "window/expert/expert_view_data.h"
#include "window/history/history_glue.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

namespace {

// Runs the event loop until done() holds, with a generous bound.
bool spin_until(const std::function<bool()>& done) { return eventually(done); }

AppGroup line(std::string key) {
    AppGroup group;
    group.key = std::move(key);
    group.members.emplace_back();
    return group;
}

}  // namespace

TEST(UiThread, PostRunsOnceOnTheUiThreadAndFailsAfterTheLoop) {
    UiThread ui;
    ui.set_view(std::make_unique<View>());
    ui.open_posting();
    std::atomic<int> runs = 0;
    QThread* ran_on = nullptr;
    bool posted = false;
    std::thread worker([&] {
        posted = ui.post_to_ui([&](View&) {
            ++runs;
            ran_on = QThread::currentThread();
        });
    });
    worker.join();
    EXPECT_TRUE(posted);
    ASSERT_TRUE(spin_until([&] { return runs > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ran_on, QCoreApplication::instance()->thread());

    ui.close_posting();
    EXPECT_FALSE(ui.post_to_ui([&](View&) { ++runs; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(UiThread, WithViewOnAnotherThreadRunsNothing) {
    UiThread ui;
    ui.set_view(std::make_unique<View>());
    bool ran = false, answered = true;
    std::thread other([&] { answered = ui.with_view([&](View&) { ran = true; }); });
    other.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
    // Nor does a nested borrow on the UI thread.
    EXPECT_TRUE(ui.with_view([&](View&) { answered = ui.with_view([&](View&) { ran = true; }); }));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
}

TEST(UiThread, ResultsArrivingDuringABorrowRunAfterItInOrder) {
    UiThread ui;
    ui.set_view(std::make_unique<View>());
    ui.open_posting();
    std::vector<std::string> order;
    ui.with_view([&](View&) {
        std::thread worker([&] {
            ui.post_to_ui([&](View&) { order.push_back("first"); });
            ui.post_to_ui([&](View&) { order.push_back("sample"); }, UiThread::Kind::Sample);
            ui.post_to_ui([&](View&) { order.push_back("second"); });
        });
        worker.join();
        // A nested event loop, as a dialog would run one: nothing may run inside the borrow.
        QEventLoop nested;
        QTimer::singleShot(100, &nested, &QEventLoop::quit);
        nested.exec();
        order.push_back("borrow ends");
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"borrow ends", "first", "second"}));
}

TEST(AppLife, SampleAppliesTheStartPageAndShowsRows) {
    UiGlobalsHolder globals;
    View view;
    view.globals = &globals;
    view.pending_start = StartOptions{};
    view.pending_start->page = PageId::Rules;
    SampleMessage message;
    message.snapshot.cpu_busy = 0.25f;
    message.snapshot.mem_used = 1;
    message.snapshot.mem_total = 4;
    message.snapshot.apps.push_back(line("notes.exe"));
    message.new_today.insert("notes.exe");
    message.slow = true;  // a slow tick keeps the state and skips the page work
    apply_sample(view, SampleMessage(message));
    EXPECT_TRUE(view.latest.has_value());
    EXPECT_TRUE(seen_contains(view.new_today, "notes.exe"));
    EXPECT_FALSE(globals.main_window().rows_ready());
    EXPECT_EQ(globals.main_window().current_page(), 0);

    message.slow = false;
    apply_sample(view, std::move(message));
    EXPECT_TRUE(globals.main_window().rows_ready());
    EXPECT_EQ(globals.main_window().current_page(), static_cast<int>(PageId::Rules));
    // The Disk and network series take shown samples with rates only.
    EXPECT_TRUE(view.traffic.state.disk_ring.empty());
    message = SampleMessage{};
    message.snapshot.io_per_sec = 5e5;
    message.not_first = true;
    apply_sample(view, std::move(message));
    EXPECT_EQ(view.traffic.state.disk_ring, (std::vector<double>{5e5}));

    // The start page is applied once; a later switch stays.
    switch_page(view, PageId::History);
    apply_sample(view, SampleMessage{});
    EXPECT_EQ(globals.main_window().current_page(), static_cast<int>(PageId::History));
}

// The working-set trim: once at the fifth sample, once when the window has just been hidden,
// and on leaving a page with much data for one without.
TEST(AppLife, MemoryIsTrimmedAtItsPointsOnly) {
    UiGlobalsHolder globals;
    View view;
    view.globals = &globals;
    int trims = 0;
    view.memory_trim = [&] { ++trims; };
    const auto sample = [&](bool slow) {
        SampleMessage message;
        message.not_first = true;
        message.slow = slow;
        apply_sample(view, std::move(message));
    };
    for (int i = 0; i < 4; ++i) sample(false);
    EXPECT_EQ(trims, 0);
    sample(false);
    sample(false);
    EXPECT_EQ(trims, 1);

    const struct {
        PageId page;
        int trims;
    } steps[] = {{PageId::History, 1}, {PageId::Windows, 1}, {PageId::Rules, 2}, {PageId::Monitor, 2}};
    for (const auto& step : steps) {
        switch_page(view, step.page);
        EXPECT_EQ(trims, step.trims) << static_cast<int>(step.page);
    }

    sample(true);
    sample(true);
    EXPECT_EQ(trims, 3);
    sample(false);
    sample(true);
    EXPECT_EQ(trims, 4);
}

// A filter typed in the expert view on one page does not filter the next; entering the same
// page again keeps it.
TEST(AppLife, PageChangeEmptiesTheExpertFilter) {
    UiGlobalsHolder globals;
    View view;
    view.globals = &globals;
    view.expert.expert_filter = "cpu";
    view.expert.pending_tool = 1;
    globals.expert_view_data().set_filter_text(QStringLiteral("cpu"));
    switch_page(view, PageId::Monitor);
    EXPECT_EQ(view.expert.expert_filter, "cpu");
    switch_page(view, PageId::Rules);
    EXPECT_EQ(view.expert.expert_filter, "");
    EXPECT_FALSE(view.expert.pending_tool.has_value());
    EXPECT_EQ(globals.expert_view_data().filter_text(), QString());
}

TEST(AppLife, SamplesWithRatesRunTheRulesAndTheRulesPageShowsThem) {
    const ScratchFolder folder;
    UiGlobalsHolder globals;
    View view;
    view.globals = &globals;
    view.rules.path = folder.file("rules.txt");
    Rule rule;
    rule.who.kind = RuleWho::Pc;
    rule.on = true;
    add_rule(view.rules, rule);

    SampleMessage message;
    message.snapshot.cpu_busy = 0.9f;
    apply_sample(view, SampleMessage(message));  // the first sample has no rates
    EXPECT_TRUE(view.rule_engine.held_since.empty());
    message.not_first = true;
    apply_sample(view, std::move(message));
    EXPECT_EQ(view.rule_engine.held_since.size(), 1u);

    switch_page(view, PageId::Rules);
    ASSERT_EQ(globals.main_window().rule_rows().rows().size(), 1u);
    EXPECT_EQ(globals.main_window().rule_rows().rows()[0].who, "the PC");
    EXPECT_EQ(globals.main_window().rule_suggestions().rows().size(), 5u);
    EXPECT_EQ(globals.main_window().rule_targets().rows(), (std::vector<std::string>{"any program", "the PC"}));
    EXPECT_EQ(globals.main_window().rules_note(), QString());
}

// Samples a second apart through the per-sample refresh: two samples under the amount keep a
// rule's count, and once the rule fires the next count starts from scratch.
TEST(AppLife, ARulesCountOutlivesShortDipsAndStartsAgainOnceItFires) {
    const ScratchFolder folder;
    UiGlobalsHolder globals;
    View view;
    view.globals = &globals;
    view.rules.path = folder.file("rules.txt");
    Rule rule;
    rule.who.kind = RuleWho::Pc;
    rule.minutes = 1;
    rule.on = true;
    const uint64_t id = add_rule(view.rules, rule);
    const int64_t start = 1'700'000'000;
    int64_t second = start;
    view.action_ops = system_action_ops();
    view.action_ops.now = [&second] { return unix_seconds_to_file_time(second); };
    const auto sample = [&](float busy) {
        SampleMessage message;
        message.not_first = true;
        message.snapshot.cpu_busy = busy;
        apply_sample(view, std::move(message));
        ++second;
    };
    for (int i = 0; i < 50; ++i) sample(0.9f);
    sample(0.1f);
    sample(0.1f);
    while (second <= start + 60) sample(0.9f);
    ASSERT_EQ(view.rules.rules[0].fired.size(), 1u);
    EXPECT_EQ(view.rules.rules[0].fired[0].time, static_cast<uint64_t>(start + 60));
    EXPECT_TRUE(view.rule_engine.held_since.empty());
    sample(0.9f);
    EXPECT_EQ(view.rule_engine.held_since.at({id, "::pc"}).since, static_cast<uint64_t>(start + 61));
}

// A disk rule that fires while the Disk and network page traces starts no second kernel session;
// with the page left, it starts its own.
TEST(AppLife, AFiringDiskRuleStartsNoSecondKernelSession) {
    struct Case {
        const char* label;
        PageId page;
        int page_sessions;
        int short_sessions;
    };
    const Case cases[] = {
        {"the page traces", PageId::DiskAndNetwork, 1, 0},
        {"the page is not shown", PageId::Monitor, 0, 1},
    };
    for (const Case& c : cases) {
        const ScratchFolder folder;
        UiGlobalsHolder globals;
        View view;
        view.globals = &globals;
        view.elevated = view.rule_context.elevated = true;
        view.own_pid = view.rule_context.own_pid = 1;
        view.rules.path = folder.file("rules.txt");
        view.run_later = [](std::function<void(View&)>, uint32_t) {};
        const int64_t now = 1'700'000'000;
        view.action_ops = system_action_ops();
        view.action_ops.now = [now] { return unix_seconds_to_file_time(now); };
        int page_sessions = 0, short_sessions = 0;
        const auto counted = [](int& count) {
            return [&count](const std::string& name, const TraceOptions& options) -> TraceStart {
                ++count;
                TraceCalls calls;
                calls.stop = [](const std::string&) { return 0u; };
                return TraceSession(name, new_shared_trace_state(options.pids), calls);
            };
        };
        view.traffic.sources.tracing_present = true;  // a system with event tracing
        view.traffic.sources.start_session = counted(page_sessions);
        view.traffic.sources.read_connections = [] { return std::optional<ConnectionTable>(ConnectionTable{}); };
        view.traffic.sources.drive_map = [] { return std::vector<DriveDevice>{}; };
        view.traffic.sources.link_text = [] { return std::string(); };
        view.traffic.state.tab = TrafficTab::Connections;  // watches every app's network
        view.start_short_trace_session = counted(short_sessions);
        switch_page(view, c.page);

        SampleMessage message;
        message.not_first = true;
        AppGroup copier = line("copier");
        copier.name = "Copier";
        copier.members[0].pid = 40;
        copier.io_bytes_per_sec = 100 * 1'048'576;
        message.snapshot.apps = {copier};
        apply_sample(view, SampleMessage(message));
        // The disk rule's condition has held for ten minutes by the next sample.
        Rule rule = starting_rule(RuleWho{RuleWho::Any, {}, {}});
        rule.resource = RuleResource::Disk;
        rule.amount = 0;
        rule.on = true;
        const uint64_t id = add_rule(view.rules, rule);
        view.rule_engine.last_rule_check = now;
        view.rule_engine.held_since[{id, "copier"}] = {now - 600, now};
        apply_sample(view, std::move(message));

        ASSERT_EQ(view.rules.rules[0].fired.size(), 1u) << c.label;
        EXPECT_EQ(page_sessions, c.page_sessions) << c.label;
        EXPECT_EQ(short_sessions, c.short_sessions) << c.label;
        EXPECT_EQ(view.short_trace.has_value(), c.short_sessions == 1) << c.label;
        view.short_trace.reset();
        view.traffic.state.session.reset();
    }
}

TEST(AppLife, OpenRequestsShowTheWindowOnTheirPage) {
    View view;
    int shown = 0, quits = 0;
    view.show_window = [&] { ++shown; };
    view.quit = [&] { ++quits; };
    view.window_hidden = true;
    apply_open_request(view, {"rules", std::nullopt, std::nullopt});
    EXPECT_EQ(view.current_page, PageId::Rules);
    EXPECT_FALSE(view.window_hidden);
    apply_open_request(view, {"rules", "C:\\a.txt", std::nullopt});
    EXPECT_EQ(view.current_page, PageId::LockedFiles);
    EXPECT_EQ(view.locked.page.path, "C:\\a.txt");  // started at once: no lookup ran
    EXPECT_EQ(shown, 2);
    apply_open_request(view, {"log", std::nullopt, CopyStamp{"2.0", 1}});
    EXPECT_EQ(quits, 1);
    apply_open_request(view, {"log", std::nullopt, std::nullopt, true});
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(view.current_page, PageId::LockedFiles);

    // Elevated, a request for another host's file (handed over by any program of the user) is
    // not looked up: the copy would reach it with the administrator's credentials.
    view.elevated = true;
    apply_open_request(view, {"rules", "\\\\host\\share\\f.txt", std::nullopt});
    EXPECT_EQ(view.current_page, PageId::Rules);
    EXPECT_EQ(view.locked.page.path, "C:\\a.txt");
    apply_open_request(view, {"rules", "C:\\b.txt", std::nullopt});
    EXPECT_EQ(view.current_page, PageId::LockedFiles);
}

// A newer build can ask for the take-over as soon as the record is written, before this copy
// has started watching: the request must still arrive.
TEST(AppLife, ARequestSentBeforeTheWatcherStartsArrives) {
    ScratchFolder folder;
    InstanceLaunch launch;
    launch.folder = folder.path();
    launch.stamp = {"1.0.0", 1};
    launch.self = {own_process_id(), launch.stamp, own_program_path()};
    AppLife life;
    life.data_folder = folder.path();
    life.claim = claim_single_instance(launch);
    ASSERT_NE(life.claim, nullptr);
    OpenRequest take_over;
    take_over.take_over = CopyStamp{"1.0.0", 2};
    EXPECT_EQ(write_open_request(folder.path(), take_over), std::nullopt);

    int quits = 0;
    auto view = std::make_unique<View>();
    view->quit = [&] { ++quits; };
    life.ui.set_view(std::move(view));
    life.ui.open_posting();
    ASSERT_TRUE(start_instance_watcher(life, launch.stamp).ok());
    EXPECT_TRUE(spin_until([&] { return quits == 1; }));
    life.claim->stop_waiting();
    life.watcher_thread.join();
    life.ui.close_posting();
}

namespace {

// Counts the close events a window gets, and refuses them as a close to the tray would.
class CloseRefuser : public QObject {
public:
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        ++closes;
        event->ignore();
        return true;
    }
};

}  // namespace

// The take-over above can be applied while the program is still starting, before its event
// loop runs: the quit must still end the loop once it starts, and a window that stays open on
// a close (to the notification area) neither sees a close nor keeps the program running.
TEST(AppLife, AQuitAskedBeforeTheLoopRunsEndsItWithoutClosingTheWindow) {
    QWindow window;
    CloseRefuser refuser;
    window.installEventFilter(&refuser);
    window.show();
    quit_event_loop();
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    bound.start(120'000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(refuser.closes, 0);
}

TEST(AppLife, SamplingRateFollowsTheWindow) {
    SamplerControl control;
    EXPECT_FALSE(update_sampling_rate(control, false, false));  // fast stays fast
    EXPECT_FALSE(update_sampling_rate(control, true, false));   // minimised: slow
    EXPECT_FALSE(control.fast);
    EXPECT_TRUE(update_sampling_rate(control, false, false));  // restored: fast, wake it
    EXPECT_TRUE(control.fast);
    EXPECT_FALSE(update_sampling_rate(control, false, true));  // hidden: slow
    EXPECT_FALSE(control.fast);
}

// The shutdown with a live sampler, a result still queued, and the objects held.
void run_shutdown(bool record_names_us) {
    ScratchFolder folder;
    AppLife life;
    life.data_folder = folder.path();
    life.own_pid = own_process_id();
    const InstanceNames names = instance_object_names(folder.path());
    ClaimResult claim = try_claim_instance(folder.path(), names.mutex, names.event);
    ASSERT_EQ(claim.attempt, ClaimAttempt::Claimed);
    life.claim = std::move(claim.claim);
    const uint32_t named_pid = record_names_us ? life.own_pid : life.own_pid + 1;
    write_bytes(folder.file("instance.txt"), instance_record_text({named_pid, {"1.0.0", 1}, ""}));
    life.sampler_shared->marks.path = folder.file("seen.txt");

    auto view = std::make_unique<View>();
    view->action_log = load_action_log(folder.file("actions.log"));
    life.ui.set_view(std::move(view));
    life.ui.open_posting();
    ASSERT_TRUE(start_instance_watcher(life, {"1.0.0", 1}).ok());

    std::atomic<int> ticks = 0;
    // Held only by the sampler's copy of its sources: gone once the sampler thread has ended.
    auto sampler_token = std::make_shared<int>(0);
    const std::weak_ptr<int> sampler_alive = sampler_token;
    SamplerSources sources = system_sampler_sources(nullptr, *life.sampler_control);
    sources.take = [&ticks, token = std::move(sampler_token)](const SamplerOptions&, bool) {
        ++ticks;
        Snapshot snapshot;
        snapshot.apps.push_back(line("app" + std::to_string(ticks.load())));
        return snapshot;
    };
    ASSERT_TRUE(start_sampler(life, std::exchange(sources, {})).ok());
    ASSERT_TRUE(spin_until([&] { return ticks >= 2; }));

    // A worker's result that writes the action log, queued while the loop is no longer run.
    life.ui.post_to_ui([](View& view) {
        LogEntry entry;
        entry.when = file_time_now();
        entry.name = "Notes";
        entry.text = "Repaired the notes cache";
        log_append(view.action_log, entry);
    });
    // Under load the sampler may not have ended within the shutdown's wait: it ends at its stop.
    shut_down(life);
    if (life.sampler_thread.joinable()) life.sampler_thread.join();
    const int ticks_at_end = ticks;

    EXPECT_NE(read_bytes(folder.file("actions.log")).find("Repaired the notes cache"), std::string::npos);
    // Every sample taken before the save is in seen.txt, and none follows it.
    const std::string seen = read_bytes(folder.file("seen.txt"));
    for (int i = 1; i <= ticks_at_end; ++i)
        EXPECT_NE(seen.find("app" + std::to_string(i)), std::string::npos) << i;
    // The sampler has ended, so it can take no sample after the save.
    EXPECT_TRUE(sampler_alive.expired());
    EXPECT_EQ(ticks, ticks_at_end);
    EXPECT_EQ(exists(folder.file("instance.txt")), !record_names_us);
    // The objects are closed: a later launch finds no copy.
    EXPECT_FALSE(instance_mutex_held(folder.path(), names.mutex));
}

TEST(AppLife, ShutdownWritesQueuedResultsAndStopsTheSamplerFirst) { run_shutdown(true); }

TEST(AppLife, ShutdownKeepsAnInstanceFileOfAnotherProcess) { run_shutdown(false); }

// A quit does not wait for a tick stuck in a slow system call (the service list under Wine takes
// seconds): the files are saved and the single-instance objects closed while the tick still
// runs; the caller then ends the process.
TEST(AppLife, ShutdownDoesNotWaitForATickInProgress) {
    ScratchFolder folder;
    AppLife life;
    life.data_folder = folder.path();
    life.own_pid = own_process_id();
    const InstanceNames names = instance_object_names(folder.path());
    ClaimResult claim = try_claim_instance(folder.path(), names.mutex, names.event);
    ASSERT_EQ(claim.attempt, ClaimAttempt::Claimed);
    life.claim = std::move(claim.claim);
    write_bytes(folder.file("instance.txt"), instance_record_text({life.own_pid, {"1.0.0", 1}, ""}));
    life.sampler_shared->marks.path = folder.file("seen.txt");
    life.ui.set_view(std::make_unique<View>());
    life.ui.open_posting();
    ASSERT_TRUE(start_instance_watcher(life, {"1.0.0", 1}).ok());

    std::atomic<int> ticks = 0;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    SamplerSources sources = system_sampler_sources(nullptr, *life.sampler_control);
    sources.take = [&ticks, released](const SamplerOptions&, bool) {
        // The third tick stays inside its reading until the test lets it go.
        if (++ticks == 3) released.wait();
        Snapshot snapshot;
        snapshot.apps.push_back(line("app" + std::to_string(ticks.load())));
        return snapshot;
    };
    ASSERT_TRUE(start_sampler(life, std::exchange(sources, {})).ok());
    ASSERT_TRUE(spin_until([&] { return ticks >= 3; }));

    // A shutdown that waited for the tick would wait for ever: a watchdog lets the tick go after
    // the tests' generous wait, and says so.
    std::mutex lock;
    std::condition_variable changed;
    bool shut = false;
    bool released_by_watchdog = false;
    std::thread watchdog([&] {
        std::unique_lock hold(lock);
        if (!changed.wait_for(hold, generous_wait, [&] { return shut; })) released_by_watchdog = true;
        hold.unlock();
        release.set_value();
    });
    shut_down(life);
    const bool sampler_joined = !life.sampler_thread.joinable();
    {
        std::lock_guard hold(lock);
        shut = true;
    }
    changed.notify_all();
    watchdog.join();
    life.sampler_thread.join();
    EXPECT_FALSE(released_by_watchdog);
    EXPECT_FALSE(sampler_joined);
    EXPECT_NE(read_bytes(folder.file("seen.txt")).find("app2"), std::string::npos);
    EXPECT_FALSE(exists(folder.file("instance.txt")));
    EXPECT_FALSE(instance_mutex_held(folder.path(), names.mutex));
}

// The history's file work runs on the sampler thread: while one tick's history work is held up,
// as by a disk that sleeps through a flush, the window still gets that tick's sample.
TEST(AppLife, HistoryWorkThatBlocksLeavesTheWindowItsSample) {
    ScratchFolder folder;
    AppLife life;
    auto owned = std::make_unique<View>();
    View& view = *owned;
    view.history_recorder = open_history_recorder(folder.path(), 7);
    // The recorder's clock stands in for the slow disk: its first reading, in the first
    // recorded tick, waits until the test releases it, or for two minutes, a bound only a fault
    // reaches (a window that waited on the recording would then go on, and the check fail).
    std::mutex gate;
    std::condition_variable opened;
    bool released = false;
    std::atomic<bool> blocking = false;
    bool armed = true;  // read on the recording thread only
    view.history_recorder->recorder.monotonic = [&] {
        if (armed) {
            armed = false;
            blocking = true;
            std::unique_lock hold(gate);
            opened.wait_for(hold, std::chrono::minutes(2), [&] { return released; });
            blocking = false;
        }
        return monotonic_seconds();
    };
    // The second tick is the first one recorded. Its sample is posted before it is recorded, so
    // the window may have it before the recording blocks, or while it blocks, not after.
    bool second_applied = false;
    view.sample_applied = [&] {
        if (view.latest && view.latest->apps.front().key == "app2") second_applied = true;
    };
    life.ui.set_view(std::move(owned));
    life.ui.open_posting();

    std::atomic<int> ticks = 0;
    SamplerSources sources = system_sampler_sources(nullptr, *life.sampler_control);
    sources.take = [&](const SamplerOptions&, bool) {
        Snapshot snapshot;
        snapshot.apps.push_back(line("app" + std::to_string(++ticks)));
        return snapshot;
    };
    ASSERT_TRUE(start_sampler(life, sources).ok());
    EXPECT_TRUE(spin_until([&] { return second_applied && blocking; }));
    {
        std::lock_guard hold(gate);
        released = true;
    }
    opened.notify_all();
    life.sampler_control->stop();
    life.sampler_thread.join();
    life.ui.with_view(close_history_recorder);
}
