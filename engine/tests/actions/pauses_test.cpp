// Timed pauses and the safe stop, over a fake system and clocks.
#include "actions/pauses.h"

#include <gtest/gtest.h>

#include "actions/fake_action_ops.h"

namespace {

using K = ActionKind;
// One minute in the 100-nanosecond ticks that t0 and the log's times use: 60 s × 10,000,000 =
// 600,000,000. The expected timer delays below divide a span of ticks by 10,000 to get
// milliseconds.
constexpr uint64_t minute = 600'000'000;
// A fixed start time in the same ticks; the fake clock is set to it and every pause entry is
// logged at it.
constexpr uint64_t t0 = 133'000'000'000'000'000;

// Gives the process start_time 1000 + pid, so pid 10 has the identity {10, 1010} that the pause
// entries and the fake's gone list name.
ProcessInfo paused_member(uint32_t pid, std::string name) {
    ProcessInfo p;
    p.pid = pid;
    p.start_time = 1000 + pid;
    p.name = name;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = name + ".exe";
    facts->image_path = "C:\\Apps\\" + facts->name;
    facts->command_line = facts->name;
    p.facts = facts;
    return p;
}

// One app line, Editor, whose single member is pid 10, wired to a fake system; woken counts calls
// of the context's wake_sampler, so a test can see whether ending a pause asked for a fresh
// sample.
struct PauseWorld {
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
    ActionLog log;
    Snapshot snapshot;
    // context holds a reference to log, so log has to be declared before it, as it is here.
    ActionContext context{log};
    ActionState state;
    int woken = 0;

    PauseWorld() {
        AppGroup line;
        line.key = "editor";
        line.name = "Editor";
        line.members = {paused_member(10, "Editor")};
        line.lead_pid = 10;
        line.facts = line.members[0].facts;
        snapshot.apps.push_back(line);
        context.snapshot = &snapshot;
        context.own_pid = 1;
        context.ops = fake_ops(fake);
        // The lambda captures this, so a PauseWorld must stay where it was built: a copy or move
        // would leave the hook counting into the old object.
        context.wake_sampler = [this] { ++woken; };
        fake->now = t0;
    }

    // Appends a pause entry for Editor's process {10, 1010} and returns the id log_append assigns.
    // until is the tick at which the pause is due to end; until 0 with 0 minutes is a pause that
    // lasts until it is resumed.
    uint64_t pause(uint64_t until, uint32_t minutes) {
        LogEntry entry;
        entry.when = t0;
        entry.action = LogAction{K::Pause, minutes};
        entry.name = "Editor";
        entry.pids = {{10, 1010}};
        entry.text = "Paused Editor.";
        entry.until = until;
        entry.undo = UndoResume{};
        return log_append(log, entry);
    }
};

}  // namespace

// Trace of the delay: the 5-minute pause is 5 × 600,000,000 ticks away, which is 300,000 ms, plus
// 200 gives 300,200. The 25-hour pause would give 90,000,200 but yields 86,400,200, so the wait is
// held to one day before the 200 ms is added. A due or overdue pause still gives 200, never zero.
TEST(PauseTimer, DelayOfTheEarliestPendingPause) {
    PauseWorld world;
    EXPECT_EQ(pause_timer_delay_ms(world.log, t0), std::nullopt);
    world.pause(0, 0);  // until resumed: no timer
    EXPECT_EQ(pause_timer_delay_ms(world.log, t0), std::nullopt);
    const uint64_t late = world.pause(t0 + 25 * 60 * minute, 1500);
    EXPECT_EQ(pause_timer_delay_ms(world.log, t0), 86'400'200u);
    world.pause(t0 + 5 * minute, 5);
    EXPECT_EQ(pause_timer_delay_ms(world.log, t0), 300'200u);
    EXPECT_EQ(pause_timer_delay_ms(world.log, t0 + 5 * minute), 200u);      // due now
    EXPECT_EQ(pause_timer_delay_ms(world.log, t0 + 50 * minute), 200u);     // overdue
    // Undoing the far pause leaves the 5-minute one as the earliest, so the delay stays 300,200.
    ASSERT_TRUE(undo_entry(world.context, late, std::nullopt, true));
    EXPECT_EQ(pause_timer_delay_ms(world.log, t0), 300'200u);
}

TEST(PauseTimer, TwoPausesEndInOrder) {
    PauseWorld world;
    const uint64_t five = world.pause(t0 + 5 * minute, 5);
    const uint64_t hour = world.pause(t0 + 60 * minute, 60);
    // One tick past the first pause's end, so only that pause is due.
    world.fake->now = t0 + 5 * minute + 1;
    EXPECT_EQ(end_timed_pauses(world.context), 1u);
    EXPECT_EQ(world.woken, 1);
    // The resume entry is found through the pause entry it undoes.
    const std::optional<LogEntry> resumed = log_undone_by(world.log, five);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->note, "The pause was over.");
    EXPECT_FALSE(log_undone_by(world.log, hour));
    // 55 minutes minus one tick remain on the hour pause; integer division by 10,000 drops the
    // partial millisecond before the 200 ms margin is added.
    EXPECT_EQ(pause_timer_delay_ms(world.log, world.fake->now), (55 * minute - 1) / 10'000 + 200);

    EXPECT_EQ(end_timed_pauses(world.context), 0u);  // never twice for the same entry
    // woken stays at 1: a pass that ends nothing does not wake the sampler.
    EXPECT_EQ(world.woken, 1);
}

TEST(PauseTimer, ADuePauseWhoseProcessEndedIsClosed) {
    PauseWorld world;
    const uint64_t five = world.pause(t0 + 5 * minute, 5);
    // The fake reports the paused identity {10, 1010} as ended, so there is nothing to resume and
    // the entry is closed with a different note.
    world.fake->gone = {{10, 1010}};
    world.fake->now = t0 + 6 * minute;
    EXPECT_EQ(end_timed_pauses(world.context), 1u);
    ASSERT_TRUE(log_undone_by(world.log, five));
    EXPECT_EQ(log_undone_by(world.log, five)->note, "It had already ended.");
    // With the only timed pause closed, no timer is pending.
    EXPECT_EQ(pause_timer_delay_ms(world.log, world.fake->now), std::nullopt);
}

// A pause until resumed (until 0) outlives the exit; both the overdue pause and the future timed
// pause are resumed, each with the same closing note.
TEST(PauseTimer, AtExitOnlyTimedPausesAreResumed) {
    PauseWorld world;
    const uint64_t forever = world.pause(0, 0);
    const uint64_t due = world.pause(t0 - minute, 5);
    const uint64_t hour = world.pause(t0 + 59 * minute, 60);
    end_pauses_at_exit(world.context);
    EXPECT_FALSE(log_undone_by(world.log, forever));
    for (const uint64_t id : {due, hour}) {
        const std::optional<LogEntry> resumed = log_undone_by(world.log, id);
        ASSERT_TRUE(resumed);
        EXPECT_EQ(resumed->note, "Varnoke was closing. A timed pause cannot outlast it.");
    }
    // Three pause entries plus the two resume entries.
    EXPECT_EQ(world.log.entries.size(), 5u);
}

TEST(SafeStop, WaitsPromptsOnceAndLogsTheClose) {
    PauseWorld world;
    // Restart facts let the final entry carry an UndoStart, so the closed program can be started
    // again from it.
    world.fake->facts = RestartFacts{"C:\\e.exe", "e.exe", std::nullopt, false};
    // The request starts a wait and shows a persistent notice with a single button; nothing is
    // logged yet.
    request_close(world.context, world.state, "editor", 0);
    ASSERT_TRUE(world.state.wait);
    ASSERT_TRUE(world.state.notice);
    EXPECT_EQ(world.state.notice->title, "Asked Editor to close.");
    EXPECT_EQ(world.state.notice->body, "Waiting up to 10 seconds for it to close.");
    EXPECT_EQ(world.state.notice->buttons, (std::vector<NoticeButton>{{"Stop waiting", code_stop_waiting}}));
    EXPECT_TRUE(world.state.notice->persistent);

    // A second request is refused and changes nothing.
    request_close(world.context, world.state, "editor", 10);
    // The refusal goes to state.last, while wait and notice stay those of the first request.
    ASSERT_TRUE(world.state.last);
    EXPECT_EQ(world.state.last->text,
              "Varnoke is already waiting for another program to close. Answer that one first.");
    EXPECT_EQ(world.state.notice->title, "Asked Editor to close.");

    // Half a second before the 10-second wait counts as over, a tick leaves the prompt unshown.
    world.fake->monotonic = 109.5;
    safe_stop_tick(world.context, world.state);
    EXPECT_FALSE(world.state.wait->prompted);
    // At 110.0 the tick marks the wait prompted and turns the notice into the still-running prompt
    // with an end and a leave button.
    world.fake->monotonic = 110.0;
    safe_stop_tick(world.context, world.state);
    EXPECT_TRUE(world.state.wait->prompted);
    EXPECT_EQ(world.state.notice->title, "Editor is still running.");
    EXPECT_EQ(world.state.notice->body,
              "If it asked about unsaved work, answer it in its window. If it is stuck, ending it is the way out. "
              "Varnoke has no notes on whether it keeps unsaved work. Many programs keep nothing.");
    EXPECT_EQ(world.state.notice->buttons, (std::vector<NoticeButton>{{"End it now", code_end_now, true},
                                                                     {"Leave it running", code_leave_running}}));
    // Overwriting the title shows whether a later tick rewrites the notice; once prompted is set,
    // it does not.
    world.state.notice->title = "marked";
    world.fake->monotonic = 110.5;
    safe_stop_tick(world.context, world.state);
    EXPECT_EQ(world.state.notice->title, "marked");  // the prompt is shown once
    // Nothing is logged while the wait lasts, prompted or not.
    EXPECT_TRUE(world.log.entries.empty());

    // It closes after the prompt.
    world.fake->gone = {{10, 1010}};
    safe_stop_tick(world.context, world.state);
    EXPECT_FALSE(world.state.wait);
    ASSERT_EQ(world.log.entries.size(), 1u);
    const LogEntry& entry = world.log.entries[0];
    EXPECT_EQ(entry.text, "Asked Editor to close. It closed.");
    EXPECT_EQ(entry.note, "It closed by itself.");
    EXPECT_EQ(entry.action, (LogAction{K::SafeStop, 0}));
    EXPECT_TRUE(std::holds_alternative<UndoStart>(entry.undo));
    EXPECT_EQ(world.state.notice->title, "Editor closed.");
    EXPECT_EQ(world.state.notice->buttons,
              (std::vector<NoticeButton>{{"Start again", code_start_again}, {"Action log", code_action_log}}));
    EXPECT_FALSE(world.state.notice->persistent);
    EXPECT_EQ(world.woken, 1);
}

// Each close result makes request_close give up at once: no wait, no notice, only a message in
// state.last and an empty log.
TEST(SafeStop, NoWindowOrNoPostLogsNothing) {
    struct Case {
        CloseRequestResult close;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, false}, "It has no window to close any more."},
        {{2, 0, false},
         "Windows would not pass the request on. A program running with administrator rights only takes it from one "
         "that has them too."},
    };
    // A fresh world per case, so no wait or message carries over from the previous case.
    for (const Case& test : cases) {
        PauseWorld world;
        world.fake->close = test.close;
        request_close(world.context, world.state, "editor", 0);
        EXPECT_FALSE(world.state.wait);
        EXPECT_FALSE(world.state.notice);
        ASSERT_TRUE(world.state.last);
        EXPECT_EQ(world.state.last->text, test.text);
        EXPECT_TRUE(world.log.entries.empty());
    }
}

TEST(SafeStop, LeaveItRunningAndEndItNow) {
    PauseWorld world;
    request_close(world.context, world.state, "editor", 0);
    // Leaving it running ends the wait at once and logs the request with a note but with no undo.
    finish_safe_stop(world.context, world.state);
    EXPECT_FALSE(world.state.wait);
    EXPECT_FALSE(world.state.notice);
    ASSERT_EQ(world.log.entries.size(), 1u);
    EXPECT_EQ(world.log.entries[0].text, "Asked Editor to close.");
    EXPECT_EQ(world.log.entries[0].note, "It was still running. Left as it was.");
    EXPECT_FALSE(has_undo(world.log.entries[0].undo));

    // The fake's undo data for the end, so the resulting entry can start the program again.
    world.fake->undo = UndoStart{"C:\\e.exe", "e.exe", std::nullopt, false};
    request_close(world.context, world.state, "editor", 0);
    // Ending now applies a single End to the line's one member, with the lead identity {10, 1010}
    // given as the restart, then logs and notifies "Ended Editor."
    end_safe_stop_now(world.context, world.state);
    EXPECT_FALSE(world.state.wait);
    ASSERT_EQ(world.fake->applied.size(), 1u);
    EXPECT_EQ(world.fake->applied[0].kind, K::End);
    EXPECT_EQ(world.fake->applied[0].ids, (std::vector<ProcessId>{{10, 1010}}));
    EXPECT_EQ(world.fake->applied[0].restart, (std::optional<ProcessId>{{10, 1010}}));
    EXPECT_EQ(world.log.entries.back().text, "Ended Editor.");
    ASSERT_TRUE(world.state.notice);
    EXPECT_EQ(world.state.notice->title, "Ended Editor.");
}

TEST(SafeStop, APausedProgramIsSaidToBeUnableToAnswer) {
    PauseWorld world;
    // A suspended member changes the waiting text and the prompt's body; the prompt's buttons stay
    // the same.
    world.snapshot.apps[0].members[0].suspended = true;
    request_close(world.context, world.state, "editor", 0);
    ASSERT_TRUE(world.state.notice);
    EXPECT_EQ(world.state.notice->body, "It is paused, so it cannot answer until it is resumed. Waiting up to 10 seconds.");
    world.fake->monotonic = 110.0;
    safe_stop_tick(world.context, world.state);
    EXPECT_EQ(world.state.notice->title, "Editor is still running.");
    EXPECT_EQ(world.state.notice->body,
              "It is paused, so it could not answer. Resume it to let it close with its work, or end it. "
              "Varnoke has no notes on whether it keeps unsaved work. Many programs keep nothing.");
    EXPECT_EQ(world.state.notice->buttons, (std::vector<NoticeButton>{{"End it now", code_end_now, true},
                                                                     {"Leave it running", code_leave_running}}));
}
