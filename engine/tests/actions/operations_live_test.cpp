// The process operations on real children of this test: natively through /proc and signals,
// under Wine through the Win32 calls. Each test acts only on processes it started.
#include "actions/operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "sys/procfs.h"
#endif

#include "actions/act_and_log.h"
#include "actions/action_checks.h"
#include "actions/action_log_page.h"
#include "actions/undo.h"
#include "base/unicode.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "processes/snapshot.h"
#include "sys/elevation.h"
#include "sys/process_control.h"
#include "sys/system.h"
#include "ticking_file.h"
#include "wait_until.h"

namespace {

ProcessId own_identity() { return process_identity(current_process_id()); }

// Reads a fact of the child through a fresh open, as a later action would.
template <class Read>
auto read_through(const ProcessId& id, uint32_t access, Read read) {
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, access);
    EXPECT_TRUE(opened);
    return read(opened.handle);
}

// A copy of the spinner in a folder of this test's own, which no other user may change: as root,
// only such a file, noted at End, starts again with root's rights, wherever the checkout lies.
std::string own_spinner_copy(const ScratchFolder& folder) {
    const std::string copy = folder.file(std::filesystem::path(fs_path(spinner_path())).filename().string());
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(copy));
    return copy;
}

}  // namespace

TEST(LiveOperations, PauseStopsTheChildAndResumeLetsItGoOn) {
    const ScratchFolder folder;
    const std::string ticks = folder.file("ticks.txt");
    RunningChild child(spinner_path(), {spinner_path(), "60", "--append", ticks});
    ASSERT_NE(child.pid(), 0u);
    ASSERT_TRUE(ticking_file_grows_past(ticks, 0));
    const ProcessId id = started_identity(child.pid());

    const ProcessOpResult paused = apply_process_op(ActionKind::Pause, 0, {id}, std::nullopt, current_process_id());
    EXPECT_EQ(paused.done, std::vector<ProcessId>{id});
    EXPECT_TRUE(paused.failed.empty());
    EXPECT_EQ(paused.undo, UndoData(UndoResume{}));

    EXPECT_TRUE(ticking_file_stops_growing(ticks));
    const uint64_t frozen = ticking_file_size(ticks);
    EXPECT_EQ(still_running({id}), std::vector<ProcessId>{id});

    const ProcessOpResult resumed = apply_process_op(ActionKind::Resume, 0, {id}, std::nullopt, current_process_id());
    EXPECT_EQ(resumed.done, std::vector<ProcessId>{id});
    EXPECT_EQ(resumed.undo, UndoData(UndoNone{}));
    EXPECT_TRUE(ticking_file_grows_past(ticks, frozen));
}

TEST(LiveOperations, EndKeepsWhatStartsTheChildAgain) {
    const ScratchFolder folder;
    const std::vector<std::string> args = {spinner_path(), "60", "two words"};
    RunningChild child(spinner_path(), args, folder.path());
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    ASSERT_NE(id.start_time, 0u);
    const std::string command_line = quote_command_line(args);

    const ProcessOpResult ended = apply_process_op(ActionKind::End, 0, {id}, id, current_process_id());
    EXPECT_EQ(ended.done, std::vector<ProcessId>{id});
    EXPECT_TRUE(ended.failed.empty());
    ASSERT_TRUE(std::holds_alternative<UndoStart>(ended.undo));
    const UndoStart& start = std::get<UndoStart>(ended.undo);
    EXPECT_EQ(start.admin, is_elevated());  // the child has this test's rights
#ifdef _WIN32
    EXPECT_EQ(child.wait(), 1);
    // Wine may spell the drive and folders in another case.
    EXPECT_TRUE(ascii_iequals(start.path, spinner_path())) << start.path;
    EXPECT_EQ(start.cmd, command_line);
    ASSERT_TRUE(start.folder.has_value());
    EXPECT_TRUE(ascii_iequals(*start.folder, folder.path())) << *start.folder;
#else
    EXPECT_EQ(child.wait(), SIGKILL);
    EXPECT_EQ(start.path, spinner_path());
    EXPECT_EQ(start.cmd, command_line);
    EXPECT_EQ(start.folder, std::filesystem::canonical(folder.path()).string());
#endif
    EXPECT_TRUE(still_running({id}).empty());

    // Ended again, it is gone and nothing is left to start again.
    const ProcessOpResult again = apply_process_op(ActionKind::End, 0, {id}, id, current_process_id());
    EXPECT_TRUE(again.done.empty());
    ASSERT_EQ(again.failed.size(), 1u);
    EXPECT_EQ(again.failed[0].kind, FailureKind::Gone);
    EXPECT_EQ(again.undo, UndoData(UndoNone{}));
}

TEST(LiveOperations, LimitCoresKeepsTheHighestAndRecordsTheOldMask) {
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    const auto before = read_through(id, process_query_limited_information, read_affinity);
    ASSERT_TRUE(before.has_value());
    // The child may use the cores this test may use, which can be fewer than the machine has.
    const ProcessHandle own = open_process_for_query(current_process_id());
    ASSERT_EQ(before->process, read_affinity(own)->process);
    const uint64_t allowed = before->process & before->system;
    if (std::popcount(allowed) < 2) GTEST_SKIP() << "one core allowed: nothing to limit";

    // The two highest of the cores it may use (0xC0 on eight); the highest alone when it may use
    // only two, as two would change nothing.
    const int count = std::popcount(allowed) > 2 ? 2 : 1;
    uint64_t expected = 0;
    for (int bit = 63, taken = 0; bit >= 0 && taken < count; --bit) {
        if (allowed & (uint64_t{1} << bit)) {
            expected |= uint64_t{1} << bit;
            ++taken;
        }
    }
    if (allowed == 0xFF) {
        EXPECT_EQ(expected, 0xC0u);
    }

    const auto value = static_cast<uint32_t>(count);
    const ProcessOpResult limited =
        apply_process_op(ActionKind::LimitCores, value, {id}, std::nullopt, current_process_id());
    EXPECT_EQ(limited.done, std::vector<ProcessId>{id});
    EXPECT_EQ(limited.undo, UndoData(UndoCores{{{id, before->process}}}));
    EXPECT_EQ(read_through(id, process_query_limited_information, read_affinity)->process, expected);

    // No core to allow: the process fails with 87 and keeps its mask.
    const ProcessOpResult none = apply_process_op(ActionKind::LimitCores, 0, {id}, std::nullopt, current_process_id());
    EXPECT_EQ(none.failed, (std::vector<ProcessFailure>{{id, FailureKind::Failed, 87}}));
    EXPECT_EQ(none.undo, UndoData(UndoNone{}));
    EXPECT_EQ(read_through(id, process_query_limited_information, read_affinity)->process, expected);
}

namespace {

AppGroup line_of_children(const std::vector<ProcessId>& ids) {
    AppGroup line;
    line.key = "spinner";
    line.name = "Spinner";
    line.lead_pid = ids.front().pid;
    for (const ProcessId& id : ids) {
        ProcessInfo member;
        member.pid = id.pid;
        member.start_time = id.start_time;
        member.name = "Spinner";
        line.members.push_back(member);
    }
    return line;
}

}  // namespace

// A child started by a user held to fewer cores: the checks offer only counts below them, and a
// limit to no fewer leaves it as it was, logged as changing nothing and with nothing to undo.
TEST(LiveOperations, ALimitToNoFewerCoresThanItMayUseChangesNothing) {
    RunningChild one_core(spinner_path(), {spinner_path(), "60"});
    RunningChild two_cores(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(one_core.pid(), 0u);
    ASSERT_NE(two_cores.pid(), 0u);
    const ProcessId one = started_identity(one_core.pid());
    const ProcessId two = started_identity(two_cores.pid());
    const uint64_t one_mask = hold_to_cores(one, 1);
    ASSERT_NE(one_mask, 0u);
    const uint64_t held_two = hold_to_cores(two, 2);
    ASSERT_NE(held_two, 0u);
    const uint64_t two_mask = std::popcount(held_two) == 2 ? held_two : 0;  // 0 where this test may use one core

    // What the checks read of a line, whatever the PC's count (the snapshot's 8): the most that
    // one of its processes may use; unknown when one cannot be read (here: one that has ended).
    uint32_t ended_pid = 0;
    {
        RunningChild ended(spinner_path(), {spinner_path(), "0"});
        ended_pid = ended.pid();
        ended.wait();
    }
    Snapshot snapshot;
    snapshot.cpu_count = 8;
    struct Case {
        const char* name;
        std::vector<ProcessId> ids;
        std::optional<uint32_t> usable;
        std::optional<std::string> refused;
        std::vector<uint32_t> choices;
    };
    std::vector<Case> cases = {
        {"one core", {one}, 1u, "It already runs on one core, so there is nothing to limit.", {}},
        {"one unreadable", {one, {ended_pid, 1}}, std::nullopt, std::nullopt, {1, 2, 4}},
    };
    if (two_mask != 0) {
        cases.push_back({"two cores", {two}, 2u, std::nullopt, {1}});
        cases.push_back({"the most of a line", {one, two}, 2u, std::nullopt, {1}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snapshot.apps = {line_of_children(c.ids)};
        const ActionFacts facts =
            action_facts(snapshot.apps[0], nullptr, snapshot, ActionLog{}, current_process_id(), EndVerdict::Unknown);
        EXPECT_EQ(facts.usable_cores, c.usable);
        EXPECT_EQ(refusal(ActionKind::LimitCores, facts), c.refused);
        EXPECT_EQ(offered_core_choices(facts.cores, facts.usable_cores), c.choices);
    }

    // A limit to as many cores as it may use, or more, touches nothing and records no undo.
    struct Limit {
        ProcessId id;
        uint32_t value;
        uint64_t mask;
    };
    std::vector<Limit> unchanged = {{one, 1, one_mask}, {one, 4, one_mask}};
    if (two_mask != 0) unchanged.insert(unchanged.end(), {{two, 2, two_mask}, {two, 3, two_mask}});
    for (const Limit& limit : unchanged) {
        SCOPED_TRACE(limit.value);
        const ProcessOpResult result =
            apply_process_op(ActionKind::LimitCores, limit.value, {limit.id}, std::nullopt, current_process_id());
        EXPECT_EQ(result.unchanged, std::vector<ProcessId>{limit.id});
        EXPECT_TRUE(result.done.empty());
        EXPECT_TRUE(result.failed.empty());
        EXPECT_EQ(result.undo, UndoData(UndoNone{}));
        EXPECT_EQ(read_through(limit.id, process_query_limited_information, read_affinity)->process, limit.mask);
    }

    // Logged as such: no "Limited", no processes, no undo, no failure.
    ActionLog log;
    ActionContext context(log);
    context.own_pid = current_process_id();
    context.ops = system_action_ops();
    const ActionSummary same = act_and_log(context, ActionKind::LimitCores, 2, "Spinner", "spinner", {one},
                                           std::nullopt, std::nullopt);
    ASSERT_EQ(log.entries.size(), 1u);
    const LogEntry& entry = log.entries.front();
    EXPECT_EQ(entry.text, "Left the cores of Spinner as they were.");
    EXPECT_EQ(entry.note, "It already runs on 2 cores at most; nothing changed.");
    EXPECT_TRUE(entry.pids.empty());
    EXPECT_EQ(entry.undo, UndoData(UndoNone{}));
    EXPECT_EQ(entry.error, 0u);
    EXPECT_EQ(same.done, 0u);
    EXPECT_FALSE(same.failed);
    EXPECT_FALSE(
        log_in_effect_for(log, ActionKind::LimitCores, [&](const ProcessId& id) { return id == one; }).has_value());

    // Fewer than it may use is a change: the higher of its two cores, undone to both.
    if (two_mask == 0) GTEST_SKIP() << "one core allowed: nothing fewer to limit to";
    const ProcessOpResult fewer =
        apply_process_op(ActionKind::LimitCores, 1, {one, two}, std::nullopt, current_process_id());
    EXPECT_EQ(fewer.done, std::vector<ProcessId>{two});
    EXPECT_EQ(fewer.unchanged, std::vector<ProcessId>{one});
    EXPECT_EQ(fewer.undo, UndoData(UndoCores{{{two, two_mask}}}));
    EXPECT_EQ(read_through(two, process_query_limited_information, read_affinity)->process,
              uint64_t{1} << (63 - std::countl_zero(two_mask)));
    EXPECT_EQ(action_outcome_text(ActionKind::LimitCores, 1, fewer, false), "It now runs on 1 core at most.");
}

TEST(LiveOperations, LowerPriorityStepsDownWithTheClassBefore) {
    if (!children_start_at_normal_priority()) GTEST_SKIP() << "the tests run at a lowered priority";
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    ASSERT_EQ(read_through(id, process_query_limited_information, read_priority_class), normal_priority_class);

    const uint32_t steps[][2] = {
        {normal_priority_class, below_normal_priority_class},
        {below_normal_priority_class, idle_priority_class},
        {idle_priority_class, idle_priority_class},
    };
    for (const auto& step : steps) {
        const ProcessOpResult lowered =
            apply_process_op(ActionKind::LowerPriority, 0, {id}, std::nullopt, current_process_id());
        EXPECT_EQ(lowered.done, std::vector<ProcessId>{id});
        EXPECT_EQ(lowered.undo, UndoData(UndoPriority{{{id, step[0]}}}));
        EXPECT_EQ(read_through(id, process_query_limited_information, read_priority_class), step[1]);
    }
}

TEST(LiveOperations, AReusedPidIsGoneAndNotTouched) {
    if (!children_start_at_normal_priority()) GTEST_SKIP() << "the tests run at a lowered priority";
    const ScratchFolder folder;
    const std::string ticks = folder.file("ticks.txt");
    RunningChild child(spinner_path(), {spinner_path(), "60", "--append", ticks});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    const ProcessId reused{id.pid, id.start_time + 1};
    const auto masks_before = read_through(id, process_query_limited_information, read_affinity);
    ASSERT_TRUE(masks_before.has_value());

    const ActionKind kinds[] = {ActionKind::End, ActionKind::EndTree, ActionKind::Pause, ActionKind::LimitCores,
                                ActionKind::LowerPriority};
    for (ActionKind kind : kinds) {
        const ProcessOpResult result = apply_process_op(kind, 1, {reused}, reused, current_process_id());
        EXPECT_TRUE(result.done.empty()) << static_cast<int>(kind);
        EXPECT_EQ(result.failed, (std::vector<ProcessFailure>{{reused, FailureKind::Gone, 0}}))
            << static_cast<int>(kind);
        EXPECT_EQ(result.undo, UndoData(UndoNone{}));
    }
    EXPECT_TRUE(still_running({reused}).empty());
    EXPECT_FALSE(process_token_facts(reused.pid, reused.start_time).has_value());
    EXPECT_EQ(ask_windows_to_close({reused}, current_process_id()), CloseRequestResult{});

    // The child runs on, untouched: still running, still writing, its priority and cores as they were.
    EXPECT_EQ(still_running({id, reused}), std::vector<ProcessId>{id});
    EXPECT_TRUE(ticking_file_grows_past(ticks, ticking_file_size(ticks)));
    EXPECT_EQ(read_through(id, process_query_limited_information, read_priority_class), normal_priority_class);
    const auto masks = read_through(id, process_query_limited_information, read_affinity);
    ASSERT_TRUE(masks.has_value());
    EXPECT_EQ(masks->process, masks_before->process);
}

TEST(LiveOperations, NeverActsOnItselfOrPidZero) {
    const ProcessId self = own_identity();
    ASSERT_NE(self.start_time, 0u);
    const std::vector<ProcessId> targets = {self, {0, 0}, {0, 5}};
    const ActionKind kinds[] = {ActionKind::End, ActionKind::EndTree, ActionKind::Pause, ActionKind::Resume,
                                ActionKind::LimitCores, ActionKind::LowerPriority};
    for (ActionKind kind : kinds)
        EXPECT_EQ(apply_process_op(kind, 1, targets, self, self.pid), ProcessOpResult{}) << static_cast<int>(kind);
    EXPECT_EQ(apply_process_op(ActionKind::End, 0, {}, std::nullopt, self.pid), ProcessOpResult{});
    EXPECT_EQ(still_running(targets), std::vector<ProcessId>{self});
    EXPECT_EQ(ask_windows_to_close({self}, self.pid), CloseRequestResult{});

    // The kinds carried out elsewhere give an empty result, whatever the list.
    const ActionKind elsewhere[] = {ActionKind::RestoreCores, ActionKind::RestorePriority, ActionKind::SafeStop,
                                    ActionKind::StartAgain};
    for (ActionKind kind : elsewhere)
        EXPECT_EQ(apply_process_op(kind, 1, {self}, std::nullopt, 0), ProcessOpResult{}) << static_cast<int>(kind);
}

TEST(LiveOperations, StartAgainStartsAPlainProgram) {
    const ScratchFolder folder;
    const std::string ticks = folder.file("ticks.txt");
    const ScratchFolder programs;
    const std::string spinner = own_spinner_copy(programs);
    const std::vector<std::string> args = {spinner, "60", "--append", ticks};
    // It ran with this test's rights: as root, root's.
    const UndoStart start{spinner, quote_command_line(args), std::nullopt, is_elevated(), read_file_identity(spinner)};
#ifdef _WIN32
    // Wine runs every program elevated and no desktop shell runs here, so a start again would
    // be refused: the display tests start it under a shell.
    const Result<uint32_t> launched = start_process(start.path, start.cmd, folder.path(), false);
#else
    const Result<uint32_t> launched = start_again(start, folder.path(), true).started;
#endif
    ASSERT_TRUE(launched.ok()) << launched.error().message << " " << launched.error().code;
    const ProcessId id = started_identity(*launched);
    // Not our child to kill by other means: it is ended through the operation under test.
    EXPECT_TRUE(ticking_file_grows_past(ticks, 0));
    const auto facts = process_token_facts(id.pid, id.start_time);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->command_line, quote_command_line(args));
    ASSERT_TRUE(facts->file.has_value());
    EXPECT_EQ(facts->file, read_file_identity(spinner));
    ASSERT_TRUE(facts->folder.has_value());
    // With administrator rights it starts in its program file's own folder, else in the one given.
#ifdef _WIN32
    const std::string expected_folder = folder.path();
#else
    const std::string expected_folder = start.admin ? programs.path() : folder.path();
#endif
    EXPECT_TRUE(ascii_iequals(std::filesystem::path(fs_path(*facts->folder)).filename().string(),
                              std::filesystem::path(fs_path(expected_folder)).filename().string()));
    EXPECT_EQ(apply_process_op(ActionKind::End, 0, {id}, std::nullopt, current_process_id()).done,
              std::vector<ProcessId>{id});
    EXPECT_TRUE(wait_until([&] { return still_running({id}).empty(); }));

#ifndef _WIN32
    // A file that is not there: "file not found"; as root, whose rights need the file held, refused.
    const Result<uint32_t> missing =
        start_again(UndoStart{folder.file("missing.exe"), "missing.exe", std::nullopt, true}, std::nullopt, true).started;
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, is_elevated() ? static_cast<uint32_t>(EPERM) : 2u);
#endif
}

// A program of this test's own account keeps what starting it again needs; Windows reads its
// token's account as ours (Linux starts it again as the user it ran as instead).
TEST(LiveOperations, AChildOfOurAccountMayStartAgain) {
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    const std::optional<RestartAccounts> accounts =
        read_through(id, process_query_limited_information, read_restart_accounts);
#ifdef _WIN32
    ASSERT_TRUE(accounts);
    EXPECT_TRUE(accounts->process);
    EXPECT_EQ(accounts->process, accounts->ours);
    EXPECT_TRUE(restart_account_allowed(*accounts));
#else
    EXPECT_FALSE(accounts);
#endif
    EXPECT_TRUE(process_token_facts(id.pid, id.start_time));
}

#ifdef _WIN32
TEST(LiveOperations, StartAgainAsTheUserNeedsAShell) {
    if (GetShellWindow()) GTEST_SKIP() << "a desktop shell runs here";
    const UndoStart start{spinner_path(), quote_command_line({spinner_path(), "1"}), std::nullopt, false};
    const StartAgainOutcome outcome = start_again(start, std::nullopt, true);
    ASSERT_FALSE(outcome.started.ok());
    EXPECT_EQ(outcome.started.error().code, 5u);
    EXPECT_EQ(outcome.road, RestartRoad::NoShell);  // said as the reason, not as a failure of Windows' own
}
#else
// Linux has no desktop shell to hand it to: whatever rights it ran with, the program started
// again runs in a session of its own and its parent is not us, so it is neither listed nor ended
// with us.
// Nor does it hold what a console mode holds while it acts: the stop signals it holds off, its
// output, which a pipe's reader would otherwise wait on until the program ends, and any file it
// holds open, which as root would hand root's files to another user.
TEST(LiveOperations, StartAgainLeavesNoChildOfOurs) {
    const int held = open("/dev/zero", O_RDONLY);  // inherited by a child unless closed at its exec
    ASSERT_GE(held, 3);
    const ScratchFolder programs;
    const std::string spinner = own_spinner_copy(programs);
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "elevated" : "plain");
        // As root, a program that ran without root's rights, its user not noted, is not started.
        if (!admin && is_elevated()) continue;
        const UndoStart start{spinner, quote_command_line({spinner, "60"}), std::nullopt, admin,
                              read_file_identity(spinner)};
        sigset_t stops, before;
        sigemptyset(&stops);
        sigaddset(&stops, SIGTERM);
        sigaddset(&stops, SIGHUP);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stops, &before), 0);
        const Result<uint32_t> launched = start_again(start, std::nullopt, true).started;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ASSERT_TRUE(launched.ok()) << launched.error().message << " " << launched.error().code;
        const std::string proc = "/proc/" + std::to_string(*launched);
        std::ifstream status(proc + "/status");
        std::string line;
        while (std::getline(status, line) && !line.starts_with("SigBlk:")) {
        }
        EXPECT_EQ(line, "SigBlk:\t0000000000000000");
        for (const char* fd : {"/fd/0", "/fd/1", "/fd/2"})
            EXPECT_EQ(std::filesystem::read_symlink(proc + fd), "/dev/null") << fd;
        // The program's own loader may open and close files meanwhile.
        for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
            std::error_code gone;
            EXPECT_NE(std::filesystem::read_symlink(entry.path(), gone), "/dev/zero") << entry.path();
        }
        const ProcessId id = started_identity(*launched);
        std::ifstream file("/proc/" + std::to_string(*launched) + "/stat");
        std::stringstream text;
        text << file.rdbuf();
        const std::optional<ProcStat> stat = parse_proc_stat(text.str());
        ASSERT_TRUE(stat.has_value());
        EXPECT_NE(stat->parent_pid, current_process_id());
        EXPECT_NE(getsid(static_cast<pid_t>(*launched)), getsid(0));
        EXPECT_EQ(apply_process_op(ActionKind::End, 0, {id}, std::nullopt, current_process_id()).done,
                  std::vector<ProcessId>{id});
        EXPECT_TRUE(wait_until([&] { return still_running({id}).empty(); }));
    }
    close(held);
}

// A user read from a line of the log is refused where the system calls would take it as "leave
// it as it is", which as root means root; before anything starts, whoever runs the test.
TEST(LiveOperations, StartAsRefusesRootAndTheUnchangedId) {
    constexpr uint32_t unchanged = static_cast<uint32_t>(-1);
    // Nor with a group its account does not give it: root's, the disk group and the shadow group.
    const RunAs refused[] = {{0, 0, {}},           {unchanged, unchanged, {}},
                             {65534, unchanged, {}}, {65534, 65534, {unchanged}},
                             {65534, 0, {0, 6, 42}}, {65534, 65534, {65534, 6}}};
    for (const RunAs& run_as : refused) {
        const Result<uint32_t> started =
            start_process_as(spinner_path(), quote_command_line({spinner_path(), "60"}), std::nullopt, run_as);
        ASSERT_FALSE(started.ok()) << run_as.uid << ":" << run_as.gid;
        EXPECT_EQ(started.error().code, static_cast<uint32_t>(EPERM));
    }
}

// As root, Start again of a program that ran as root, in the same run that ended it, gives root's
// rights only to the file it ended, where no other user can change it or a folder on its way: a
// copy in user 65534's folder is refused, and so, with nothing run, is what that user puts in
// its place.
TEST(LiveOperations, StartAgainAsRootRefusesAFileAnotherUserMayChangeOrReplaced) {
    if (!is_elevated()) GTEST_SKIP() << "only root's Start again gives root's rights (ProgramFile tests the reading)";
    const ScratchFolder programs;
    const std::string spinner = own_spinner_copy(programs);
    ASSERT_EQ(chown(programs.path().c_str(), 65534, 65534), 0);
    const Result<uint32_t> started = start_process(spinner, quote_command_line({spinner, "60"}), std::nullopt, false);
    ASSERT_TRUE(started) << started.error().message;
    const ProcessId id = started_identity(*started);

    ActionLog log;
    ActionContext context(log);
    context.own_pid = current_process_id();
    context.elevated = true;
    context.ops = system_action_ops();
    const ActionSummary ended = act_and_log(context, ActionKind::End, 0, "Spinner", "spinner", {id}, id, std::nullopt);
    ASSERT_EQ(ended.done, 1u);
    const auto* start = std::get_if<UndoStart>(&log.entries.back().undo);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->admin);
    EXPECT_EQ(start->file, read_file_identity(spinner));

    const std::optional<ActionSummary> may_change = undo_entry(context, ended.id, std::nullopt, false);
    ASSERT_TRUE(may_change);
    EXPECT_TRUE(may_change->failed);
    EXPECT_EQ(may_change->note, "Not started: it ran as root, and another user of this PC can change its program file "
                               "or a folder on its way.");

    // The user moves the copy away and puts a script of theirs at its name.
    const std::string marker = programs.file("ran-as.txt");
    std::filesystem::rename(fs_path(spinner), fs_path(programs.file("kept")));
    write_bytes(spinner, "#!/bin/sh\nid > '" + marker + "'\n");
    ASSERT_EQ(chmod(spinner.c_str(), 0755), 0);
    ASSERT_EQ(chown(spinner.c_str(), 65534, 65534), 0);
    const std::optional<ActionSummary> replaced = undo_entry(context, ended.id, std::nullopt, false);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->failed);
    EXPECT_EQ(replaced->note, "Not started: it ran as root, and its program file is not the one Varnoke ended.");
    EXPECT_EQ(log.entries.back().pids, std::vector<ProcessId>{});
    EXPECT_FALSE(std::filesystem::exists(fs_path(marker)));
}

// A set-user-id program another user started runs with root's rights by its file, but with that
// user's command line: as root, Start again starts it as that user, whose start gives it the
// same rights, and never as root with the command line they chose.
TEST(LiveOperations, StartAgainAsRootStartsAnotherUsersSetUserIdProgramAsThatUser) {
    if (!is_elevated()) GTEST_SKIP() << "only root starts a program as another user";
    const ScratchFolder programs;
    ASSERT_EQ(chmod(programs.path().c_str(), 0755), 0);
    const std::string spinner = own_spinner_copy(programs);
    ASSERT_EQ(chmod(spinner.c_str(), 04755), 0);
    const RunAs nobody{65534, 65534, {}};
    // Started in a folder the user may enter, which Start again goes back to, wherever the test's
    // own folder lies.
    const Result<uint32_t> started =
        start_process_as(spinner, quote_command_line({spinner, "60"}), programs.path(), nobody);
    if (!started && started.error().code == EACCES) GTEST_SKIP() << "user 65534 may not reach " << programs.path();
    ASSERT_TRUE(started) << started.error().message;
    const ProcessId id = started_identity(*started);
    const auto real_user = [](const ProcessId& process) {
        return read_through(process, process_query_limited_information,
                            [](const ProcessHandle& handle) { return process_run_as(handle); });
    };
    const std::optional<RunAs> ran_as = real_user(id);
    ASSERT_TRUE(ran_as);
    if (!process_is_elevated(open_process_checked(id.pid, id.start_time, process_query_limited_information).handle))
        GTEST_SKIP() << "the scratch folder's file system gives no set-user-id rights";

    ActionLog log;
    ActionContext context(log);
    context.own_pid = current_process_id();
    context.elevated = true;
    context.ops = system_action_ops();
    const ActionSummary ended = act_and_log(context, ActionKind::End, 0, "Spinner", "spinner", {id}, id, std::nullopt);
    ASSERT_EQ(ended.done, 1u);
    const std::optional<ActionSummary> again = undo_entry(context, ended.id, std::nullopt, false);
    ASSERT_TRUE(again);
    ASSERT_FALSE(again->failed) << again->note;
    ASSERT_EQ(log.entries.back().pids.size(), 1u);
    const ProcessId restarted = log.entries.back().pids.front();
    const std::optional<RunAs> restarted_as = real_user(restarted);
    EXPECT_EQ(apply_process_op(ActionKind::End, 0, {restarted}, std::nullopt, current_process_id()).done,
              std::vector<ProcessId>{restarted});
    ASSERT_TRUE(restarted_as);
    EXPECT_EQ(restarted_as->uid, 65534u);
}
#endif

// A child paused and logged counts as paused in a real snapshot: as its state reads, or under
// Wine, whose process list reads no thread's state, as the log says. The Action log offers its
// Resume until the pause is undone.
TEST(LiveOperations, AChildPausedAndLoggedCountsAsPausedUntilUndone) {
    const ScratchFolder folder;
    const std::string ticks = folder.file("ticks.txt");
    RunningChild child(spinner_path(), {spinner_path(), "60", "--append", ticks});
    ASSERT_NE(child.pid(), 0u);
    ASSERT_TRUE(ticking_file_grows_past(ticks, 0));
    const ProcessId id = started_identity(child.pid());

    ActionLog log;
    const ProcessOpResult paused = apply_process_op(ActionKind::Pause, 0, {id}, std::nullopt, current_process_id());
    ASSERT_EQ(paused.done, std::vector<ProcessId>{id});
    LogEntry pause;
    pause.action = LogAction{ActionKind::Pause, 0};
    pause.pids = paused.done;
    pause.text = "Paused Spinner.";
    pause.undo = paused.undo;
    const uint64_t pause_id = log_append(log, pause);
    ASSERT_TRUE(ticking_file_stops_growing(ticks));

    Collector collector = new_collector_with_cards();
    Snapshot snapshot;
    const auto counts_as_paused = [&] {
        snapshot = take_snapshot(collector);
        take_logged_pauses(snapshot, log);
        for (const AppGroup& line : snapshot.apps)
            for (const ProcessInfo& member : line.members)
                if (member.pid == id.pid && member.start_time == id.start_time) return member.suspended;
        ADD_FAILURE() << "the child is not in the snapshot";
        return false;
    };
    const auto undo_label = [&] {
        for (const ActionLogRow& row : action_log_rows(log, &snapshot, LocalClock{}))
            if (row.id == static_cast<int32_t>(pause_id)) return row.undo_label;
        return std::string("no row");
    };
    EXPECT_TRUE(counts_as_paused());
    EXPECT_EQ(undo_label(), "Resume");

    ASSERT_EQ(apply_process_op(ActionKind::Resume, 0, {id}, std::nullopt, current_process_id()).done,
              std::vector<ProcessId>{id});
    LogEntry resume;
    resume.action = LogAction{ActionKind::Resume, 0};
    resume.pids = {id};
    resume.text = "Resumed Spinner.";
    resume.undoes = pause_id;
    log_append(log, resume);
    ASSERT_TRUE(ticking_file_grows_past(ticks, ticking_file_size(ticks)));
    EXPECT_FALSE(counts_as_paused());
    EXPECT_EQ(undo_label(), "");
}

#ifndef _WIN32
namespace {

// What a forked child, as the user it runs as, finds about lowering its own priority.
enum LoweringFinding : int {
    refused_lowering = 1,      // action_facts and refusal refuse Lower priority
    kernel_puts_back = 2,      // the kernel let it lower and then set back its nice value
    not_root = 4,              // it runs as an ordinary user
    refusal_said_right = 8,    // the refusal, when given, is the sentence about root's rights
};

// In a forked child: as user 65534 when asked and run as root, the child checks its own
// process through the card's path, then tries the lowering and the way back; its exit code
// holds the findings.
int lowering_findings(bool as_ordinary_user) {
    const pid_t child = fork();
    if (child == 0) {
        if (as_ordinary_user && geteuid() == 0 &&
            (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            _exit(64);
        const ProcessId self = process_identity(static_cast<uint32_t>(getpid()));
        ProcessInfo member;
        member.pid = self.pid;
        member.start_time = self.start_time;
        AppGroup line;
        line.key = "self";
        line.name = "Self";
        line.lead_pid = self.pid;
        line.members = {member};
        Snapshot snapshot;
        snapshot.apps = {line};
        ActionLog log;
        const ActionFacts facts = action_facts(snapshot.apps[0], nullptr, snapshot, log, 0, EndVerdict::Unknown);
        const std::optional<std::string> refused = refusal(ActionKind::LowerPriority, facts);
        int findings = geteuid() != 0 ? not_root : 0;
        if (refused) findings |= refused_lowering;
        if (!refused || *refused == priority_stays_lowered_sentence)
            findings |= refusal_said_right;
        // The kernel's own answer, on this thread, as the operation acts on every thread.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, 0);
        const int back = nice_for_priority_class(priority_class_for_nice(nice));
        const int lowered = nice_for_priority_class(lowered_priority_class(priority_class_for_nice(nice)));
        if (errno == 0 && setpriority(PRIO_PROCESS, 0, lowered) == 0 && setpriority(PRIO_PROCESS, 0, back) == 0)
            findings |= kernel_puts_back;
        _exit(findings);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Lower priority is refused, before anything is done, exactly where Linux would refuse to put it
// back: as root it is offered; as an ordinary user (this test's own, or user 65534 from root)
// the usual limit refuses it, unless the system's limit or a capability allows the way back.
TEST(LiveOperations, LowerPriorityIsRefusedWhereItCouldNotBePutBack) {
    for (const bool ordinary : {false, true}) {
        SCOPED_TRACE(ordinary ? "as an ordinary user" : "as this test runs");
        const int findings = lowering_findings(ordinary);
        ASSERT_GE(findings, 0);
        ASSERT_NE(findings, 64) << "could not become user 65534";
        EXPECT_TRUE(findings & refusal_said_right) << findings;
        // Offered exactly where the kernel puts it back.
        EXPECT_EQ((findings & refused_lowering) != 0, (findings & kernel_puts_back) == 0) << findings;
        if (!(findings & not_root)) {
            EXPECT_FALSE(findings & refused_lowering) << findings;
        }
    }
}
#endif
