#include "console/process_check.h"

#include <gtest/gtest.h>

#include "processes/process_details.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/system.h"

TEST(ProcessCheck, ProcessIds) {
    struct Case {
        std::vector<std::string> args;
        std::optional<uint32_t> pid;
    };
    const Case cases[] = {
        {{"--nerd-check", "1234"}, 1234},
        {{"--nerd-check", "+1234"}, 1234},
        {{"--nerd-check", "4294967295", "--handles"}, 4294967295u},
        {{"--handles", "--nerd-check", "0"}, 0},
        {{"--nerd-check", "0x10"}, std::nullopt},
        {{"--nerd-check", "-5"}, std::nullopt},
        {{"--nerd-check", "4294967296"}, std::nullopt},
        {{"--nerd-check", ""}, std::nullopt},
        {{"--nerd-check", " 12"}, std::nullopt},
        {{"--nerd-check"}, std::nullopt},
        {{"--nerd-check", "--handles"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(process_check_pid(c.args), c.pid) << c.args.back();
}

TEST(ProcessCheck, FirstLines) {
    const auto line_of = [](const char* name, std::vector<std::tuple<uint32_t, uint32_t, const char*>> members) {
        AppGroup line;
        line.name = name;
        for (const auto& [pid, parent, file] : members) {
            ProcessInfo m;
            m.name = std::string(file) + " name";
            auto facts = std::make_shared<ProcessFacts>();
            facts->name = file;
            m.facts = facts;
            m.pid = pid;
            m.parent_pid = parent;
            line.members.push_back(m);
        }
        return line;
    };
    Snapshot s;
    s.apps = {line_of("Windows", {{4, 0, "System"}, {500, 4, "wininit.exe"}}),
              line_of("File Explorer", {{2200, 500, "explorer.exe"}}),
              line_of("Quemby\nEditor", {{2300, 2200, "editor.exe"}, {2400, 2300, "helper.exe"}}),
              line_of("Lost", {{3000, 2999, "lost.exe"}})};

    EXPECT_EQ(process_check_text(s, 2400, 1),
              "helper.exe name (helper.exe), process 2400, part of Quemby Editor\n"
              "Started by: Quemby Editor (process 2300).\n"
              "Family: editor.exe 2300 < explorer.exe 2200 < wininit.exe 500 < System 4\n");
    EXPECT_EQ(process_check_text(s, 3000, 1),
              "lost.exe name (lost.exe), process 3000, part of Lost\n"
              "Started by: Process 2999, which has ended.\n"
              "Family: \n");
    EXPECT_EQ(process_check_text(s, 4, 1),
              "System name (System), process 4, part of Windows\n"
              "Started by: Windows itself, at boot.\n"
              "Family: \n");
    EXPECT_FALSE(process_check_text(s, 77, 1));
}

TEST(ProcessCheck, DetailLines) {
    ProcessCheckReads reads;
    EXPECT_EQ(process_check_details_text(reads, nullptr),
              "User: not readable\nIntegrity: not readable\nKind: not readable\nWorking folder: not readable\n");

    reads.deep.user = "ann";
    reads.deep.integrity = 0x2000;
    reads.deep.machine = std::pair<uint16_t, uint16_t>{0x14C, 0x8664};
    reads.deep.folder = "C:\\Work";
    reads.modules.modules = {LoadedModule{"app.exe", "C:\\app.exe", std::nullopt, 0x400000, 0x1000}};
    ProcessDetail detail;
    detail.handle_count = 77;
    for (uint32_t i = 0; i < 40; ++i) detail.threads.push_back(ThreadRow{.tid = 100 + i});
    detail.threads[0].cpu_share = 0.0004f;
    detail.threads[0].start_address = 0x400010;
    detail.threads[1].cpu_share = 0.05f;
    detail.threads[1].start_address = 0x1234ABC;
    detail.threads[2].cpu_share = 0.123f;
    reads.start_addresses = {{102, 0x400FFF}};
    reads.service_tags = std::map<uint32_t, std::string>{{100, "Spooler"}};
    const std::string text = process_check_details_text(reads, &detail);
    const std::string state = thread_state_text(0, 0);
    const std::string want = "User: ann\nIntegrity: Medium (a normal program)\nKind: 32-bit (x86)\n"
                             "Working folder: C:\\Work\nThreads: 40 (77 handles)\n"
                             "     100     0% " + state + " app.exe+0x10\n"
                             "     101   5.0% " + state + " 0x1234abc\n"
                             "     102    12% " + state + " app.exe+0xfff\n";
    EXPECT_EQ(text.substr(0, want.size()), want);
    size_t thread_lines = 0;
    for (size_t at = text.find("\n  "); at != std::string::npos; at = text.find("\n  ", at + 1)) ++thread_lines;
    EXPECT_EQ(thread_lines, 10u);
    EXPECT_TRUE(text.ends_with("Modules: 1\nService tags read: 1 of 40 threads\n"));

    reads.modules = ModuleListing{{}, std::string("Windows shows its loaded files only for your own programs.")};
    reads.service_tags.reset();
    EXPECT_TRUE(process_check_details_text(reads, &detail)
                    .ends_with("Modules: Windows shows its loaded files only for your own programs.\n"));
}

TEST(ProcessCheck, HandlesOnlyWhenAsked) {
    const std::string own = std::to_string(current_process_id());
    testing::internal::CaptureStdout();
    const int plain = run_process_check({"--nerd-check", own});
    const std::string without = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const int asked = run_process_check({"--nerd-check", own, "--handles"});
    const std::string with = testing::internal::GetCapturedStdout();
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(without.find("\nHandles: "), std::string::npos);
    EXPECT_NE(with.find("\nHandles: "), std::string::npos) << with;
}

#ifndef _WIN32
// On Linux the first process started at boot; one that Varnoke started a moment ago (it hands
// what it starts to process 1) is never said to have started with the system.
TEST(ProcessCheck, WhoStartedItIsTrueOnLinux) {
    const auto started_by = [](uint32_t pid) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_process_check({"--nerd-check", std::to_string(pid)}), 0);
        const std::string text = testing::internal::GetCapturedStdout();
        const size_t at = text.find("\nStarted by: ");
        return at == std::string::npos ? text : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    EXPECT_EQ(started_by(1), "Started by: Linux itself, at boot.");
    const Result<uint32_t> started = start_process(VARNOKE_SPINNER, quote_command_line({VARNOKE_SPINNER, "60"}), std::nullopt, false);
    ASSERT_TRUE(started.ok()) << started.error().message;
    const std::string line = started_by(*started);
    EXPECT_TRUE(line.starts_with("Started by: ")) << line;
    EXPECT_EQ(line.find("boot"), std::string::npos) << line;
    if (const CheckedProcess spinner = open_process_checked(*started, 0, process_terminate))
        (void)terminate_process(spinner.handle, 1);
}
#endif
