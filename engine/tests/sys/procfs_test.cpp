#include "sys/procfs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(Procfs, StatLineWithBlanksAndParenthesesInTheName) {
    const char* line =
        "4242 (my (odd) app) S 17 4242 4200 34816 4242 4194304 1500 0 12 0 250 75 0 0 20 -5 3 0 "
        "987654 10000000 500 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
    const auto s = parse_proc_stat(line);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pid, 4242u);
    EXPECT_EQ(s->comm, "my (odd) app");
    EXPECT_EQ(s->state, 'S');
    EXPECT_EQ(s->parent_pid, 17u);
    EXPECT_EQ(s->minor_faults, 1500u);
    EXPECT_EQ(s->major_faults, 12u);
    EXPECT_EQ(s->utime, 250u);
    EXPECT_EQ(s->stime, 75u);
    EXPECT_EQ(s->nice, -5);
    EXPECT_EQ(s->threads, 3u);
    EXPECT_EQ(s->start_ticks, 987654u);
    EXPECT_EQ(s->virtual_bytes, 10000000u);
    EXPECT_EQ(s->resident_pages, 500u);
    EXPECT_FALSE(is_kernel_thread(*s));

    // A line that stops after the start time has no memory fields; one with them unreadable is
    // not a stat line.
    const auto short_line = parse_proc_stat("9 (x) S 1 9 9 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 77\n");
    ASSERT_TRUE(short_line);
    EXPECT_EQ(short_line->start_ticks, 77u);
    EXPECT_EQ(short_line->resident_pages, 0u);
    EXPECT_EQ(short_line->pid, 9u);
    EXPECT_FALSE(parse_proc_stat("9 (x) S 1 9 9 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 77 big 5\n"));
    EXPECT_FALSE(parse_proc_stat("12 (cut short) R 1 2"));
    EXPECT_FALSE(parse_proc_stat("no parentheses at all"));
}

// A pid seen before is read again whole when its start time differs (the pid was reused), and
// its name again when the same process now runs another program.
TEST(Procfs, WhatAPassReadsAgainOfAProcessSeenBefore) {
    const auto stat_of = [](const char* comm, uint64_t start_ticks) {
        ProcStat s;
        s.comm = comm;
        s.start_ticks = start_ticks;
        return s;
    };
    struct Case {
        const char* known_comm;
        uint64_t known_start;
        ProcStat now;
        ProcRecheck recheck;
    };
    const Case cases[] = {
        {"bash", 500, stat_of("bash", 500), ProcRecheck::nothing},
        {"bash", 500, stat_of("bash", 9000), ProcRecheck::everything},       // reused pid
        {"bash", 500, stat_of("python3", 9000), ProcRecheck::everything},    // reused pid, new name
        {"bash", 500, stat_of("python3", 500), ProcRecheck::name},           // ran another program
        {"my (odd) app", 1, stat_of("my (odd) app", 1), ProcRecheck::nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proc_recheck(c.known_start, c.known_comm, c.now), c.recheck) << c.known_comm << " " << c.now.comm;
}

// What the previous pass read of a process holds (but for its priority, parent and memory) only
// while its processor time, all threads counted, has not moved since.
TEST(Procfs, IdleOnlyWhileItsProcessorTimeStands) {
    ProcActivity asleep;
    asleep.run_ns = 5'000'000;
    asleep.threads = 12;
    asleep.state = 'S';
    ProcActivity stopped = asleep;
    stopped.state = 'T';
    ProcActivity running = asleep;
    running.state = 'R';
    ProcActivity unreadable = asleep;
    unreadable.run_ns = std::nullopt;
    const std::optional<uint64_t> same = 5'000'000, more = 5'000'001, none;
    struct Case {
        const char* what;
        const ProcActivity& previous;
        const std::optional<uint64_t>& now;
        bool idle;
    };
    const Case cases[] = {
        {"asleep all along", asleep, same, true},
        {"stopped all along", stopped, same, true},
        {"some thread ran", asleep, more, false},
        {"main thread was running at its read", running, same, false},
        {"clock unreadable now", asleep, none, false},
        {"clock unreadable at its read", unreadable, same, false},
    };
    for (const Case& c : cases) EXPECT_EQ(proc_idle_since(c.previous, c.now), c.idle) << c.what;
}

TEST(Procfs, MemoryHoldsWhileTheStatLineShowsNoPagesComeOrGone) {
    ProcActivity busy;
    busy.run_ns = 5'000'000;
    busy.faults = 120;
    busy.virtual_bytes = 1 << 24;
    busy.resident_pages = 300;
    busy.threads = 12;
    busy.state = 'S';
    const auto changed = [&](auto change) {
        ProcActivity a = busy;
        change(a);
        return a;
    };
    struct Case {
        const char* what;
        ProcActivity previous;
        ProcActivity now;
        bool hold;
    };
    const Case cases[] = {
        {"ran without touching memory", busy, changed([](auto& a) { *a.run_ns += 1000; a.state = 'R'; }), true},
        {"pages reclaimed", busy, changed([](auto& a) { a.resident_pages = 200; }), false},
        {"faulted pages in", busy, changed([](auto& a) { ++a.faults; }), false},
        {"mapped memory", busy, changed([](auto& a) { a.virtual_bytes += 4096; }), false},
        {"first reading", ProcActivity{}, busy, false},
        {"no memory left", changed([](auto& a) { a.virtual_bytes = 0; a.resident_pages = 0; }),
         changed([](auto& a) { a.virtual_bytes = 0; a.resident_pages = 0; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(proc_memory_holds(c.previous, c.now), c.hold) << c.what;
}

TEST(Procfs, KernelThreadsAreNotProcesses) {
    const auto kworker = parse_proc_stat(
        "57 (kworker/0:1) I 2 0 0 0 -1 69238880 0 0 0 0 0 12 0 0 20 0 1 0 30 0 0 18446744073709551615 0 0 0 0 0 0 0 "
        "2147483647 0 0 0 0 17 0 0 0 0 0 0\n");
    ASSERT_TRUE(kworker);
    EXPECT_EQ(kworker->flags, 69238880u);
    EXPECT_TRUE(is_kernel_thread(*kworker));
}

TEST(Procfs, ChildrenOfInitStartTheirOwnTree) {
    EXPECT_EQ(windows_parent_pid(1), 0u);
    EXPECT_EQ(windows_parent_pid(0), 0u);
    EXPECT_EQ(windows_parent_pid(4242), 4242u);
}

TEST(Procfs, LoginSessionStandsInForTheWindowsSession) {
    struct Case {
        const char* text;
        uint32_t session;
    };
    const Case cases[] = {
        {"3", 3}, {"12\n", 12}, {"4294967295", 0}, {"4294967295\n", 0}, {"", 0}, {"x", 0}, {"-1", 0}, {"99999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(login_session_id(c.text), c.session) << c.text;
}

TEST(Procfs, FieldsOfStatusIoAndStatText) {
    const char* status = "Name:\tbash\nRssAnonymous:\t9 kB\nRssAnon:\t    2048 kB\nThreads:\t1\n";
    EXPECT_EQ(proc_field(status, "RssAnon"), 2048u);
    EXPECT_EQ(proc_field(status, "Threads"), 1u);
    EXPECT_FALSE(proc_field(status, "Rss"));
    EXPECT_FALSE(proc_field(status, "Name"));  // not a number
    EXPECT_EQ(proc_field("rchar: 123\nwchar: 45\n", "wchar"), 45u);
    EXPECT_EQ(proc_field("cpu  1 2 3\nbtime 1700000000\n", "btime"), 1'700'000'000u);
}

// The real user and group and the groups a program runs as; a line missing or holding anything
// but numbers gives none.
TEST(Procfs, UserAndGroupsOfTheStatusText) {
    const std::string status = "Name:\tsh\nUid:\t65534\t0\t0\t0\nGid:\t100\t100\t100\t100\nFDSize:\t64\n"
                               "Groups:\t4 27 100 \nNSpid:\t9\n";
    EXPECT_EQ(proc_run_as(status), (RunAs{65534, 100, {4, 27, 100}}));
    EXPECT_EQ(proc_run_as("Uid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\nGroups:\n"), (RunAs{0, 0, {}}));
    const char* broken[] = {
        "Uid:\t1\t1\t1\t1\nGid:\t1\t1\t1\t1\n",                    // no groups line
        "Uid:\t1\t1\t1\t1\nGroups:\t1\n",                            // no group
        "Uid:\nGid:\t1\nGroups:\t1\n",                                // a user line without a number
        "Uid:\t1x\nGid:\t1\nGroups:\t1\n",                            // not a number
        "Uid:\t1\nGid:\t1\nGroups:\t-1\n",                            // a negative group
        "Uid:\t4294967296\nGid:\t1\nGroups:\n",                        // beyond 32 bits
        "Uids:\t1\nGid:\t1\nGroups:\n",                                // another key
    };
    for (const char* text : broken) EXPECT_EQ(proc_run_as(text), std::nullopt) << text;
}

TEST(Procfs, AnonymousBytesOfStatm) {
    struct Case {
        const char* text;
        std::optional<uint64_t> bytes;
    };
    const Case cases[] = {
        {"2470 1302 790 245 0 310 0\n", (1302 - 790) * 4096ull},  // status said RssAnon: 2048 kB
        {"10 5 5 1 0 2 0", 0},
        {"10 3 5 1 0 2 0", 0},  // read as the counters moved
        {"10 5", std::nullopt},
        {"", std::nullopt},
        {"a b c", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(statm_anonymous_bytes(c.text, 4096), c.bytes) << c.text;
}

TEST(Procfs, ProgramFileOfTheExeLink) {
    const struct {
        const char* target;
        std::optional<std::string> path;
    } cases[] = {
        {"/usr/bin/bash", "/usr/bin/bash"},
        {"/opt/app/old build (deleted)", "/opt/app/old build"},  // replaced while it runs
        {"/memfd:jit (deleted)", std::nullopt},                    // no program file at all
        {"/memfd: (deleted)", std::nullopt},
        {"/tmp/memfd:not anonymous", "/tmp/memfd:not anonymous"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(exe_link_path(c.target), c.path) << c.target;
}

TEST(Procfs, ImageNameIsWholeThoughCommIsCut) {
    using namespace std::string_literals;
    const std::string long_name = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz01234567";
    const std::string cut = long_name.substr(0, 15);
    const struct {
        std::string comm;
        std::optional<std::string> exe;
        std::string cmdline;
        std::optional<std::string> name;
    } cases[] = {
        {cut, "/opt/" + long_name, "", long_name},
        {"kept", "/usr/bin/renamed-file", "", "renamed-file"},
        // No readable program file: the command line's first word, when comm begins it.
        {cut, std::nullopt, "/opt/" + long_name + "\0--flag\0"s, long_name},
        {cut, std::nullopt, long_name + " worker\0"s, long_name},
        {cut, std::nullopt, "/usr/bin/other-program-name\0"s, cut},
        {cut, std::nullopt, "", cut},
        // A comm shorter than the cut is whole already.
        {"sshd", std::nullopt, "sshd: someone@pts/0\0"s, "sshd"},
        {"bash", std::nullopt, "/usr/bin/bashful\0"s, "bash"},
        // Run from a memory file: comm names the memory file, never the program.
        {"memfd:sealed-91", std::nullopt, "tools/backend\0--uid\0"s, "backend"},
        {"memfd:x", std::nullopt, "", std::nullopt},
        {"memfd:x", std::nullopt, "/\0"s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(proc_image_name(c.comm, c.exe, c.cmdline), c.name) << c.comm << " " << c.cmdline;
}
