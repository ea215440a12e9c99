// --act and --log: the texts, the exit codes and the console safe stop's deadline, run on
// children of the test with the log in a scratch folder.
#include "console/act_command.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "actions/fake_action_ops.h"
#include "actions/log.h"
#include "actions/operations.h"
#include "base/text.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "settings/data_folder.h"
#include "sys/accounts.h"
#include "sys/elevation.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/system.h"

#ifdef _WIN32
#include "sys/win.h"
#else
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sys/login_environment.h"
#include "sys/procfs.h"
#endif

namespace {

// Wine reads no thread's state, so only a pause the log holds shows there as paused: a program
// paused without a log entry is offered no resume.
bool lists_paused_programs() {
#ifdef _WIN32
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
#else
    return true;
#endif
}

struct ActRun {
    uint32_t code = 0;
    std::string text;
};

ActRun act(const ScratchFolder& folder, std::vector<std::string> args, bool elevated = false) {
    args.insert(args.begin(), {"--data-dir", folder.path()});
    ActRun run;
    run.code = run_act_command(args, elevated, [&](std::string_view text) { run.text += text; });
    return run;
}

// A link to a folder; false where the system makes none that reads back as a link (Windows
// without developer mode; Wine makes a link of the host's, which Windows programs see as the
// folder itself).
bool link_data_folder_for_act(const std::string& target, const std::string& link) {
#ifdef _WIN32
    constexpr DWORD unprivileged = 0x2;
    if (!CreateSymbolicLinkW(to_wide(link).c_str(), to_wide(target).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged))
        return false;
    const DWORD attributes = GetFileAttributesW(to_wide(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code error;
    std::filesystem::create_directory_symlink(fs_path(target), fs_path(link), error);
    return !error;
#endif
}

// The program as a user types it in this system's console.
#ifdef _WIN32
const std::string typed = "varnoke.exe";
#else
const std::string typed = "varnoke";
#endif

// The program as the hints spell it for a data folder: a hint typed as printed reaches that
// folder's log, not the default one's. The folder is one word the console takes as it stands.
std::string typed_for(const std::string& folder) {
#ifdef _WIN32
    return typed + " --data-dir \"" + folder + "\"";
#else
    std::string quoted;
    for (const char c : folder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return typed + " --data-dir '" + quoted + "'";
#endif
}
std::string typed_for(const ScratchFolder& folder) { return typed_for(folder.path()); }

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// How many cores the process may use now; 0 when its masks cannot be read.
int allowed_cores(const ProcessId& id) {
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
    const std::optional<AffinityMasks> masks = opened ? read_affinity(opened.handle) : std::nullopt;
    return masks ? std::popcount(masks->process & masks->system) : 0;
}

}  // namespace

TEST(ActWords, TitlesVerdictsAndUndoVerbs) {
    EXPECT_EQ(action_title(ActionKind::EndTree), "End with what it started");
    EXPECT_EQ(action_title(ActionKind::RestorePriority), "Restore priority");
    EXPECT_EQ(verdict_title(EndVerdict::Unknown), "Not known");
    EXPECT_EQ(verdict_title(EndVerdict::Never), "Leave it running");
    const std::pair<UndoData, std::optional<std::string_view>> verbs[] = {
        {UndoNone{}, std::nullopt},
        {UndoResume{}, "Resume"},
        {UndoCores{}, "Restore cores"},
        {UndoStart{}, "Start again"},
        {UndoChange{ChangeKind::On, "", "", ""}, "Turn back on"},
        {UndoChange{ChangeKind::Off, "", "", ""}, "Turn off again"},
        {UndoChange{ChangeKind::Unpin, "", "", ""}, "Unpin"},
    };
    for (const auto& [undo, verb] : verbs) EXPECT_EQ(undo_verb(undo), verb);
}

TEST(ActWords, WaitOption) {
    const std::pair<std::vector<std::string>, uint64_t> cases[] = {
        {{}, 10}, {{"--wait"}, 10}, {{"--wait", "0"}, 0}, {{"--wait", "+30"}, 30},
        {{"--wait", "500"}, 120}, {{"--wait", "abc"}, 10}, {{"--wait", "18446744073709551616"}, 10},
    };
    for (const auto& [args, seconds] : cases) EXPECT_EQ(safe_stop_wait_option(args), seconds);
}

// The console safe stop looks before it gives up: a program that closed by the deadline closed.
TEST(ConsoleSafeStop, TheDeadlineLooksOnceMore) {
    struct Case {
        const char* name;
        uint64_t wait;
        double closes_at;  // seconds after the start; negative: never
        bool yes;
        CloseRequestResult close;
        uint32_t code;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"closed at once, --wait 0", 0, 0, false, {1, 1, false}, 0,
         {"Asked 1 window to close (1 found).", "Result: Asked Editor to close. It closed. It closed by itself."}},
        {"closed just before the deadline", 2, 1.9, false, {2, 2, true}, 0,
         {"Asked 2 windows to close (2 found, not responding)."}},
        {"still running, no --yes", 0, -1, false, {1, 1, false}, 1,
         {"Editor is still running after 0 seconds.", "Not ended. Add --yes to end it after the wait.",
          "Result: Asked Editor to close. It was still running. Left as it was."}},
        {"still running, --yes", 1, -1, true, {1, 1, false}, 0,
         {"Editor is still running after 1 seconds.", "Result: Ended Editor."}},
        {"nothing asked", 10, -1, false, {0, 0, false}, 1,
         {"Asked 0 windows to close (0 found).", "Nothing was asked, so nothing will close."}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto fake = std::make_shared<FakeSystem>();
        fake->close = test.close;
        fake->monotonic = 0;
        ActionLog log;
        ActionContext context(log);
        context.ops = fake_ops(fake);
        const ProcessId editor{10, 1010};
        const auto settle = [&] {
            if (test.closes_at >= 0 && fake->monotonic >= test.closes_at) fake->gone = {editor};
        };
        settle();
        std::string text;
        ConsoleSafeStop stop{"Editor", "editor.exe", {editor}, std::nullopt, "It keeps nothing.", test.wait, test.yes};
        const uint32_t code = console_safe_stop(context, [&](std::string_view t) { text += t; }, stop,
                                                [&](uint32_t ms) {
                                                    fake->monotonic += ms / 1000.0;
                                                    settle();
                                                });
        EXPECT_EQ(code, test.code) << text;
        for (const std::string& line : test.lines) EXPECT_TRUE(has_line(text, line)) << line << "\n" << text;
        EXPECT_LE(fake->monotonic, test.wait + 0.25);
    }
}

TEST(ActCommand, AnEmptyLog) {
    ScratchFolder folder;
    const ActRun run = act(folder, {"--log"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_EQ(run.text, "Varnoke action log: " + folder.file("actions.log") + "\nNothing yet.\n");
    EXPECT_EQ(act(folder, {"--act"}).text, run.text);
}

// A log over the size Varnoke reads is named with why, never listed as empty.
TEST(ActCommand, AnOversizedLogIsSaidNotListedAsEmpty) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    write_bytes(log, "id=1\twhen=134417919787206890\taction=end\tname=x\ttext=y\n");
    std::filesystem::resize_file(fs_path(log), 5 << 20);
    const ActRun run = act(folder, {"--log"});
    EXPECT_EQ(run.code, 1u);
    EXPECT_EQ(run.text, "Varnoke action log: " + log + "\nCould not read " + log +
                            ": it holds 5.0 MB, more than the 4.0 MB Varnoke reads of such a file. It is left as it "
                            "is. Move it out of its folder so that Varnoke starts a new one, or delete lines from "
                            "it.\n");
}

// Lines of the log that give no entry are counted, with the file named, before the entries: a
// second line of an id among them, which the next entry's rewrite keeps as it is.
TEST(ActCommand, UnreadableLogLinesAreSaid) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    const std::string again = "id=1\twhen=134417919787206890\taction=end\tname=Paint\ttext=Ended Paint.";
    write_bytes(log, "id=1\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\n"
                     "id=2\twhen=oops\ttext=Ended Paint.\n" + again + "\n"
                     "id=3\ttext=" + std::string(largest_line_field + 1, 'x') + "\n" +
                     std::string(600'000, '#') + "\n");  // past the size appends stop at
    const ActRun run = act(folder, {"--log"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_TRUE(run.text.starts_with("Varnoke action log: " + log + "\n3 lines of " + log +
                                     " could not be read as actions (damaged, with the number of a line above it, "
                                     "or with a part longer than Varnoke reads). Varnoke leaves them in the file as "
                                     "they are.\n#1   "))
        << run.text;
    EXPECT_NE(run.text.find("Ended Notes."), std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("Ended Paint."), std::string::npos) << run.text;

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    // The damaged lines keep the numbers 2 and 3: the entry follows them.
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(child.pid())});
    EXPECT_TRUE(has_line(paused.text, "Logged as #4 in " + log)) << paused.text;
    EXPECT_TRUE(has_line(read_bytes(log), again));
    EXPECT_NE(act(folder, {"--log"}).text.find("\n3 lines of " + log), std::string::npos);
}

// A folder that holds the log only in the sibling of a writer that was killed before it could
// put the file in place, beside actions.lock: --log lists its entries and --act follows them.
TEST(ActCommand, ALogLeftOnlyInAGoneWritersSiblingIsPutBack) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    const uint32_t dead = ended_process_id();
    ASSERT_NE(dead, 0u);
    write_bytes(writer_sibling_name(log, dead, 0),
                "id=1\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\n"
                "id=2\twhen=134417919787206890\taction=end\tname=Paint\ttext=Ended Paint.\n");
    write_bytes(folder.file("actions.lock"), "");

    const ActRun listed = act(folder, {"--log"});
    EXPECT_EQ(listed.code, 0u) << listed.text;
    EXPECT_NE(listed.text.find("\n#2   "), std::string::npos) << listed.text;
    EXPECT_NE(listed.text.find("\n#1   "), std::string::npos) << listed.text;

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(child.pid())});
    EXPECT_EQ(paused.code, 0u) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Logged as #3 in " + log)) << paused.text;
    EXPECT_NE(read_bytes(log).find("Ended Notes."), std::string::npos);
}

// A log just under the size Varnoke reads, mostly lines that give no entry: an action whose
// entry would take it past that size is done and said as not logged (exit 6), and the log
// still reads as it was.
TEST(ActCommand, AnEntryThatWouldTakeTheLogPastWhatIsReadIsNotLogged) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    std::string text = "id=1\ttext=x\n";
    const std::string damaged = "id=x\ttext=" + std::string(100'000, 'd') + "\n";
    while (text.size() + damaged.size() < (4 << 20)) text += damaged;
    text += std::string((4 << 20) - text.size() - 20, 'd') + "\n";
    write_bytes(log, text);

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(child.pid())});
    EXPECT_EQ(paused.code, 6u) << paused.text;
    EXPECT_NE(paused.text.find("\nResult: Paused "), std::string::npos) << paused.text;
    // The sizes differ in bytes, which depend on the child's number.
    const size_t said = paused.text.find("\nNot logged: the log file could not be written. Could not save " + log +
                                         ": it would hold 4,19");
    ASSERT_NE(said, std::string::npos) << paused.text;
    EXPECT_NE(paused.text.find(" bytes, more than the 4,194,304 bytes Varnoke reads of it. It is left as it is. Move "
                               "it out of its folder so that Varnoke starts a new one, or delete lines from it.\n",
                               said),
              std::string::npos)
        << paused.text;
    EXPECT_TRUE(has_line(paused.text, "To undo it by hand: " + typed_for(folder) + " --act resume --pid " +
                                          std::to_string(child.pid()) + "."))
        << paused.text;
    EXPECT_EQ(read_bytes(log), text);
    const ActRun listed = act(folder, {"--log"});
    EXPECT_EQ(listed.code, 0u) << listed.text.substr(0, 300);
    EXPECT_NE(listed.text.find("\n#1   "), std::string::npos) << listed.text.substr(0, 300);
}

// A damaged line keeps its number: the next action follows it, and undoing that action by its
// number reaches it and nothing else.
TEST(ActCommand, ADamagedLinesNumberIsNotGivenAgain) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    const std::string damaged = "id=7\twhen=oops\taction=end\tname=Paint\ttext=Ended Paint.";
    write_bytes(log, "id=1\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\n"
                     "id=2\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\n"
                     "id=3\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\n" +
                         damaged + "\n");

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(child.pid())});
    EXPECT_EQ(paused.code, 0u) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Logged as #8 in " + log)) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Undo: Resume (" + typed_for(folder) + " --act undo --entry 8)")) << paused.text;
    EXPECT_TRUE(has_line(read_bytes(log), damaged));

    const ActRun undone = act(folder, {"--act", "undo", "--entry", "8"});
    EXPECT_EQ(undone.code, 0u) << undone.text;
    EXPECT_NE(undone.text.find("Result: Resumed "), std::string::npos) << undone.text;
    EXPECT_TRUE(has_line(undone.text, "Logged as #9 in " + log)) << undone.text;
}

// A log of 600 entries, so that the next entry rewrites it, with entries and comments of a newer
// version: the rewrite keeps their lines byte for byte, while those entries have no undo here.
TEST(ActCommand, ARewriteKeepsWhatANewerVersionWrote) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    const std::string head =
        "\twhen=134417919787206890\taction=end\tname=Notes\timage=notes.exe\tpids=\ttotal=1\ttext=Did it.\tnote=";
    const std::string foreign[] = {
        "id=597\twhen=134417919787206890\taction=hibernate\tname=Notes\timage=notes.exe\tpids=\ttotal=1\ttext=Hid "
        "Notes.\tnote=",
        "id=598" + head + "\tundo=suspend-v2\tundo-data=4242@1=frozen\tcolour=\\q\xff",
        "id=599" + head + "\tundo=start\tpath=C:\\\\notes.exe\tcmd=\tfolder=\tfile=1:2:3:4:5",
        "# a comment of the user's",
    };
    std::string text = std::string(log_header) + "\n";
    for (int id = 1; id <= 596; ++id)
        text += fmt::format("id={}\twhen=134417919787206890\taction=end\tname=Paint\ttext=Ended Paint.\n", id);
    for (const std::string& line : foreign) text += line + "\n";
    text += "id=600\twhen=134417919787206890\taction=end\tname=Paint\ttext=Ended Paint.\n";
    write_bytes(log, text);

    for (const char* id : {"597", "598", "599"}) {
        const ActRun undone = act(folder, {"--act", "undo", "--entry", id});
        EXPECT_EQ(undone.code, 1u) << undone.text;
        EXPECT_TRUE(has_line(undone.text, "Nothing to undo: it was undone already, or there is no undo for it."))
            << undone.text;
    }
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(child.pid())});
    EXPECT_EQ(paused.code, 0u) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Logged as #601 in " + log)) << paused.text;
    const std::string rewritten = read_bytes(log);
    EXPECT_EQ(rewritten.find("id=1\t"), std::string::npos);  // trimmed, so written whole
    std::string kept;
    for (const std::string& line : foreign) kept += line + "\n";
    EXPECT_NE(rewritten.find(kept + "id=600\t"), std::string::npos) << rewritten.substr(rewritten.find("id=596\t"));
}

// A log whose lines that give no entry fill nearly all Varnoke reads of it: an action whose
// entry needs the room of an older one is logged, and the older entry taken out is said.
TEST(ActCommand, AnEntryTakenOutToKeepTheLogReadableIsSaid) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    std::string text = "id=1\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\tnote=" +
                       std::string(2'000, 'n') + "\n"
                       "id=2\twhen=134417919787206890\taction=end\tname=Paint\ttext=Ended Paint.\n";
    const std::string damaged = "id=x\ttext=" + std::string(100'000, 'd') + "\n";
    while (text.size() + damaged.size() < (4 << 20)) text += damaged;
    text += std::string((4 << 20) - text.size() - 20, 'd') + "\n";
    write_bytes(log, text);

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(child.pid())});
    EXPECT_EQ(paused.code, 0u) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Logged as #3 in " + log)) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "An older action was taken out of " + log +
                                          " to keep it within the 4.0 MB Varnoke reads of it: lines Varnoke cannot "
                                          "read take up most of it."))
        << paused.text;
    const ActRun listed = act(folder, {"--log"});
    EXPECT_EQ(listed.code, 0u) << listed.text.substr(0, 300);
    EXPECT_EQ(listed.text.find("Ended Notes."), std::string::npos) << listed.text.substr(0, 300);
    EXPECT_NE(listed.text.find("Ended Paint."), std::string::npos) << listed.text.substr(0, 300);
}

#ifndef _WIN32
namespace {

// The state letter of /proc/<pid>/stat ('T' when stopped); '?' when it cannot be read.
char process_state(uint32_t pid) {
    const std::optional<ProcStat> stat = parse_proc_stat(read_bytes("/proc/" + std::to_string(pid) + "/stat"));
    return stat ? stat->state : '?';
}

// The program started with args and its standard output in the file out, with the stop signals
// as a shell leaves them (neither blocked nor ignored); its pid, or 0.
pid_t start_program(const std::vector<std::string>& args, const std::string& out) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    if (posix_spawn(&pid, args.front().c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

// A log near the 4 MB Varnoke reads, whose rewrite takes a while: --act stopped by SIGTERM as
// soon as its pause shows still writes the entry, then ends by that signal (or had ended before
// it came). A stop that came after the pause, before the entry, left the
// process paused with nothing in the log to undo it by.
TEST(ActCommand, AStopWhileActingWaitsForTheEntry) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    std::string text = "id=1\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\n";
    const std::string damaged = "id=x\ttext=" + std::string(100'000, 'd') + "\n";
    while (text.size() + damaged.size() < (4 << 20) - 100'000) text += damaged;  // room for the entries
    write_bytes(log, text);
    const std::string out = folder.file("out.txt");

    // A stop in the old gap fell there on most runs, not all: a few tries in a row.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        RunningChild child(spinner_path(), {spinner_path(), "60"});
        ASSERT_NE(child.pid(), 0u);
        const ProcessId identity = started_identity(child.pid());
        const pid_t varnoke = start_program(
            {VARNOKE_EXE, "--act", "pause", "--pid", std::to_string(child.pid()), "--data-dir", folder.path()}, out);
        ASSERT_NE(varnoke, 0);
        const bool paused = wait_until([&] { return process_state(child.pid()) == 'T'; });
        ::kill(varnoke, SIGTERM);
        int status = 0;
        while (::waitpid(varnoke, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(paused);
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGTERM : WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << status;

        // The entry is in the file; the stop may come before its number is said.
        const std::vector<LogEntry> entries = read_log_text(read_bytes(log)).entries;
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const LogEntry& e) { return e.pids == std::vector<ProcessId>{identity}; });
        ASSERT_NE(entry, entries.end()) << read_bytes(out);
        EXPECT_EQ(entry->action, (LogAction{ActionKind::Pause, 0}));
        const std::string said = read_bytes(out);
        if (said.find("\nLogged as #") != std::string::npos) {
            EXPECT_NE(said.find("\nLogged as #" + std::to_string(entry->id) + " in " + log + "\n"), std::string::npos)
                << said;
        }
    }
}
#endif

// Through a data folder that is a link, --log and --act say so, and --act says why its action
// was not logged without calling the folder a file.
TEST(ActCommand, ALinkedDataFolderIsSaid) {
    ScratchFolder folder;
    const std::string real = folder.file("real");
    const std::string linked = folder.file("linked");
    ASSERT_TRUE(create_folders(real).ok());
    if (!link_data_folder_for_act(real, linked)) GTEST_SKIP() << "no folder links here";
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", linked});
        ActRun result;
        result.code = run_act_command(args, false, [&](std::string_view text) { result.text += text; });
        return result;
    };
    const std::string sentence = linked_data_folder_sentence(linked);

    const ActRun listed = run({"--log"});
    EXPECT_TRUE(listed.text.starts_with(sentence + "\n")) << listed.text;

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const ActRun paused = run({"--act", "pause", "--pid", std::to_string(child.pid())});
    EXPECT_EQ(paused.code, 6u) << paused.text;
    EXPECT_TRUE(has_line(paused.text, sentence)) << paused.text;
    EXPECT_NE(paused.text.find("Not logged: the log file could not be written."), std::string::npos) << paused.text;
    EXPECT_EQ(paused.text.find("where Varnoke keeps a file of that name"), std::string::npos) << paused.text;
    EXPECT_TRUE(std::filesystem::is_empty(fs_path(real)));
    release_data_folder();
}

namespace {

#ifndef _WIN32
// The act run in a child of the test whose files may grow to `largest` bytes, as on a full disk.
ActRun act_with_file_limit(const std::vector<std::string>& args, rlim_t largest) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the child
        const rlimit limit{largest, largest};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
        const uint32_t code = run_act_command(args, false, [&](std::string_view text) {
            while (!text.empty()) {
                const ssize_t n = ::write(ends[1], text.data(), text.size());
                if (n <= 0) ::_exit(101);
                text.remove_prefix(static_cast<size_t>(n));
            }
        });
        ::_exit(static_cast<int>(code));
    }
    ::close(ends[1]);
    ActRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.code = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status)) : 255;
    return run;
}
#endif

// What the line that says why an entry was not logged holds after its lead; none without one.
std::optional<std::string> not_logged_reason(const std::string& text) {
    const std::string lead = "\nNot logged: the log file could not be written. ";
    const size_t at = ("\n" + text).find(lead);
    if (at == std::string::npos) return std::nullopt;
    const std::string rest = text.substr(at + lead.size() - 1);
    return rest.substr(0, rest.find('\n'));
}

}  // namespace

// An action whose entry the data folder cannot take ends its sentence with the reason: its own
// where it knows it (a plain file in the folder's path), else the system's and the code (a folder
// nobody may write into, a disk that takes no more).
TEST(ActCommand, ALogThatCouldNotBeWrittenSaysTheSystemsReason) {
    struct Case {
        const char* what;
        // The data folder; none where the case cannot be made.
        std::function<std::optional<std::string>(const ScratchFolder&)> data_folder;
        std::optional<uint32_t> code;  // the error code, where the system's is known
        bool full_disk = false;
        const char* own_reason = nullptr;  // how the sentence ends when Varnoke says why itself
    };
    const Case cases[] = {
        {"through a plain file",
         [](const ScratchFolder& scratch) -> std::optional<std::string> {
             write_bytes(scratch.file("plain"), "not a folder");
             return join_path(scratch.file("plain"), "data");
         },
         std::nullopt, false, "plain: a file has that name."},
#ifndef _WIN32
        {"read-only",
         [](const ScratchFolder& scratch) -> std::optional<std::string> {
             const std::string folder = scratch.file("read-only");
             if (!create_folders(folder).ok() || ::chmod(folder.c_str(), 0555) != 0) return std::nullopt;
             // Root writes there all the same.
             if (write_file_atomically(join_path(folder, "probe.txt"), "x").ok()) return std::nullopt;
             return folder;
         },
         EACCES},
        {"full disk", [](const ScratchFolder& scratch) -> std::optional<std::string> { return scratch.file("full"); },
         EFBIG, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::optional<std::string> folder = c.data_folder(scratch);
        if (!folder) continue;
        RunningChild child(spinner_path(), {spinner_path(), "60"});
        ASSERT_NE(child.pid(), 0u);
        started_identity(child.pid());
        const std::vector<std::string> args = {"--data-dir", *folder, "--act", "pause", "--pid",
                                               std::to_string(child.pid())};
        ActRun run;
#ifndef _WIN32
        if (c.full_disk) run = act_with_file_limit(args, 1);
#endif
        if (!c.full_disk) run.code = run_act_command(args, false, [&](std::string_view text) { run.text += text; });
        EXPECT_EQ(run.code, 6u) << run.text;  // done, not logged
        const std::optional<std::string> reason = not_logged_reason(run.text);
        ASSERT_TRUE(reason) << run.text;
        EXPECT_TRUE(reason->starts_with("Could not ")) << *reason;
        if (c.own_reason) {
            EXPECT_TRUE(reason->ends_with(c.own_reason)) << *reason;
        } else {
            const size_t code_at = reason->rfind(" (error ");
            ASSERT_NE(code_at, std::string::npos) << *reason;
            const uint32_t code = static_cast<uint32_t>(std::stoul(reason->substr(code_at + 8)));
            if (c.code) {
                EXPECT_EQ(code, *c.code) << *reason;
            }
            std::string system = squeeze_white_space(system_error_text(code));
            if (!system.ends_with('.')) system += '.';
            EXPECT_TRUE(reason->ends_with(" " + system + " (error " + std::to_string(code) + ")")) << *reason;
        }
#ifndef _WIN32
        ::kill(static_cast<pid_t>(child.pid()), SIGCONT);
        ::chmod(folder->c_str(), 0755);
#endif
    }
}

#ifndef _WIN32
namespace {

// The program's run whose files may grow to `largest` bytes, with the signal a write past that
// sends at its default, which ends a process that does not see to it itself; its standard output
// goes through a pipe, which the limit leaves alone. The wait status.
int run_program_with_file_limit(const std::vector<std::string>& args, rlim_t largest, std::string& out) {
    std::vector<std::string> line = {VARNOKE_EXE};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::signal(SIGXFSZ, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit limit{largest, largest};
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    int status = -1;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

// Under a file-size limit that the entry's line would cross, --act pause still ends by itself: the
// append fails with the system's reason and is cut back, so the log stays whole; the entry is
// said as not logged, with its undo by hand naming the data folder as one word the shell takes
// as it stands, and that undo typed as printed resumes the process.
TEST(ActCommand, AFileSizeLimitLeavesTheLogWholeAndSaysTheUndo) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("it's $HOME data");
    ASSERT_TRUE(create_folders(folder));
    const std::string log = join_path(folder, "actions.log");
    const std::string text = "id=1\twhen=134417919787206890\taction=end\tname=Notes\ttext=Ended Notes.\n";
    write_bytes(log, text);
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const std::string pid = std::to_string(child.pid());

    std::string out;
    const int status =
        run_program_with_file_limit({"--act", "pause", "--pid", pid, "--data-dir", folder}, text.size() + 20, out);
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 6) << out;  // done, not logged
    // The stop signal is sent; the child stops once the system has delivered it.
    EXPECT_TRUE(wait_until([&] { return process_state(child.pid()) == 'T'; }));
    EXPECT_EQ(read_bytes(log), text);
    const std::optional<std::string> reason = not_logged_reason(out);
    ASSERT_TRUE(reason) << out;
    std::string system = squeeze_white_space(system_error_text(EFBIG));
    if (!system.ends_with('.')) system += '.';
    EXPECT_EQ(*reason, "Could not add to " + log + ". " + system + " (error " + std::to_string(EFBIG) + ")");
    const std::string hint = "To undo it by hand: " + typed_for(folder) + " --act resume --pid " + pid + ".";
    ASSERT_TRUE(has_line(out, hint)) << out;

    // The undo as printed, through the shell, with the program's path for its name.
    const std::string command = hint.substr(hint.find(':') + 2, hint.size() - hint.find(':') - 3);
    const std::string typed_line = "'" + std::string(VARNOKE_EXE) + "'" + command.substr(typed.size()) + " > /dev/null";
    EXPECT_EQ(std::system(typed_line.c_str()), 0) << typed_line;
    EXPECT_TRUE(wait_until([&] { return process_state(child.pid()) != 'T'; }));
    const std::vector<LogEntry> entries = read_log_text(read_bytes(log)).entries;
    ASSERT_EQ(entries.size(), 2u) << read_bytes(log);
    EXPECT_EQ(entries.back().action, (LogAction{ActionKind::Resume, 0}));
}
#endif

#ifndef _WIN32
// A data folder whose name holds a line end, a tab, a terminal's escape and a byte of no UTF-8
// character: the undo hint prints no escape or stray byte, and typed as printed (through sh, with
// its line end) it reaches that folder's log and resumes the process.
TEST(ActCommand, AnUndoHintReachesAFolderWhoseNameHoldsControlCharacters) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("it's\n\tnew \x1b[2J caf\xe9 $HOME");
    ASSERT_TRUE(create_folders(folder));
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    std::string out;
    const uint32_t code = run_act_command({"--data-dir", folder, "--act", "pause", "--pid", std::to_string(child.pid())},
                                          false, [&](std::string_view text) { out += text; });
    ASSERT_EQ(code, 0u) << out;
    ASSERT_TRUE(wait_until([&] { return process_state(child.pid()) == 'T'; }));
    // The hint runs from its parenthesis to the output's end.
    const std::string lead = "\nUndo: Resume (";
    const size_t at = out.find(lead + typed + " --data-dir '");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_TRUE(out.ends_with(" --act undo --entry 1)\n")) << out;
    const std::string hint = out.substr(at + lead.size(), out.size() - at - lead.size() - 2);
    EXPECT_EQ(hint.find('\x1b'), std::string::npos) << hint;
    EXPECT_EQ(hint.find('\xe9'), std::string::npos) << hint;
    EXPECT_TRUE(is_valid_utf8(hint)) << hint;

    const std::string typed_line = "'" + std::string(VARNOKE_EXE) + "'" + hint.substr(typed.size()) + " > /dev/null";
    EXPECT_EQ(std::system(typed_line.c_str()), 0) << typed_line;
    EXPECT_TRUE(wait_until([&] { return process_state(child.pid()) != 'T'; }));
    const std::vector<LogEntry> entries = read_log_text(read_bytes(join_path(folder, "actions.log"))).entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.back().action, (LogAction{ActionKind::Resume, 0}));
}
#endif

TEST(ActCommand, WrongCommandsExitWithTwo) {
    ScratchFolder folder;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--act", "start-again", "--pid", "1"}, "Start again is an undo: use --act undo --entry <number>."},
        {{"--act", "stop", "--pid", "1"},
         "No action called stop. One of: end, end-tree, pause, resume, limit-cores, restore-cores, lower-priority, "
         "restore-priority, safe-stop, undo."},
        {{"--act", "end", "--pid", "4294967296"}, "--act end needs --pid <process id>."},
        {{"--act", "end", "--pid", "-5"}, "--act end needs --pid <process id>."},
        {{"--act", "pause", "--pid"}, "--act pause needs --pid <process id>."},
        {{"--act", "undo"}, "--act undo needs --entry <number>. `" + typed_for(folder) + " --log` lists the numbers."},
        {{"--act", "undo", "--entry", "abc"}, "--act undo needs --entry <number>. `" + typed_for(folder) + " --log` lists the numbers."},
        {{"--act", "undo", "--entry", "-3"}, "--act undo needs --entry <number>. `" + typed_for(folder) + " --log` lists the numbers."},
    };
    for (const auto& [args, line] : cases) {
        const ActRun run = act(folder, args);
        EXPECT_EQ(run.code, 2u) << run.text;
        EXPECT_EQ(run.text, line + "\n");
    }
    const ActRun missing = act(folder, {"--act", "undo", "--entry", "+7"});
    EXPECT_EQ(missing.code, 1u);
    EXPECT_EQ(missing.text, "The log has no entry 7.\n");
    EXPECT_FALSE(std::filesystem::exists(fs_path(folder.file("actions.log"))));
}

// A word --act does not take, or a value its option cannot take, is refused before the log is read
// or the process touched: the word in one sentence before the usage on standard error, and 2.
TEST(ActCommand, WordsItDoesNotTakeAreRefusedBeforeAnything) {
    ScratchFolder folder;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const std::string pid = std::to_string(child.pid());
    const uint32_t most_cores = std::max<uint32_t>(processor_count(), 2) - 1;
    const std::string cores = "--cores takes a whole number from 1 to " + std::to_string(most_cores) + ".";
    const std::string usage = "Usage: " + typed + " --act <action> --pid <n> [--app] [--yes] [--data-dir <folder>]\n";
    const struct {
        std::vector<std::string> args;
        std::string sentence;  // none: the usage alone, as for any folder left out
    } cases[] = {
        {{"--act", "end", "--pid", pid, "--dry_run"}, "--dry_run is not an option of --act end."},
        {{"--act", "end", "--pid", pid, "--dryrun"}, "--dryrun is not an option of --act end."},
        {{"--act", "end", "--pid", pid, "--log"}, "--log is not an option of --act end."},
        {{"--act", "end-tree", "--pid", pid, "--minutes", "5"}, "--minutes is not an option of --act end-tree."},
        {{"--act", "pause", "--pid", pid, "banana"}, "banana is not an option of --act pause."},
        {{"--act", "pause", "--pid", pid, "--minutes", "5", "--minutes", "5"}, "--minutes is given twice."},
        {{"--act", "end", "--pid", pid, "--pid", "1"}, "--pid is given twice."},
        {{"--act", "limit-cores", "--pid", pid, "--cores", "0"}, cores},
        {{"--act", "limit-cores", "--pid", pid, "--cores", "1.5", "--dry-run"}, cores},
        {{"--act", "limit-cores", "--pid", pid, "--cores", std::to_string(most_cores + 1)}, cores},
        {{"--act", "safe-stop", "--pid", pid, "--wait", "soon", "--yes"}, "--wait takes a whole number of seconds."},
        {{"--act", "undo", "--entry", "1", "--yes"}, "--yes is not an option of --act undo."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        testing::internal::CaptureStderr();
        const ActRun run = act(folder, c.args);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.sentence + " " + usage);
        EXPECT_EQ(run.code, 2u);
        EXPECT_EQ(run.text, "");
    }
    // A folder left out is refused, not made of the next word or of spaces.
    const std::vector<std::string> no_folder[] = {
        {"--act", "end", "--data-dir", "--pid", pid},
        {"--act", "end", "--pid", pid, "--data-dir", " "},
    };
    for (const std::vector<std::string>& args : no_folder) {
        SCOPED_TRACE(testing::PrintToString(args));
        testing::internal::CaptureStderr();
        ActRun run;
        run.code = run_act_command(args, false, [&](std::string_view text) { run.text += text; });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), usage);
        EXPECT_EQ(run.code, 2u);
        EXPECT_EQ(run.text, "");
    }
    EXPECT_FALSE(std::filesystem::exists("--pid"));
    EXPECT_FALSE(std::filesystem::exists(" "));
    EXPECT_FALSE(std::filesystem::exists(fs_path(folder.file("actions.log"))));

    // The process is as it was (running, not paused where that can be read), and each action's own
    // words still go through: to the dry run, or where marked, perhaps to the refusal of what this
    // system does not offer on the spinner (its app holds the test itself; Wine reads no priority).
    struct Taken {
        std::vector<std::string> args;
        bool may_be_refused = false;
    };
    std::vector<Taken> taken = {
        {{"--act", "end", "--pid", pid, "--yes", "--dry-run"}},
        {{"--act", "pause", "--pid", pid, "--dry-run"}},
        {{"--act", "pause", "--pid", pid, "--minutes", "60", "--dry-run"}},
        {{"--act", "pause", "--pid", pid, "--minutes", "abc", "--dry-run"}},  // from here it lasts until resumed
        {{"--dry-run", "--pid", pid, "--minutes", "+5", "--yes", "--act", "pause"}},
        {{"--act", "end", "--pid", pid, "--app", "--dry-run"}, true},
        {{"--act", "end-tree", "--pid", pid, "--yes", "--dry-run"}, true},
        {{"--act", "lower-priority", "--pid", pid, "--dry-run"}, true},
        {{"--act", "safe-stop", "--pid", pid, "--wait", "0", "--yes", "--dry-run"}, true},
    };
    if (allowed_cores(started_identity(child.pid())) >= 2)
        taken.push_back({{"--act", "limit-cores", "--pid", pid, "--cores", "1", "--dry-run"}});
    for (const Taken& t : taken) {
        SCOPED_TRACE(testing::PrintToString(t.args));
        const ActRun run = act(folder, t.args);
        const bool refused = t.may_be_refused && run.code == 3;
        EXPECT_EQ(run.code, refused ? 3u : 0u) << run.text;
        const std::string last = refused ? "Not offered: " : "Dry run: nothing was done.";
        EXPECT_NE(run.text.find("\n" + last), std::string::npos) << run.text;
    }
    EXPECT_FALSE(std::filesystem::exists(fs_path(folder.file("actions.log"))));
}

TEST(ActCommand, PauseListUndoAndUndoAgain) {
    ScratchFolder folder;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const std::string pid = std::to_string(child.pid());
    started_identity(child.pid());

    const ActRun dry = act(folder, {"--act", "end", "--pid", pid, "--dry-run"});
    EXPECT_EQ(dry.code, 0u) << dry.text;
    EXPECT_TRUE(has_line(dry.text, "Dry run: nothing was done.")) << dry.text;
    EXPECT_FALSE(std::filesystem::exists(fs_path(folder.file("actions.log"))));

    const ActRun paused = act(folder, {"--act", "pause", "--pid", pid, "--minutes", "5"});
    EXPECT_EQ(paused.code, 0u) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "A timed pause needs the window open to end it. From here it lasts until resumed."));
    EXPECT_NE(paused.text.find("\nResult: Paused "), std::string::npos) << paused.text;
    // The headline's word is not said again by the note.
    EXPECT_NE(paused.text.find(". It stays paused until you resume it, even if Varnoke closes.\n"), std::string::npos)
        << paused.text;
    EXPECT_EQ(paused.text.find(". Paused."), std::string::npos) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Logged as #1 in " + folder.file("actions.log"))) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Undo: Resume (" + typed_for(folder) + " --act undo --entry 1)")) << paused.text;

    // The logged pause is taken as the child's state also where that cannot be read (Wine).
    const ActRun listed = act(folder, {"--log"});
    EXPECT_EQ(listed.code, 0u);
    EXPECT_NE(listed.text.find("\n#1   "), std::string::npos) << listed.text;
    EXPECT_NE(listed.text.find("  [undo: Resume]\n"), std::string::npos) << listed.text;
    EXPECT_TRUE(has_line(listed.text, "       processes " + pid)) << listed.text;
    const ActRun twice = act(folder, {"--act", "pause", "--pid", pid});
    EXPECT_EQ(twice.code, 3u) << twice.text;
    EXPECT_TRUE(has_line(twice.text, "Not offered: It is already paused.")) << twice.text;

    const ActRun undone = act(folder, {"--act", "undo", "--entry", "1"});
    EXPECT_EQ(undone.code, 0u) << undone.text;
    EXPECT_NE(undone.text.find("Result: Resumed "), std::string::npos) << undone.text;
    EXPECT_TRUE(has_line(undone.text, "Logged as #2 in " + folder.file("actions.log"))) << undone.text;

    const ActRun again = act(folder, {"--act", "undo", "--entry", "1"});
    EXPECT_EQ(again.code, 1u);
    EXPECT_TRUE(has_line(again.text, "Nothing to undo: it was undone already, or there is no undo for it."));
    EXPECT_NE(act(folder, {"--log"}).text.find("  [undone]\n"), std::string::npos);
}

// Linux starts what it starts with Varnoke's own rights unless it names a user: as root, a
// program that ran as root and was ended by another run is not started again as root, and the
// outcome says why.
TEST(ActCommand, StartAgainAsRootStartsNoRootProgramThatAnotherRunEnded) {
    if (starts_with_fewer_rights) GTEST_SKIP() << "this system starts programs with fewer rights by itself";
    if (!is_elevated()) GTEST_SKIP() << "only root starts programs with root's rights";
    ScratchFolder folder;
    // Started as Varnoke starts programs, on a line of its own, so that its End offers Start again.
    const Result<uint32_t> started =
        start_process(spinner_path(), quote_command_line({spinner_path(), "60"}), std::nullopt, false);
    ASSERT_TRUE(started) << started.error().message;
    started_identity(*started);

    const ActRun ended = act(folder, {"--act", "end", "--pid", std::to_string(*started), "--yes"});
    ASSERT_EQ(ended.code, 0u) << ended.text;
    ASSERT_TRUE(has_line(ended.text, "Undo: Start again (" + typed_for(folder) + " --act undo --entry 1)")) << ended.text;

    const ActRun again = act(folder, {"--act", "undo", "--entry", "1"});
    EXPECT_NE(again.code, 0u) << again.text;
    EXPECT_NE(again.text.find("Not started: it ran as root, and Varnoke gives root's rights only to what it ended "
                              "since it last started."),
              std::string::npos)
        << again.text;
    EXPECT_EQ(again.text.find("cannot start a program with fewer"), std::string::npos) << again.text;
}

#ifndef _WIN32
namespace {

// A process's environment as it started, "NAME=value" each.
std::vector<std::string> environment_of(uint32_t pid) {
    const std::string bytes = read_bytes("/proc/" + std::to_string(pid) + "/environ");
    std::vector<std::string> variables;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\0', start), bytes.size());
        variables.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return variables;
}

// Checks that the process has user 65534's own environment, none of root's.
void expect_environment_of_user_65534(uint32_t pid) {
    const passwd* entry = getpwuid(65534);
    const std::string home = entry && *entry->pw_dir ? entry->pw_dir : "/";
    const std::vector<std::string> variables = environment_of(pid);
    const auto has = [&](const std::string& variable) {
        return std::find(variables.begin(), variables.end(), variable) != variables.end();
    };
    EXPECT_TRUE(has("HOME=" + home)) << pid;
    EXPECT_TRUE(has(std::string("PATH=") + login_path)) << pid;
    if (entry) {
        EXPECT_TRUE(has(std::string("USER=") + entry->pw_name)) << pid;
        EXPECT_TRUE(has(std::string("LOGNAME=") + entry->pw_name)) << pid;
    }
    const std::vector<std::string> users_own = {"HOME", "USER", "LOGNAME", "SHELL", "PATH", "XDG_RUNTIME_DIR",
                                                "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG", "LANGUAGE", "TZ"};
    for (const std::string& variable : variables) {
        const std::string name = variable.substr(0, variable.find('='));
        EXPECT_TRUE(name.starts_with("LC_") || std::find(users_own.begin(), users_own.end(), name) != users_own.end())
            << variable;
    }
}

}  // namespace

// As root, a program that ran as another user starts again as that user, with the group and
// groups it ran with and that user's environment, and the outcome says so.
TEST(ActCommand, StartAgainAsRootStartsItAsTheUserItRanAs) {
    if (!is_elevated()) GTEST_SKIP() << "only root may start a program as another user";
    ScratchFolder folder;
    // A variable of root's own, for the started programs not to have.
    setenv("VARNOKE_ROOTS_OWN", "1", 1);
    const std::unique_ptr<const char, void (*)(const char*)> unset("VARNOKE_ROOTS_OWN",
                                                                    [](const char* name) { unsetenv(name); });
    // A copy of the spinner in a folder the other user may enter and read.
    const ScratchFolder programs;
    const std::string spinner = programs.file("spinner");
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(spinner));
    std::filesystem::permissions(fs_path(programs.path()), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    // Its own group and the groups its account gives it: no others are started with.
    const std::optional<std::vector<uint32_t>> groups = account_groups(65534);
    if (!groups || groups->empty()) GTEST_SKIP() << "no account entry for user 65534";
    const RunAs nobody{65534, groups->front(), *groups};
    const Result<uint32_t> started =
        start_process_as(spinner, quote_command_line({spinner, "60"}), programs.path(), nobody);
    if (!started && started.error().code == EACCES)
        GTEST_SKIP() << "user 65534 may not reach " << programs.path();
    ASSERT_TRUE(started) << started.error().message;
    started_identity(*started);
    // The kernel's own word: the process folder is its user's.
    struct stat owner {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(*started)).c_str(), &owner), 0);
    EXPECT_EQ(owner.st_uid, 65534u);
    expect_environment_of_user_65534(*started);

    const ActRun ended = act(folder, {"--act", "end", "--pid", std::to_string(*started), "--yes"});
    ASSERT_EQ(ended.code, 0u) << ended.text;
    const ActRun again = act(folder, {"--act", "undo", "--entry", "1"});
    EXPECT_EQ(again.code, 0u) << again.text;
    EXPECT_NE(again.text.find(" again. Started as user 65534 again, with the group and groups it ran with.\n"),
              std::string::npos)
        << again.text;

    const std::string listed = act(folder, {"--log"}).text;
    const size_t line = listed.find("       processes ", listed.find("\n#2 "));
    ASSERT_NE(line, std::string::npos) << listed;
    const uint32_t pid = static_cast<uint32_t>(std::stoul(listed.substr(line + 17)));
    const ProcessId copy = started_identity(pid);
    const CheckedProcess opened = open_process_checked(pid, copy.start_time, process_query_limited_information);
    ASSERT_TRUE(opened);
    EXPECT_EQ(process_run_as(opened.handle), nobody);
    ASSERT_EQ(stat(("/proc/" + std::to_string(pid)).c_str(), &owner), 0);
    EXPECT_EQ(owner.st_uid, 65534u);
    expect_environment_of_user_65534(pid);
    EXPECT_EQ(apply_process_op(ActionKind::End, 0, {copy}, std::nullopt, current_process_id()).done,
              std::vector<ProcessId>{copy});
}

// As root, an undo of what another run logged acts only where the user's own rights reach: a
// pause of another user's program is left for that user, and the outcome says that Varnoke held
// back and why, not that the system refused.
TEST(ActCommand, AnotherRunsPauseOfAnotherUsersProgramIsHeldBackInVarnokesWords) {
    if (!is_elevated()) GTEST_SKIP() << "only root acts on another user's program";
    ScratchFolder folder;
    const ScratchFolder programs;
    const std::string spinner = programs.file("spinner");
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(spinner));
    std::filesystem::permissions(fs_path(programs.path()), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    const Result<uint32_t> started =
        start_process_as(spinner, quote_command_line({spinner, "60"}), programs.path(), RunAs{65534, 65534, {65534}});
    if (!started && started.error().code == EACCES)
        GTEST_SKIP() << "user 65534 may not reach " << programs.path();
    ASSERT_TRUE(started) << started.error().message;
    const ProcessId child = started_identity(*started);
    // Each run of the console mode is another run, here with root's rights.
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(*started)}, true);
    ASSERT_EQ(paused.code, 0u) << paused.text;
    const ActRun undone = act(folder, {"--act", "undo", "--entry", "1"}, true);
    EXPECT_NE(undone.code, 0u) << undone.text;
    EXPECT_NE(undone.text.find("Varnoke held back: another run of Varnoke logged this, and any of your programs can "
                               "write to the log, so with root's rights Varnoke undoes it only where your own rights "
                               "reach. It runs under another account."),
              std::string::npos)
        << undone.text;
    EXPECT_EQ(undone.text.find("refused"), std::string::npos) << undone.text;
    EXPECT_EQ(process_state(*started), 'T');
    EXPECT_EQ(apply_process_op(ActionKind::End, 0, {child}, std::nullopt, current_process_id()).done,
              std::vector<ProcessId>{child});
}

// As root, Start again of a program that ran as root, in a folder another user owns and whose
// file that user then replaced with a script, starts nothing and says why.
TEST(ActCommand, StartAgainAsRootRunsNoFileAnotherUserReplaced) {
    if (!is_elevated()) GTEST_SKIP() << "only root's Start again could give root's rights";
    const std::optional<std::vector<uint32_t>> groups = account_groups(65534);
    if (!groups || groups->empty()) GTEST_SKIP() << "no account entry for user 65534";
    ScratchFolder folder;
    const ScratchFolder programs;
    const std::string spinner = programs.file("spinner");
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(spinner));
    ASSERT_EQ(chown(programs.path().c_str(), 65534, 65534), 0);
    std::filesystem::permissions(fs_path(programs.path()), std::filesystem::perms::owner_all |
                                                               std::filesystem::perms::group_exec |
                                                               std::filesystem::perms::others_exec);
    const Result<uint32_t> started = start_process(spinner, quote_command_line({spinner, "60"}), std::nullopt, false);
    ASSERT_TRUE(started) << started.error().message;
    started_identity(*started);
    const ActRun ended = act(folder, {"--act", "end", "--pid", std::to_string(*started), "--yes"});
    ASSERT_EQ(ended.code, 0u) << ended.text;
    ASSERT_TRUE(has_line(ended.text, "Undo: Start again (" + typed_for(folder) + " --act undo --entry 1)")) << ended.text;

    // The folder's user puts a script of theirs at the program's name.
    const std::string marker = programs.file("ran-as.txt");
    const std::string replace = "mv spinner kept && printf '#!/bin/sh\\nid > ran-as.txt\\n' > spinner.new && "
                                "chmod 755 spinner.new && mv spinner.new spinner";
    const Result<uint32_t> user = start_process_as("/bin/sh", quote_command_line({"sh", "-c", replace}),
                                                   programs.path(), RunAs{65534, groups->front(), *groups});
    if (!user && user.error().code == EACCES) GTEST_SKIP() << "user 65534 may not reach " << programs.path();
    ASSERT_TRUE(user) << user.error().message;
    ASSERT_TRUE(wait_until([&] { return exists(programs.file("kept")) && exists(spinner); }));
    struct stat replaced {};
    ASSERT_EQ(stat(spinner.c_str(), &replaced), 0);
    ASSERT_EQ(replaced.st_uid, 65534u);

    const ActRun again = act(folder, {"--act", "undo", "--entry", "1"});
    EXPECT_NE(again.code, 0u) << again.text;
    EXPECT_NE(again.text.find("Not started: it ran as root"), std::string::npos) << again.text;
    EXPECT_FALSE(exists(marker)) << read_bytes(marker);
}

// A data folder other users may write, or (as root) one another user owns, is neither read nor
// written: a Start again it holds starts nothing, and the sentence says whose it is. Nor does one
// of root's own start a program with groups its user's account does not give it.
TEST(ActCommand, AnotherUsersDataFolderAndGroupsNotGivenStartNothing) {
    const ScratchFolder out;
    std::filesystem::permissions(fs_path(out.path()), std::filesystem::perms::all);
    const std::string marker = out.file("id.txt");
    const std::string forged = "# h\nid=3\twhen=134417919787206890\taction=end\tname=x\ttext=y\tundo=start\t"
                               "path=/bin/sh\tcmd=sh -c \"id > " + marker + "\"\trun-as=65534:0:0,6,42\n";
    const auto refused_with = [&](const ScratchFolder& folder, const std::string& sentence) {
        write_bytes(folder.file("actions.log"), forged);
        const ActRun undone = act(folder, {"--act", "undo", "--entry", "3"});
        EXPECT_NE(undone.code, 0u) << undone.text;
        EXPECT_NE(undone.text.find(sentence), std::string::npos) << undone.text;
        EXPECT_FALSE(exists(marker)) << read_bytes(marker);
    };
    {
        const ScratchFolder open;
        std::filesystem::permissions(fs_path(open.path()), std::filesystem::perms::all);
        refused_with(open, "Varnoke keeps nothing in its data folder " + open.path() +
                               ": other users of this PC may write in it or rename it");
    }
    if (!is_elevated()) GTEST_SKIP() << "only root may give a folder to another user";
    {
        const ScratchFolder users;
        ASSERT_EQ(chown(users.path().c_str(), 65534, 65534), 0);
        const std::optional<std::string> name = account_name(65534);
        refused_with(users, "Varnoke keeps nothing in its data folder " + users.path() +
                                ": another user of this PC owns it or a folder on its way (" +
                                (name ? *name + ", " : std::string()) + "user id 65534)");
    }
    const ScratchFolder roots;
    refused_with(roots, "Not started: it ran as user 65534 with a group that user's own account does not give it.");
}

// A data folder refused only once held, here one reached through a link into a folder others may
// write, is not read: the entry another user wrote there is not undone.
TEST(ActCommand, AFolderRefusedWhenHeldIsNotRead) {
    const ScratchFolder scratch;
    const std::string open = scratch.file("open");
    ASSERT_TRUE(create_folders(join_path(open, "inner/data")).ok());
    std::filesystem::permissions(fs_path(open), std::filesystem::perms::all);
    std::filesystem::create_directory_symlink(fs_path(join_path(open, "inner")), fs_path(scratch.file("link")));
    write_bytes(join_path(open, "inner/data/actions.log"),
                "# h\nid=3\twhen=134417919787206890\taction=end\tname=x\ttext=y\tundo=start\tpath=/bin/true\t"
                "cmd=true\trun-as=65534:65534:65534\n");
    const std::string folder = scratch.file("link/data");
    ActRun undone;
    undone.code = run_act_command({"--act", "undo", "--entry", "3", "--data-dir", folder}, is_elevated(),
                                  [&](std::string_view text) { undone.text += text; });
    release_data_folder();
    EXPECT_NE(undone.code, 0u) << undone.text;
    EXPECT_TRUE(has_line(undone.text, open_data_folder_refusal(folder))) << undone.text;
    EXPECT_EQ(undone.text.find("Undo #3"), std::string::npos) << undone.text;
    EXPECT_EQ(undone.text.find("Started"), std::string::npos) << undone.text;
}
#else
// Wine runs everything elevated with no desktop shell, so the console's undo of its own pause,
// from another run, finds the user's own rights short of the program: the outcome says that
// Varnoke held back and why, not that Windows refused.
TEST(ActCommand, AnElevatedUndoOfAnotherRunsPauseIsHeldBackInVarnokesWords) {
    if (!is_elevated()) GTEST_SKIP() << "only an elevated copy holds back another run's entry";
    ScratchFolder folder;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    if (reach_of(started_identity(child.pid())).verdict == UserReach::Reached)
        GTEST_SKIP() << "the user's own rights reach the spinner here";
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(child.pid())}, true);
    ASSERT_EQ(paused.code, 0u) << paused.text;
    const ActRun undone = act(folder, {"--act", "undo", "--entry", "1"}, true);
    EXPECT_NE(undone.code, 0u) << undone.text;
    EXPECT_NE(undone.text.find("Varnoke held back: another run of Varnoke logged this, and any of your programs can "
                               "write to the log, so with administrator rights Varnoke undoes it only where your "
                               "own rights reach. "),
              std::string::npos)
        << undone.text;
    EXPECT_EQ(undone.text.find("refused"), std::string::npos) << undone.text;
}
#endif

// An entry that could not be saved is gone when --act ends, and the next saved entry takes its
// number: it prints no number and no undo command of the log, but the command that undoes it.
TEST(ActCommand, AnActionTheLogCouldNotTakeGivesTheUndoByHand) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    RunningChild first(spinner_path(), {spinner_path(), "60"});
    RunningChild second(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(first.pid(), 0u);
    ASSERT_NE(second.pid(), 0u);
    started_identity(first.pid());
    started_identity(second.pid());
    const std::string first_pid = std::to_string(first.pid());

    Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
    ASSERT_TRUE(held);
    const ActRun unsaved = act(folder, {"--act", "pause", "--pid", first_pid});
    EXPECT_EQ(unsaved.code, 6u) << unsaved.text;  // done, not logged
    EXPECT_NE(unsaved.text.find("\nResult: Paused "), std::string::npos) << unsaved.text;
    EXPECT_TRUE(has_line(unsaved.text, "Not logged: the log file could not be written. Could not take the lock file " +
                                           folder.file("actions.lock") + ": another process holds it."))
        << unsaved.text;
    EXPECT_TRUE(
        has_line(unsaved.text, "To undo it by hand: " + typed_for(folder) + " --act resume --pid " + first_pid + "."))
        << unsaved.text;
    EXPECT_EQ(unsaved.text.find("Logged as"), std::string::npos) << unsaved.text;
    EXPECT_EQ(unsaved.text.find("--entry"), std::string::npos) << unsaved.text;
    held->release();

    const ActRun saved = act(folder, {"--act", "pause", "--pid", std::to_string(second.pid())});
    EXPECT_TRUE(has_line(saved.text, "Logged as #1 in " + log)) << saved.text;
    EXPECT_TRUE(has_line(saved.text, "Undo: Resume (" + typed_for(folder) + " --act undo --entry 1)")) << saved.text;

    if (!lists_paused_programs()) return;
    const ActRun by_hand = act(folder, {"--act", "resume", "--pid", first_pid});
    EXPECT_EQ(by_hand.code, 0u) << by_hand.text;
    EXPECT_NE(by_hand.text.find("\nResult: Resumed "), std::string::npos) << by_hand.text;
    EXPECT_TRUE(has_line(by_hand.text, "Logged as #2 in " + log)) << by_hand.text;
}

// A log whose largest id is the largest number of 64 bits reads that line as damaged and goes on
// from the others; one at the largest id an entry can have takes no entry and says so.
TEST(ActCommand, LogIdsAtTheTopOfTheirRange) {
    ScratchFolder folder;
    const std::string log = folder.file("actions.log");
    RunningChild first(spinner_path(), {spinner_path(), "60"});
    RunningChild second(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(first.pid(), 0u);
    ASSERT_NE(second.pid(), 0u);
    started_identity(first.pid());
    started_identity(second.pid());

    write_bytes(log, "# h\nid=18446744073709551615\twhen=134417919787206890\taction=end\tname=x\ttext=y\n");
    // A pause is offered whatever the child's priority (under Wine children may start at the lowest).
    const ActRun paused = act(folder, {"--act", "pause", "--pid", std::to_string(first.pid()), "--minutes", "5"});
    EXPECT_EQ(paused.code, 0u) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Logged as #1 in " + log)) << paused.text;
    EXPECT_TRUE(has_line(paused.text, "Undo: Resume (" + typed_for(folder) + " --act undo --entry 1)")) << paused.text;
    EXPECT_NE(act(folder, {"--log"}).text.find("\n#1   "), std::string::npos);

    write_bytes(log, "id=18446744073709551614\twhen=134417919787206890\taction=end\tname=x\ttext=y\n");
    const ActRun full = act(folder, {"--act", "pause", "--pid", std::to_string(second.pid()), "--minutes", "5"});
    EXPECT_EQ(full.code, 6u) << full.text;
    EXPECT_TRUE(has_line(full.text, "Not logged: the log already holds the largest id an entry can have, so this "
                                    "action cannot be undone from it."))
        << full.text;
    EXPECT_EQ(full.text.find("Logged as"), std::string::npos) << full.text;
    EXPECT_EQ(full.text.find("Undo:"), std::string::npos) << full.text;
}

TEST(ActCommand, NoSuchProcessAndLimitCoresChoices) {
    ScratchFolder folder;
    uint32_t ended_pid = 0;
    {
        RunningChild child(spinner_path(), {spinner_path(), "0"});
        ended_pid = child.pid();
        child.wait();
    }
    const ActRun none = act(folder, {"--act", "end", "--pid", std::to_string(ended_pid)});
    EXPECT_EQ(none.code, 1u);
    EXPECT_EQ(none.text, "No process " + std::to_string(ended_pid) + " is running.\n");

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    if (allowed_cores(started_identity(child.pid())) < 2) GTEST_SKIP() << "one core: limit-cores is refused";
    // A dry run refuses what the run would refuse.
    const std::vector<std::string> wrong_cores[] = {{}, {"--dry-run"}};
    for (const std::vector<std::string>& more : wrong_cores) {
        std::vector<std::string> args{"--act", "limit-cores", "--pid", std::to_string(child.pid())};
        args.insert(args.end(), more.begin(), more.end());
        const ActRun limit = act(folder, args);
        EXPECT_EQ(limit.code, 2u) << limit.text;
        EXPECT_NE(limit.text.find("--act limit-cores needs --cores <n>, fewer than "), std::string::npos) << limit.text;
        EXPECT_NE(limit.text.find(". The card offers "), std::string::npos);
        EXPECT_EQ(limit.text.find("Dry run"), std::string::npos) << limit.text;
    }
    const ActRun dry = act(folder, {"--act", "limit-cores", "--pid", std::to_string(child.pid()), "--cores", "1", "--dry-run"});
    EXPECT_EQ(dry.code, 0u) << dry.text;
    EXPECT_TRUE(has_line(dry.text, "Dry run: nothing was done.")) << dry.text;
}

// A program the user started held to fewer cores is offered only counts below them; on one core
// limit-cores is not offered at all, and nothing is logged.
TEST(ActCommand, LimitCoresOffersOnlyFewerCoresThanItMayUse) {
    if (processor_count() < 2) GTEST_SKIP() << "one core: limit-cores is refused on any program";
    ScratchFolder folder;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    const std::string pid = std::to_string(child.pid());
    ASSERT_NE(hold_to_cores(id, 1), 0u);

    const std::vector<std::string> one_core[] = {
        {"--act", "limit-cores", "--pid", pid, "--cores", "1"},
        {"--act", "limit-cores", "--pid", pid, "--cores", "1", "--dry-run"},
    };
    for (const std::vector<std::string>& args : one_core) {
        const ActRun refused = act(folder, args);
        EXPECT_EQ(refused.code, 3u) << refused.text;
        EXPECT_TRUE(has_line(refused.text, "Not offered: It already runs on one core, so there is nothing to limit."))
            << refused.text;
    }
    EXPECT_FALSE(std::filesystem::exists(fs_path(folder.file("actions.log"))));

    // Held to two: --cores 2 would change nothing; 1 limits it.
    if (processor_count() < 3) GTEST_SKIP() << "fewer than three cores: --cores 2 is refused as a word";
    const uint64_t two = hold_to_cores(id, 2);
    if (std::popcount(two) < 2) GTEST_SKIP() << "this test may use one core only";
    const ActRun same = act(folder, {"--act", "limit-cores", "--pid", pid, "--cores", "2"});
    EXPECT_EQ(same.code, 2u) << same.text;
    EXPECT_TRUE(has_line(same.text, "--act limit-cores needs --cores <n>, fewer than 2. The card offers 1."))
        << same.text;
    EXPECT_FALSE(std::filesystem::exists(fs_path(folder.file("actions.log"))));

    const ActRun fewer = act(folder, {"--act", "limit-cores", "--pid", pid, "--cores", "1"});
    EXPECT_EQ(fewer.code, 0u) << fewer.text;
    EXPECT_NE(fewer.text.find(" It now runs on 1 core at most.\n"), std::string::npos) << fewer.text;
    EXPECT_EQ(allowed_cores(id), 1);
}

// A program whose card says to leave it running is ended only with --yes.
TEST(ActCommand, EndingAProgramWindowsNeedsAsksForYes) {
    ScratchFolder folder;
    const std::string copy = folder.file("nissrv.exe");
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(copy));
    RunningChild child(copy, {copy, "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const std::string pid = std::to_string(child.pid());

    const ActRun asked = act(folder, {"--act", "end", "--pid", pid});
    EXPECT_EQ(asked.code, 4u) << asked.text;
    EXPECT_NE(asked.text.find("\nVerdict: Leave it running. "), std::string::npos) << asked.text;
    EXPECT_TRUE(has_line(asked.text, "Not done. Add --yes to go ahead: the window asks twice too.")) << asked.text;

    const ActRun ended = act(folder, {"--act", "end", "--pid", pid, "--yes"});
    EXPECT_EQ(ended.code, 0u) << ended.text;
    EXPECT_TRUE(has_line(ended.text, "Logged as #1 in " + folder.file("actions.log"))) << ended.text;
}

// A process that has ended but whose parent has not read its exit code yet (a zombie) is not
// running: it is not offered to end, and nothing is logged.
TEST(ActCommand, AnEndedProcessNotYetWaitedForIsNotRunning) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux keeps an ended child until its parent waits for it";
#else
    ScratchFolder folder;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const std::string pid = std::to_string(child.pid());
    ASSERT_EQ(kill(static_cast<pid_t>(child.pid()), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] {
        const Result<std::string> stat = read_file_shared("/proc/" + pid + "/stat");
        const std::optional<ProcStat> parsed = stat ? parse_proc_stat(*stat) : std::nullopt;
        return parsed && parsed->state == 'Z';
    }));

    const ActRun ended = act(folder, {"--act", "end", "--pid", pid, "--yes"});
    EXPECT_EQ(ended.code, 1u) << ended.text;
    EXPECT_TRUE(has_line(ended.text, "No process " + pid + " is running.")) << ended.text;
    EXPECT_FALSE(std::filesystem::exists(fs_path(folder.file("actions.log"))));
#endif
}

// Process 1 stands for the processes Windows marks critical: ending it asks first, and with
// --yes it is refused at once (the kernel never lets init be killed, even by root), so it is
// never reported as ended and nothing waits for it to go.
TEST(ActCommand, TheCriticalInitProcessIsNeverReportedEnded) {
#ifdef _WIN32
    GTEST_SKIP() << "the Linux stand-in's init process; Windows reads the critical mark of the process itself";
#endif
    ScratchFolder folder;
    const ActRun asked = act(folder, {"--act", "end", "--pid", "1"});
    EXPECT_EQ(asked.code, 4u) << asked.text;
    EXPECT_TRUE(has_line(asked.text, "Linux cannot run without it: ending it stops the PC with an error. Work not "
                                     "saved anywhere is lost."))
        << asked.text;
    EXPECT_EQ(asked.text.find("Windows"), std::string::npos) << asked.text;

    const ActRun forced = act(folder, {"--act", "end", "--pid", "1", "--yes"});
    EXPECT_EQ(forced.code, 1u) << forced.text;
    EXPECT_NE(forced.text.find("\nResult: Could not end "), std::string::npos) << forced.text;
    EXPECT_NE(forced.text.find(". The system refused. "), std::string::npos) << forced.text;
    EXPECT_EQ(forced.text.find("Windows"), std::string::npos) << forced.text;
    EXPECT_EQ(forced.text.find("Ended"), std::string::npos) << forced.text;
}
