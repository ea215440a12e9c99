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
    EXPECT_FALSE(is_kernel_thread(*s));

    EXPECT_FALSE(parse_proc_stat("12 (cut short) R 1 2"));
    EXPECT_FALSE(parse_proc_stat("no parentheses at all"));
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
