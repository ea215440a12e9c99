#include "console/process_check.h"

#include <gtest/gtest.h>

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
