#include "console/locked_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "program_run.h"
#include "scratch_folder.h"
#include "wait_until.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A scratch folder whose files are made as they are named.
class TempFolder {
public:
    std::string text() const { return folder_.path(); }
    std::string file(const std::string& name) const {
        write_bytes(folder_.file(name), "x");
        return folder_.file(name);
    }

private:
    ScratchFolder folder_;
};

// Runs the mode and gives its exit code and what it printed.
std::pair<int, std::string> run(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    const int code = run_locked_check(args);
    return {code, testing::internal::GetCapturedStdout()};
}

}  // namespace

TEST(LockedCheck, Lines) {
    const LockedResult folder{"C:\\Work",
                              {{"Editor", "", {"C:\\Work\\a.txt", "C:\\Work\\b.txt"}, 5, 100, 1},
                               {"", "", {"C:\\Work"}, 0, 200, 0},
                               {"", "", {"C:\\Work\\c.txt"}, 0, 300, 0}},
                              3, true, false, false, false};
    // A holder without a name of its own takes the process list's; one that has ended has none.
    EXPECT_EQ(locked_check_text(folder, {{100, "editor.exe"}, {200, "cmd.exe"}}, OwnSystem::Windows),
              "3 programs hold this folder open.\n"
              "  process 100 Editor An app with a window\n"
              "    Holds a.txt and b.txt.\n"
              "  process 200 cmd.exe \n"
              "    Holds the folder itself, often as its working folder.\n"
              "  process 300 A program Windows does not name \n"
              "    Holds c.txt.\n");
    const LockedResult file{"C:\\a.txt", {{"Line\nbreak", "", {}, 5, 100, 3}}, 1, false, false, false, false};
    EXPECT_EQ(locked_check_text(file, {}, OwnSystem::Windows), "1 program holds this file open.\n  process 100 Line break A Windows service\n");
}

TEST(LockedCheck, MissingFileAndFolder) {
    EXPECT_EQ(run({"--locked-check"}), (std::pair<int, std::string>{2, ""}));
    // An empty path names nothing: the program says how it is used, as for no path.
    const ProgramRun empty = run_program({"--locked-check", ""});
    EXPECT_EQ(empty.code, 2);
    EXPECT_TRUE(empty.out.starts_with("Usage: ") && empty.out.find(" --locked-check <path>") != std::string::npos)
        << empty.out;
    EXPECT_EQ(run({"--dump", "--locked-check"}), (std::pair<int, std::string>{2, ""}));
    EXPECT_EQ(run({}), (std::pair<int, std::string>{2, ""}));

    TempFolder folder;
#ifdef _WIN32
    const std::string in_use = "If Windows still says it is in use, try again in a moment.\n";
#else
    const std::string in_use = "If a program still says it is in use, try again in a moment.\n";
#endif
    EXPECT_EQ(run({"--locked-check", folder.text() + "/gone"}),
              (std::pair<int, std::string>{0, "Nothing is there. Check the path; it may have moved or been deleted.\n"}));
    const std::string file = folder.file("a.txt");
    EXPECT_EQ(run({"--locked-check", file}),
              (std::pair<int, std::string>{0, "Nothing holds this file open. " + in_use}));
    EXPECT_EQ(run({"--locked-check", folder.text()}),
              (std::pair<int, std::string>{0, "Nothing holds this folder open. " + in_use}));
}

#ifndef _WIN32
namespace {

// A "sleep" child that holds the files open and, when given, works in the folder.
pid_t holding_child(const std::vector<std::string>& files, const std::string& folder = "") {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& f : files) open(f.c_str(), O_RDONLY);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(1);
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(1);
    }
    return pid;
}

}  // namespace

TEST(LockedCheck, ChildrenHoldingAFolder) {
    TempFolder folder;
    const std::string a = folder.file("a.txt"), b = folder.file("b.txt"), c = folder.file("c.txt");
    const std::string x = folder.file("x.txt");
    const pid_t many = holding_child({a, b, c});
    const pid_t one = holding_child({x, x});
    const pid_t working = holding_child({}, folder.text());
    // Until each child runs "sleep" with its files open.
    ASSERT_TRUE(wait_until([&] {
        const auto r = find_locked_files(folder.text(), 0, always_continue);
        return r.holders.size() == 3 && r.holders[0].app_name == "sleep" && r.holders[1].app_name == "sleep";
    }));
    const auto [code, out] = run({"--locked-check", folder.text()});
    for (const pid_t p : {many, one, working}) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 7u) << out;
    EXPECT_EQ(lines[0], "3 programs hold this folder open.");
    EXPECT_EQ(lines[1], "  process " + std::to_string(many) + " sleep ");
    EXPECT_TRUE(lines[2].starts_with("    Holds ") && lines[2].ends_with(".txt and 2 more.")) << lines[2];
    EXPECT_EQ(lines[3], "  process " + std::to_string(one) + " sleep ");
    EXPECT_EQ(lines[4], "    Holds x.txt.");
    // Found only by asking about the folder itself: named from the process list.
    EXPECT_EQ(lines[5], "  process " + std::to_string(working) + " sleep ");
    EXPECT_EQ(lines[6], "    Holds the folder itself, often as its working folder.");
}
#endif
