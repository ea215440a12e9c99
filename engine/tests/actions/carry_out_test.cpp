// Carrying out an action: the entry act_and_log writes, the notice, the detail panel's codes.
#include "actions/carry_out.h"

#include <gtest/gtest.h>

#include <limits>

#include "actions/fake_action_ops.h"

namespace {

using K = ActionKind;

// Each member gets start time 1000 + pid, so member(10) has the identity {10, 1010} that the
// checks below expect. Its facts name is the name with ".exe" added.
ProcessInfo member(uint32_t pid, std::string name, bool critical = false) {
    ProcessInfo p;
    p.pid = pid;
    p.start_time = 1000 + pid;
    p.name = name;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = name + ".exe";
    facts->critical = critical;
    p.facts = facts;
    return p;
}

// The lead pid and the facts come from the first member, so members must not be empty.
AppGroup line_of(std::string key, std::string name, std::vector<ProcessInfo> members) {
    AppGroup line;
    line.key = std::move(key);
    line.name = std::move(name);
    line.members = std::move(members);
    line.lead_pid = line.members.front().pid;
    line.facts = line.members.front().facts;
    return line;
}

// A fresh world for each case holds two lines: "editor" with pid 10 and "core" with pid 20, whose
// one member is critical. context is declared after log, so log already exists when context is
// built from it. ops close over the same FakeSystem that the test inspects.
struct World {
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
    ActionLog log;
    Snapshot snapshot;
    ActionContext context{log};
    ActionState state;

    World() {
        snapshot.cpu_count = 8;
        snapshot.apps.push_back(line_of("editor", "Editor", {member(10, "Editor")}));
        snapshot.apps.push_back(line_of("core", "Core part", {member(20, "Core part", true)}));
        context.snapshot = &snapshot;
        context.own_pid = 1;
        context.ops = fake_ops(fake);
    }
};

}  // namespace

// Each case calls act_and_log with the same three identities and checks the one entry it writes. A
// timed pause gets until = now + value × 600,000,000, so 5 at 1000 gives 3,000,001,000. At most −
// 10 with 60, until stops at most instead of wrapping. A pause whose three identities are all gone
// gets until 0. A Denied failure records error 5 and marks the summary failed.
TEST(ActAndLog, WritesTheEntryOfTheOperation) {
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    const ProcessId a{10, 1}, b{11, 1}, c{12, 1};
    struct Case {
        const char* name;
        ActionKind kind;
        uint32_t value;
        uint64_t now;
        std::vector<ProcessId> gone;
        std::vector<ProcessFailure> failures;
        std::optional<RuleRef> rule;
        uint64_t until;
        uint32_t error;
        bool failed;
        std::string note_end;
    };
    const Case cases[] = {
        {"timed pause", K::Pause, 5, 1000, {}, {}, std::nullopt, 1000 + 5 * 600'000'000ULL, 0, false, ""},
        {"pause until resumed", K::Pause, 0, 1000, {}, {}, std::nullopt, 0, 0, false, ""},
        {"until saturates", K::Pause, 60, most - 10, {}, {}, std::nullopt, most, 0, false, ""},
        {"a pause that reached nobody is not timed", K::Pause, 5, 1000, {a, b, c}, {}, std::nullopt, 0, 0, false, ""},
        {"denied is error 5", K::End, 0, 1000, {a}, {{b, FailureKind::Denied, 0xC0000022}}, std::nullopt, 0, 5, true, ""},
        {"gone is no failure", K::End, 0, 1000, {a}, {}, std::nullopt, 0, 0, false, ""},
        {"a rule's note", K::LowerPriority, 0, 1000, {}, {}, RuleRef{"Quiet at night", 7, ""}, 0, 0, false,
         " From the rule \u201cQuiet at night\u201d"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        World world;
        world.fake->now = test.now;
        world.fake->gone = test.gone;
        world.fake->failures = test.failures;
        // Every apply in these cases returns UndoResume as its undo data.
        world.fake->undo = UndoResume{};
        const ActionSummary summary =
            act_and_log(world.context, test.kind, test.value, "Editor", "editor.exe", {a, b, c}, std::nullopt, test.rule);
        ASSERT_EQ(world.log.entries.size(), 1u);
        const LogEntry& entry = world.log.entries.front();
        EXPECT_EQ(summary.id, entry.id);
        // total counts every identity passed in, including those found gone.
        EXPECT_EQ(entry.total, 3u);  // the identities given
        EXPECT_EQ(entry.until, test.until);
        EXPECT_EQ(entry.error, test.error);
        EXPECT_EQ(summary.failed, test.failed);
        // An entry made without a rule stores rule 0; otherwise it stores the rule's id, here 7.
        EXPECT_EQ(entry.rule, test.rule ? test.rule->id : 0u);
        EXPECT_EQ(entry.action, (LogAction{test.kind, test.value}));
        EXPECT_EQ(entry.name, "Editor");
        EXPECT_EQ(entry.image, "editor.exe");
        // Only identities reported done go into pids. In "gone is no failure", a is gone, so 2
        // remain.
        EXPECT_EQ(entry.pids.size(), summary.done);
        EXPECT_EQ(summary.text, entry.text);
        EXPECT_EQ(summary.note, entry.note);
        EXPECT_TRUE(entry.note.ends_with(test.note_end)) << entry.note;
    }
}

// The summary's fourth field becomes the notice's entry. On success the body stays empty even
// though the summary has a note, and an UndoStart adds "Start again" (code 2) before "Action log"
// (code 5). On failure the note becomes the body, and an UndoNone leaves only "Action log".
TEST(ActionNotice, ShowsTheSummary) {
    ActionSummary ended{UndoStart{"C:\\e.exe", "e", std::nullopt, false}, "Ended Editor.", "Ended.", 4, 1, false};
    const Notice done = action_notice(ended);
    EXPECT_EQ(done.title, "Ended Editor.");
    EXPECT_EQ(done.body, "");
    EXPECT_EQ(done.tone, tone_done);
    EXPECT_EQ(done.buttons, (std::vector<NoticeButton>{{"Start again", 2}, {"Action log", 5}}));
    EXPECT_EQ(done.entry, 4u);
    EXPECT_FALSE(done.persistent);

    ActionSummary failed{UndoNone{}, "Could not end Editor.", "Windows refused.", 5, 0, true};
    const Notice bad = action_notice(failed);
    EXPECT_EQ(bad.body, "Windows refused.");
    EXPECT_EQ(bad.tone, tone_failed);
    EXPECT_EQ(bad.buttons, (std::vector<NoticeButton>{{"Action log", 5}}));
}

// The codes read as follows. 100 is end. 200 + n pauses for n, so 205 gives 5, 260 gives 60 and
// 200 alone pauses until resumed. 300 + n limits to n cores, and 300 is raised to 1. 101 on an
// unarmed action, 7 and 1300 all cancel. In every case the pending action is gone after one code.
TEST(ActionCheck, CodesPickTheChoiceOrCancel) {
    struct Case {
        const char* name;
        ActionKind kind;
        std::vector<uint32_t> codes;
        std::optional<std::pair<ActionKind, uint32_t>> applied;
        bool pending_after;
    };
    const Case cases[] = {
        {"end", K::End, {100}, std::pair{K::End, 0u}, false},
        {"pause until resumed", K::Pause, {200}, std::pair{K::Pause, 0u}, false},
        {"pause 5", K::Pause, {205}, std::pair{K::Pause, 5u}, false},
        {"pause an hour", K::Pause, {260}, std::pair{K::Pause, 60u}, false},
        {"limit to 2", K::LimitCores, {302}, std::pair{K::LimitCores, 2u}, false},
        {"limit to 0 limits to 1", K::LimitCores, {300}, std::pair{K::LimitCores, 1u}, false},
        {"101 unarmed cancels", K::End, {101}, std::nullopt, false},
        {"other codes cancel", K::End, {7}, std::nullopt, false},
        {"1300 cancels", K::LimitCores, {1300}, std::nullopt, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        World world;
        // Every case starts from a pending action on the editor line's pid 10.
        world.state.pending = PendingAction{"editor", 10, test.kind, false, 0};
        for (const uint32_t code : test.codes) action_check(world.context, world.state, code);
        if (test.applied) {
            ASSERT_EQ(world.fake->applied.size(), 1u);
            EXPECT_EQ(world.fake->applied[0].kind, test.applied->first);
            EXPECT_EQ(world.fake->applied[0].value, test.applied->second);
            // The pid comes from the pending action and the start time 1010 from the snapshot's
            // member.
            EXPECT_EQ(world.fake->applied[0].ids, (std::vector<ProcessId>{{10, 1010}}));
            ASSERT_TRUE(world.state.last);
            EXPECT_EQ(world.state.last->key, "editor");
        } else {
            EXPECT_TRUE(world.fake->applied.empty());
        }
        EXPECT_EQ(world.state.pending.has_value(), test.pending_after);
    }
}

// Ending the critical "core" member takes two codes. 100 only arms it and applies nothing. 101
// then applies it and shows a notice tied to the newest log entry.
TEST(ActionCheck, ACriticalEndArmsFirst) {
    World world;
    world.state.pending = PendingAction{"core", 20, K::End, false, 0};
    action_check(world.context, world.state, 100);
    ASSERT_TRUE(world.state.pending);
    EXPECT_TRUE(world.state.pending->armed);
    EXPECT_TRUE(world.fake->applied.empty());
    action_check(world.context, world.state, 101);
    EXPECT_FALSE(world.state.pending);
    ASSERT_EQ(world.fake->applied.size(), 1u);
    EXPECT_EQ(world.fake->applied[0].kind, K::End);
    // An end that ended something shows its notice.
    ASSERT_TRUE(world.state.notice);
    EXPECT_EQ(world.state.notice->entry, world.log.entries.back().id);

    World cancelled;
    cancelled.state.pending = PendingAction{"core", 20, K::End, false, 0};
    action_check(cancelled.context, cancelled.state, 100);
    // Any code other than 101 after arming, here 4, cancels without applying.
    action_check(cancelled.context, cancelled.state, 4);
    EXPECT_FALSE(cancelled.state.pending);
    EXPECT_TRUE(cancelled.fake->applied.empty());
}

// Resuming a process that is not suspended is refused before anything is applied. The pending
// action is dropped, last carries the reason as a failure, and nothing is logged.
TEST(ActionCheck, ARefusalDropsThePendingActionAndSaysWhy) {
    World world;
    world.state.pending = PendingAction{"editor", 10, K::Resume, false, 0};
    action_check(world.context, world.state, 100);
    EXPECT_FALSE(world.state.pending);
    ASSERT_TRUE(world.state.last);
    EXPECT_EQ(world.state.last->text, "It is not paused.");
    EXPECT_TRUE(world.state.last->failed);
    EXPECT_TRUE(world.log.entries.empty());
}

// When the only target, {10, 1010}, is already gone, no notice is shown; last explains why
// instead.
TEST(ActionCheck, AnEndThatEndedNobodyShowsNoNotice) {
    World world;
    world.fake->gone = {{10, 1010}};
    world.state.pending = PendingAction{"editor", 10, K::End, false, 0};
    action_check(world.context, world.state, 100);
    EXPECT_FALSE(world.state.notice);
    ASSERT_TRUE(world.state.last);
    EXPECT_EQ(world.state.last->text, "It had already ended.");
}

// suspended_process_ids keeps the input order and returns full identities. logged_error_codes
// skips entries whose error is 0.
TEST(SmallLists, SuspendedIdsAndLoggedErrors) {
    ProcessInfo a = member(1, "a"), b = member(2, "b"), c = member(3, "c");
    b.suspended = true;
    c.suspended = true;
    EXPECT_EQ(suspended_process_ids({&a, &b, &c}), (std::vector<ProcessId>{{2, 1002}, {3, 1003}}));
    EXPECT_TRUE(suspended_process_ids({}).empty());

    std::vector<LogEntry> entries(3);
    entries[0].error = 5;
    entries[2].error = 740;
    EXPECT_EQ(logged_error_codes(entries), (std::vector<uint32_t>{5, 740}));
}
