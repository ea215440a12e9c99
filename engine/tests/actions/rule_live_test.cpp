// Rules acting on real children of this test through the system's operations: natively and
// under Wine. The snapshots are synthetic (a real one reads every process idle under Wine), and
// each test acts only on processes it started.
#include "actions/rule_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>

#include "child_process.h"
#include "sys/elevation.h"
#include "wait_until.h"
#include "scratch_folder.h"
#include "ticking_file.h"
#include "sys/process_control.h"
#include "sys/system.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/text.h"
#include "sys/procfs.h"
#endif

namespace {

template <class Read>
auto read_through(const ProcessId& id, Read read) {
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
    EXPECT_TRUE(opened);
    return read(opened.handle);
}

// A rule on the child's line, evaluated every 10 seconds of a made-up clock.
struct LiveRule {
    ScratchFolder folder;
    ActionLog log;
    RuleStore store;
    RuleEngine engine;
    Snapshot snapshot;
    RuleContext context;
    uint64_t now = 1'000'000;

    LiveRule(const ProcessId& child, RuleAct act) {
        store.path = folder.file("rules.txt");
        snapshot.cpu_count = 8;
        ProcessInfo member;
        member.pid = child.pid;
        member.start_time = child.start_time;
        auto facts = std::make_shared<ProcessFacts>();
        facts->name = "spinner.exe";
        member.facts = facts;
        AppGroup line;
        line.key = "spinner";
        line.name = "Spinner";
        line.lead_pid = child.pid;
        line.facts = facts;
        line.members = {member};
        snapshot.apps = {line};
        context.own_pid = current_process_id();
        context.cards = std::make_shared<CardLibrary>();
        context.ops = system_action_ops();
        // The children run with the test's own rights: elevated under Wine, where a rule rightly
        // leaves them alone (see LeavesWhatTheUsersRightsDoNotReachAlone). These tests are about
        // the operations, so every child counts as in reach.
        context.ops.reach = [](const ProcessId&) { return Reach{}; };
        Rule rule;
        rule.who = RuleWho{RuleWho::App, "spinner", "Spinner"};
        rule.act = act;
        rule.minutes = 1;
        rule.on = true;
        add_rule(store, rule);
    }
    // Evaluations for `seconds` with the child's processor share at `share`; whether anything
    // fired or was put back.
    bool run(uint64_t seconds, float share) {
        snapshot.apps[0].cpu_share = share;
        bool changed = false;
        for (const uint64_t end = now + seconds; now < end; now += 10) {
            context.now = now;
            changed = evaluate_rules(engine, store, log, snapshot, context).changed || changed;
        }
        return changed;
    }
};

#ifndef _WIN32
// A process of another account, or none when this test cannot have one: as root, a child that
// drops to the unprivileged user; otherwise one found running (the init process, as a rule).
class OtherAccountProcess {
public:
    OtherAccountProcess() {
        if (is_elevated()) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (syscall(SYS_setresgid, 65534, 65534, 65534) == 0 && syscall(SYS_setresuid, 65534, 65534, 65534) == 0)
                    for (;;) pause();
                _exit(1);
            }
            child_ = child > 0 ? child : 0;
            if (child_ != 0 && wait_until([&] { return real_user(static_cast<uint32_t>(child_)) == 65534; }))
                id_ = process_identity(static_cast<uint32_t>(child_));
            return;
        }
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const auto pid = parse_whole_number<uint32_t>(entry.path().filename().string());
            const auto user = pid ? real_user(*pid) : std::nullopt;
            if (user && *user != getuid()) {
                id_ = process_identity(*pid);
                return;
            }
        }
    }
    ~OtherAccountProcess() {
        if (child_ == 0) return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    const std::optional<ProcessId>& id() const { return id_; }

private:
    static std::optional<uint64_t> real_user(uint32_t pid) {
        const auto status = read_proc_file(AT_FDCWD, ("/proc/" + std::to_string(pid) + "/status").c_str());
        return status ? proc_field(*status, "Uid") : std::nullopt;
    }
    pid_t child_ = 0;
    std::optional<ProcessId> id_;
};
#endif

}  // namespace

// Through the real reading of rights: a rule on a process beyond the user's own rights does
// nothing but log why.
TEST(LiveRules, LeavesWhatTheUsersRightsDoNotReachAlone) {
    struct Case {
        const char* name;
        std::optional<ProcessId> id;
        std::string sentence;
    };
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId started = started_identity(child.pid());
    std::vector<Case> cases = {
        {"its pid taken by another process", ProcessId{started.pid, started.start_time + 1},
         "Varnoke could not read whose it is"},
    };
#ifndef _WIN32
    const OtherAccountProcess other;
    if (other.id()) cases.push_back({"a process of another account", other.id(), "It runs under another account"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRule live(*c.id, RuleAct::LowerPriority);
        live.context.ops = system_action_ops();
        live.run(70, 0.9f);
        ASSERT_EQ(live.log.entries.size(), 1u);
        const LogEntry& entry = live.log.entries[0];
        EXPECT_FALSE(entry.action);
        EXPECT_TRUE(entry.pids.empty());
        EXPECT_TRUE(entry.note.starts_with(c.sentence)) << entry.note;
        EXPECT_TRUE(live.engine.held.empty());
    }
    // The process now holding the pid was left as it was.
    if (children_start_at_normal_priority()) {
        EXPECT_EQ(read_through(started, read_priority_class), normal_priority_class);
    }
}

TEST(LiveRules, LowersThePriorityAndPutsItBackOnce) {
    if (!children_start_at_normal_priority()) GTEST_SKIP() << "the tests run at a lowered priority";
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    LiveRule live(id, RuleAct::LowerPriority);

    // Where this user could not put it back (Linux without root's rights, at the usual limit),
    // the rule does not lower it at all, and logs why.
    const std::optional<NiceReadings> nice = read_through(id, read_nice_readings);
    if (nice && !lowered_nice_goes_back(*nice, nice_for_priority_class(below_normal_priority_class))) {
        live.run(70, 0.9f);
        ASSERT_EQ(live.log.entries.size(), 1u);
        EXPECT_FALSE(live.log.entries[0].action);
        EXPECT_TRUE(live.log.entries[0].note.starts_with(priority_stays_lowered_sentence)) << live.log.entries[0].note;
        EXPECT_TRUE(live.engine.held.empty());
        EXPECT_EQ(read_through(id, read_priority_class), normal_priority_class);
        return;
    }
    EXPECT_TRUE(live.run(70, 0.9f));
    ASSERT_EQ(live.log.entries.size(), 1u);
    const LogEntry acted = live.log.entries[0];
    EXPECT_EQ(acted.rule, 1u);
    EXPECT_EQ(acted.pids, std::vector<ProcessId>{id});
    EXPECT_TRUE(acted.note.ends_with(
        "From the rule \u201cWhen Spinner uses more than half of the processor for 1 minute, lower its priority.\u201d"));
    EXPECT_EQ(read_through(id, read_priority_class), below_normal_priority_class);
    ASSERT_EQ(live.engine.held.size(), 1u);

    // Calm from the next sample on: 290 calm seconds keep it; at 300 it is put back, once.
    EXPECT_FALSE(live.run(300, 0.1f));
    EXPECT_TRUE(live.run(10, 0.1f));
    EXPECT_FALSE(live.run(600, 0.1f));
    ASSERT_EQ(live.log.entries.size(), 2u);
    const LogEntry& put_back = live.log.entries[1];
    EXPECT_EQ(put_back.undoes, acted.id);
    EXPECT_EQ(put_back.pids, std::vector<ProcessId>{id});
    EXPECT_EQ(put_back.note, "It calmed down, so the rule put it back.");
    EXPECT_EQ(read_through(id, read_priority_class), normal_priority_class);
}

TEST(LiveRules, LimitsCoresAndPausesUntilItsTimer) {
    const ScratchFolder folder;
    const std::string ticks = folder.file("ticks.txt");
    RunningChild child(spinner_path(), {spinner_path(), "60", "--append", ticks});
    ASSERT_NE(child.pid(), 0u);
    ASSERT_TRUE(ticking_file_grows_past(ticks, 0));
    const ProcessId id = started_identity(child.pid());

    const auto before = read_through(id, read_affinity);
    ASSERT_TRUE(before.has_value());
    const uint64_t allowed = before->process & before->system;
    if (std::popcount(allowed) >= 2) {
        // A PC of as many cores as the child may use: half of them, the highest.
        LiveRule limit(id, RuleAct::LimitCores);
        limit.snapshot.cpu_count = static_cast<uint32_t>(std::popcount(allowed));
        const uint32_t half = limit.snapshot.cpu_count / 2;
        EXPECT_TRUE(limit.run(70, 0.9f));
        ASSERT_EQ(limit.log.entries.size(), 1u);
        EXPECT_EQ(limit.log.entries[0].action, (LogAction{ActionKind::LimitCores, half}));
        const uint64_t after = read_through(id, read_affinity)->process;
        EXPECT_EQ(after & ~allowed, 0u);
        EXPECT_EQ(std::popcount(after), static_cast<int>(half));
        EXPECT_EQ(limit.engine.held.size(), 1u);
    }

    LiveRule pause(id, RuleAct::Pause);
    EXPECT_TRUE(pause.run(70, 0.9f));
    ASSERT_EQ(pause.log.entries.size(), 1u);
    const LogEntry& paused = pause.log.entries[0];
    EXPECT_EQ(paused.action, (LogAction{ActionKind::Pause, 5}));
    EXPECT_NE(paused.until, 0u);  // the window's pause timer resumes it
    EXPECT_TRUE(pause.engine.held.empty());
    EXPECT_TRUE(ticking_file_stops_growing(ticks));

    // Calm or not, the rule leaves the pause to its timer.
    EXPECT_FALSE(pause.run(900, 0.0f));
    EXPECT_EQ(pause.log.entries.size(), 1u);
}

// A child held to half the PC's cores or fewer: a limit to half would change nothing, so the rule
// leaves it alone each time it fires, and logs no limit.
TEST(LiveRules, LeavesAChildAlreadyOnHalfTheCoresAlone) {
    struct Case {
        int held;            // the cores the child is held to
        uint32_t cpu_count;  // the PC's, in the snapshot
    };
    const Case cases[] = {{1, 2}, {1, 8}, {2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        RunningChild child(spinner_path(), {spinner_path(), "60"});
        ASSERT_NE(child.pid(), 0u);
        const ProcessId id = started_identity(child.pid());
        const uint64_t mask = hold_to_cores(id, c.held);
        ASSERT_NE(mask, 0u);
        if (std::popcount(mask) < c.held) continue;  // this test may use fewer cores

        LiveRule limit(id, RuleAct::LimitCores);
        limit.snapshot.cpu_count = c.cpu_count;
        // Over for more than an hour: left alone each time, which is no firing and starts no guard.
        limit.run(4000, 0.9f);
        EXPECT_TRUE(limit.store.rules[0].fired.empty());
        EXPECT_TRUE(limit.log.entries.empty());
        EXPECT_TRUE(limit.engine.held.empty());
        EXPECT_EQ(read_through(id, read_affinity)->process, mask);
    }
}

TEST(LiveRules, EndsOnlyAfterKeepIt) {
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    LiveRule live(id, RuleAct::End);

    EXPECT_FALSE(live.run(300, 0.9f));
    EXPECT_TRUE(live.log.entries.empty());
    EXPECT_EQ(still_running({id}), std::vector<ProcessId>{id});

    ASSERT_TRUE(answer_end_question(live.store, 1, true));
    EXPECT_TRUE(live.run(70, 0.9f));
    ASSERT_EQ(live.log.entries.size(), 1u);
    EXPECT_EQ(live.log.entries[0].pids, std::vector<ProcessId>{id});
    child.wait();
    EXPECT_TRUE(still_running({id}).empty());
}
