// The console modes as the program runs them: what they print reaches the user or the exit code
// says it did not, and a data folder that cannot be read is said, never taken for an empty one.
#include "console/console_modes.h"

#include <gtest/gtest.h>

#include "program_run.h"
#include "scratch_folder.h"
#include "sys/error_text.h"
#include "sys/system.h"

#ifndef _WIN32
#include <cerrno>
#endif

// A mode that did its work ends with 1 when standard output took none of what it printed: a full
// disk, or a reader that went away. The same run into a file ends with 0.
TEST(ConsoleModes, OutputThatCannotBeWrittenEndsWithOne) {
    const ScratchFolder scratch;
    const std::string data = scratch.file("data");
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"an empty log", {"--log", "--data-dir", data}},
        {"a report", {"--report-file", scratch.file("report.txt"), "--minutes", "5", "--data-dir", data}},
        {"a folder nobody holds", {"--locked-check", scratch.path()}},
        {"a process", {"--nerd-check", std::to_string(current_process_id())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun written = run_program(c.args);
        EXPECT_EQ(written.code, 0) << written.out;
        EXPECT_FALSE(written.out.empty());
        EXPECT_EQ(run_program_into_failing_output(c.args), 1);
    }
}

// A data folder that is a file holds no action log, and none can be read from it: the mode says
// why, with the system's reason, instead of "Nothing yet." or "no entry". A report is still made,
// and says it in place of what Varnoke did.
TEST(ConsoleModes, ADataFolderThatIsAFileIsNotReadAsAnEmptyOne) {
    const ScratchFolder scratch;
    const std::string plain = scratch.file("plain");
    write_bytes(plain, "not a folder");
    const std::string report = scratch.file("report.txt");
    const struct {
        const char* what;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {"listing", {"--log", "--data-dir", plain}, 1},
        {"undoing", {"--act", "undo", "--entry", "1", "--data-dir", plain}, 1},
        {"a report", {"--report-file", report, "--minutes", "5", "--data-dir", plain}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = run_program(c.args);
        EXPECT_EQ(run.code, c.code) << run.out;
        EXPECT_EQ(run.out.find("Nothing yet."), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("no entry"), std::string::npos) << run.out;
        const size_t at = ("\n" + run.out).find("\nCould not ");
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        EXPECT_NE(line.find(join_path(plain, "actions.log")), std::string::npos) << line;
        const size_t code_at = line.rfind(" (error ");
        ASSERT_NE(code_at, std::string::npos) << line;
        const uint32_t code = static_cast<uint32_t>(std::stoul(line.substr(code_at + 8)));
#ifndef _WIN32
        EXPECT_EQ(code, static_cast<uint32_t>(ENOTDIR)) << line;
#endif
        std::string reason = squeeze_white_space(system_error_text(code));
        if (!reason.ends_with('.')) reason += '.';
        EXPECT_TRUE(line.ends_with(" " + reason + " (error " + std::to_string(code) + ")")) << line;
        if (c.args.front() == "--report-file") {
            EXPECT_NE(run.out.find("\nSaved the report as "), std::string::npos) << run.out;
            const std::string saved = read_bytes(report);
            EXPECT_NE(saved.find("WHAT VARNOKE DID (last day)\r\n  " + line + "\r\n"), std::string::npos) << saved;
        }
    }
    EXPECT_EQ(read_bytes(plain), "not a folder");
}

// What the program takes beside a mode's own words: --data-dir for every mode, and --dump in place
// of --alert-test; a valued option given no value is refused with the usage, never read as absent.
TEST(ConsoleModes, ModesTakeTheirWordsAsTheProgramRunsThem) {
#ifdef _WIN32
    const std::string program = "varnoke.exe";
    const std::string error_end = "\r\n";  // standard error keeps the C runtime's text mode
#else
    const std::string program = "varnoke";
    const std::string error_end = "\n";
#endif
    const ScratchFolder scratch;
    const std::string dump = "Varnoke by Quembyware: dump\n";
    const struct {
        std::vector<std::string> args;
        int code;
        std::string starts;
    } cases[] = {
        {{"--data-dir", scratch.file("data"), "--dump"}, 0, dump},
        {{"--dump", "--data-dir", scratch.file("data"), "--check"}, 0, dump},
        {{"--alert-test", "--dump"}, 0, dump},
        {{"--dump", "--list"}, 2, "Usage: " + program + " --dump [--check]" + error_end},
        {{"--trace-test", "--pid"}, 2, "Usage: " + program + " --trace-test [--pid <n>] [--seconds <n>]" + error_end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun run = run_program(c.args);
        EXPECT_EQ(run.code, c.code) << run.out;
        EXPECT_TRUE(run.out.starts_with(c.starts)) << run.out;
        if (c.code == 2) {
            EXPECT_EQ(run.out, c.starts);
        }
    }
}

// --sensors says the overview's headline and its sentence as two sentences, not run together.
TEST(ConsoleModes, TheSensorsHeadlineStopsBeforeItsSentence) {
    const ProgramRun run = run_program({"--sensors"});
    ASSERT_EQ(run.code, 0) << run.out;
    bool found = false;
    for (const char* headline : {"No temperatures", "Cool", "Warm", "Hot"}) {
        const size_t at = run.out.find(std::string("\n") + headline);
        if (at == std::string::npos) continue;
        found = true;
        EXPECT_EQ(run.out.substr(at + 1 + std::string(headline).size(), 2), ". ") << run.out;
    }
    EXPECT_TRUE(found) << run.out;
}
