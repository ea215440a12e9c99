/*
 * Tests follow_selection, which turns a list selection into the process shown in the pane, and the
 * one-shot read helpers start_deep_read, deep_read_done and read_again. A Fake stands in for the
 * system. Its ShownProcessAccess logs each pid it keeps, reports a settable exit code, counts
 * drops and reads a fixed time of 777. Its ReadStarter logs each (kind, pid) read it starts and
 * always reports success. The tests call follow_selection again and again on one ProcessPaneState,
 * so each step depends on what the call before it left in the state.
 */
#include "expert/process_follow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds an AppGroup with the given key and lead pid, with one ProcessInfo per (pid, start time)
// pair, in order; every other field keeps its default.
AppGroup line_of(const char* key, std::vector<std::pair<uint32_t, uint64_t>> members, uint32_t lead) {
    AppGroup line;
    line.key = key;
    line.lead_pid = lead;
    for (const auto& [pid, start] : members) {
        ProcessInfo p;
        p.pid = pid;
        p.start_time = start;
        line.members.push_back(p);
    }
    return line;
}

// Records what follow_selection asks of the system, so the tests can check its reads, kept pids
// and drops, and can set the exit code it reports.
struct Fake {
    std::vector<std::pair<std::string, uint32_t>> reads;
    std::vector<uint32_t> kept;
    int dropped = 0;
    std::optional<uint32_t> code;
    // The first lambda logs and accepts each pid, the second reports code (nullopt until a test
    // sets it), the third counts drops and the fourth returns 777, the time later expected in
    // state.exit.
    ShownProcessAccess access() {
        return {[this](uint32_t pid, uint64_t) {
                    kept.push_back(pid);
                    return true;
                },
                [this] { return code; }, [this] { ++dropped; }, [] { return uint64_t{777}; }};
    }
    ReadStarter starter() {
        return [this](const std::string& kind, uint32_t pid) {
            reads.emplace_back(kind, pid);
            return true;
        };
    }
};

TEST(ProcessFollow, TheSelectionPicksTheShownProcess) {
    Snapshot s;
    // Line one holds the single process 5; line mail holds 10 and 11 with 11 as its lead, so
    // selecting mail without a pid shows 11.
    s.apps = {line_of("one", {{5, 50}}, 5), line_of("mail", {{10, 100}, {11, 110}}, 11)};
    ProcessPaneState state;
    Fake fake;
    follow_selection(state, ProcessSelection{"one", 0}, s, fake.access(), fake.starter());
    ASSERT_TRUE(state.shown);
    EXPECT_EQ(state.shown->pid, 5u);
    EXPECT_FALSE(state.shown->key) << "a line of one process carries no key";
    // Showing a new process starts exactly one deep read for it.
    EXPECT_EQ(fake.reads, (std::vector<std::pair<std::string, uint32_t>>{{"deep", 5}}));

    follow_selection(state, ProcessSelection{"mail", 0}, s, fake.access(), fake.starter());
    EXPECT_EQ(state.shown->pid, 11u) << "the line's main process";
    EXPECT_EQ(state.shown->key, "mail");
    // Moving from process 5 to the mail line drops the process shown before, once.
    EXPECT_EQ(fake.dropped, 1);

    state.sticky = 10;  // a row click in the pane
    // With sticky set, a line selection without a pid shows the clicked process instead of the
    // lead.
    follow_selection(state, ProcessSelection{"mail", 0}, s, fake.access(), fake.starter());
    EXPECT_EQ(state.shown->pid, 10u);
    follow_selection(state, ProcessSelection{"mail", 11}, s, fake.access(), fake.starter());
    EXPECT_EQ(state.shown->pid, 11u);
    EXPECT_FALSE(state.sticky) << "selecting a process row ends the click";

    // Selecting the process already shown must leave the read log as it was.
    const size_t reads = fake.reads.size();
    follow_selection(state, ProcessSelection{"mail", 11}, s, fake.access(), fake.starter());
    EXPECT_EQ(fake.reads.size(), reads) << "the same process: nothing read again";

    // The pid reused by a newer process is a new shown process.
    s.apps[1] = line_of("mail", {{10, 100}, {11, 999}}, 11);
    // Marks deep details as read for pid 11, so only the start time changing from 110 to 999 can
    // make the next call show a new process.
    state.deep = {11, ProcessDeepDetails{}};
    follow_selection(state, ProcessSelection{"mail", 11}, s, fake.access(), fake.starter());
    // The shown process is told by its pid together with its start time, so 11 started at 999
    // replaces 11 started at 110.
    EXPECT_EQ(state.shown->start, 999u);
}

// A process gone from the snapshot stays shown only when the reported exit code shows that it
// ended.
TEST(ProcessFollow, AnEndedProcessStaysWithItsExitCode) {
    Snapshot s;
    s.apps = {line_of("one", {{5, 50}}, 5)};
    ProcessPaneState state;
    Fake fake;
    follow_selection(state, ProcessSelection{"one", 0}, s, fake.access(), fake.starter());

    // Deselected while it still runs: the whole-PC card returns.
    follow_selection(state, std::nullopt, s, fake.access(), fake.starter());
    EXPECT_FALSE(state.shown);

    // Shows 5 again, then takes it out of the snapshot; with code 259 it is forgotten rather than
    // held.
    follow_selection(state, ProcessSelection{"one", 0}, s, fake.access(), fake.starter());
    s.apps.clear();
    fake.code = 259;  // still active: forgotten
    follow_selection(state, ProcessSelection{"one", 0}, s, fake.access(), fake.starter());
    EXPECT_FALSE(state.shown);

    s.apps = {line_of("one", {{5, 50}}, 5)};
    follow_selection(state, ProcessSelection{"one", 0}, s, fake.access(), fake.starter());
    s.apps.clear();
    fake.code = 3;
    // With code 3 the vanished process stays shown, and its exit holds the code and the fake
    // clock's 777.
    follow_selection(state, ProcessSelection{"one", 0}, s, fake.access(), fake.starter());
    ASSERT_TRUE(state.shown);
    ASSERT_TRUE(state.exit);
    EXPECT_EQ(state.exit->code, 3u);
    EXPECT_EQ(state.exit->time, 777u);
    // Another call while the process is still absent keeps it on the pane.
    follow_selection(state, ProcessSelection{"one", 0}, s, fake.access(), fake.starter());
    EXPECT_TRUE(state.shown) << "an ended process stays on the pane";
}

// start_deep_read starts a kind of read only when that read is neither under way nor already done.
TEST(ProcessFollow, ReadsAreOneShot) {
    ProcessPaneState state;
    int started = 0;
    // Counts the starts and always reports the read as started.
    const ReadStarter starter = [&](const std::string&, uint32_t) {
        ++started;
        return true;
    };
    start_deep_read(state, read_modules, 5, starter);
    start_deep_read(state, read_modules, 5, starter);
    EXPECT_EQ(started, 1) << "under way";
    // Storing a listing for pid 5 and calling deep_read_done marks the modules as read, so the
    // next start is skipped.
    state.modules = {5, ModuleListing{}};
    deep_read_done(state, read_modules, 5);
    start_deep_read(state, read_modules, 5, starter);
    EXPECT_EQ(started, 1) << "already read";
    // A starter that returns false leaves nothing pending.
    start_deep_read(state, read_handles, 5, [](const std::string&, uint32_t) { return false; });
    EXPECT_TRUE(state.pending_reads.empty()) << "a thread that did not start is not pending";

    // read_again clears the modules result, the start addresses and the asked threads, after which
    // the modules read can start again.
    state.shown = ShownProcess{std::nullopt, 5, 50};
    state.start_addresses = {{1, 2}};
    state.asked_threads = {1};
    read_again(state);
    EXPECT_FALSE(state.modules);
    EXPECT_TRUE(state.start_addresses.empty() && state.asked_threads.empty());
    start_deep_read(state, read_modules, 5, starter);
    EXPECT_EQ(started, 2);
}

}  // namespace
