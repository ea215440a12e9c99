/*
 * Tests run_repair and repair_log_entry. As the expected messages show, repair 0 restarts
 * Explorer, 1 restarts the audio service and 2 resets the graphics driver, each worked through a
 * RepairCalls table. repair_log_entry turns an outcome into a log entry. FakePc supplies every
 * call: lists of answers given in turn with the last one repeated, flags for success, and a clock
 * that moves only when the repair sleeps. Waits are therefore measured exactly, and no real time
 * passes.
 */
#include "expert/repairs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A fake PC: a clock that moves only when the repair sleeps, and a record of what was done.
struct FakePc {
    std::chrono::steady_clock::time_point clock{};
    std::vector<uint32_t> shell_pids;  // answers in turn; the last one repeats
    size_t shell_asked = 0;
    bool end_ok = true;
    std::vector<uint32_t> ended;
    // When left empty, starting Explorer succeeds with pid 1.
    std::optional<Result<uint32_t>> explorer_start;
    bool explorer_started = false;
    ServiceOpening opening = ServiceOpening::Opened;
    std::vector<std::optional<bool>> stopped_answers;  // answers in turn; the last one repeats
    size_t stopped_asked = 0;
    bool start_ok = true;
    bool running = false;
    bool keys_ok = true;

    RepairCalls calls() {
        RepairCalls c;
        // min holds the index on the last answer once the list is used up.
        c.shell_pid = [this] { return shell_pids[std::min(shell_asked++, shell_pids.size() - 1)]; };
        c.end_process = [this](uint32_t pid) {
            ended.push_back(pid);
            return end_ok;
        };
        c.start_explorer = [this] {
            explorer_started = true;
            return explorer_start ? *explorer_start : Result<uint32_t>(1u);
        };
        c.open_audio_service = [this] {
            ServiceCalls s;
            s.opening = opening;
            // Stop always reports failure, so these cases turn on what stopped, start and running
            // report.
            s.stop = [] { return false; };
            s.stopped = [this] { return stopped_answers[std::min(stopped_asked++, stopped_answers.size() - 1)]; };
            s.start = [this] { return start_ok; };
            s.running = [this] { return running; };
            return s;
        };
        c.send_reset_keys = [this] { return keys_ok; };
        // Sleeping adds the span to the fake clock, which is the only way its time moves.
        c.sleep = [this](std::chrono::milliseconds span) { clock += span; };
        c.now = [this] { return clock; };
        return c;
    }
};

TEST(Repairs, RestartExplorer) {
    struct Case {
        std::vector<uint32_t> shell;
        bool end_ok;
        bool is_admin;
        std::optional<Result<uint32_t>> start;
        const char* message;
        bool ok;
        bool started;
    };
    // Pid 0 means no taskbar was found. The answers 50, 0, 50, 60 end with a new shell, so the
    // repair counts as done without starting Explorer. For an administrator the repair does not
    // start Explorer itself and asks the user to; otherwise it starts Explorer and passes on the
    // error code when that fails.
    const Case cases[] = {
        {{0}, true, false, std::nullopt, "Varnoke cannot find Windows Explorer's taskbar.", false, false},
        {{50}, false, false, std::nullopt, "Windows did not let Varnoke end Explorer.", false, false},
        {{50, 0, 50, 60}, true, false, std::nullopt, "Explorer restarted.", true, false},
        {{50}, true, true, std::nullopt,
         "Explorer did not come back by itself. Start it from Task Manager: File, Run new task, explorer.", false, false},
        {{50}, true, false, std::nullopt, "Explorer restarted.", true, true},
        {{50}, true, false, Result<uint32_t>(Error{"refused", 740}), "Varnoke could not start Explorer again (error 740).",
         false, true},
    };
    for (const Case& c : cases) {
        FakePc pc;
        pc.shell_pids = c.shell;
        pc.end_ok = c.end_ok;
        pc.explorer_start = c.start;
        const RepairOutcome outcome = run_repair(c.is_admin, 0, pc.calls());
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.ok, c.ok) << c.message;
        EXPECT_EQ(pc.explorer_started, c.started) << c.message;
        // Each run ends at most one process.
        EXPECT_LE(pc.ended.size(), 1u);
    }
    // Explorer that does not come back is waited for 8 s, no longer.
    FakePc pc;
    // The shell keeps answering 50, so the repair waits the full 8 s on the fake clock.
    pc.shell_pids = {50};
    run_repair(false, 0, pc.calls());
    EXPECT_EQ(pc.clock.time_since_epoch(), std::chrono::seconds(8));
}

TEST(Repairs, RestartAudioAndResetGraphics) {
    struct Case {
        ServiceOpening opening;
        std::vector<std::optional<bool>> stopped;
        bool start_ok;
        bool running;
        const char* message;
    };
    // Each opening failure has its own message. A nullopt from stopped still leads on to the
    // start, and a failed start still counts as restarted when the service reports itself running.
    const Case cases[] = {
        {ServiceOpening::NoManager, {true}, true, false, "Windows' service manager did not answer."},
        {ServiceOpening::Denied, {true}, true, false, "Needs administrator rights."},
        {ServiceOpening::NotFound, {true}, true, false, "Windows did not find the service."},
        {ServiceOpening::Opened, {false, true}, true, false, "The audio service restarted."},
        {ServiceOpening::Opened, {false}, false, false, "The service stopped but did not start again."},
        {ServiceOpening::Opened, {false}, false, true, "The audio service restarted."},
        {ServiceOpening::Opened, {std::nullopt}, true, false, "The audio service restarted."},
    };
    for (const Case& c : cases) {
        FakePc pc;
        pc.opening = c.opening;
        pc.stopped_answers = c.stopped;
        pc.start_ok = c.start_ok;
        pc.running = c.running;
        EXPECT_EQ(run_repair(true, 1, pc.calls()).message, c.message);
        // The fake clock shows the wait for the stop ends by about 10 s.
        EXPECT_LE(pc.clock.time_since_epoch(), std::chrono::milliseconds(10200)) << "the stop is waited for 10 s";
    }

    FakePc pc;
    // The graphics reset succeeds or fails on whether the keys were taken.
    EXPECT_EQ(run_repair(false, 2, pc.calls()).message, "Windows was asked to reset the graphics driver.");
    pc.keys_ok = false;
    const RepairOutcome failed = run_repair(false, 2, pc.calls());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Windows did not take the keys.");
}

TEST(Repairs, LogEntries) {
    // The third member is the repair number, and 42 becomes the entry's time.
    LogEntry entry = repair_log_entry({"Explorer restarted.", true, 0}, 42);
    EXPECT_EQ(entry.name, "Windows Explorer");
    EXPECT_EQ(entry.image, "explorer.exe");
    EXPECT_EQ(entry.text, "Restart Explorer.");
    EXPECT_EQ(entry.note, "Explorer restarted.");
    EXPECT_EQ(entry.when, 42u);
    EXPECT_EQ(entry.total, 1u);
    EXPECT_FALSE(entry.action);
    entry = repair_log_entry({"Windows did not take the keys.", false, 2}, 42);
    EXPECT_EQ(entry.name, "The graphics driver");
    EXPECT_EQ(entry.image, "");
    // A failed outcome's text begins "Could not do it: " and names the repair in lower case.
    EXPECT_EQ(entry.text, "Could not do it: reset graphics driver");
    // The audio entry gives the service name Audiosrv as its image.
    EXPECT_EQ(repair_log_entry({"Needs administrator rights.", false, 1}, 1).image, "Audiosrv");
}

}  // namespace
