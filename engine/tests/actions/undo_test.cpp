// Undo of logged actions, over a fake system.
#include <gtest/gtest.h>

#include "actions/carry_out.h"
#include "actions/fake_action_ops.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/env.h"

namespace {

using K = ActionKind;

// Each test builds its own UndoWorld, which holds a fake system, an empty action log and a context
// that works on that log. Nothing in the fake or the log carries over between tests or between
// loop iterations.
struct UndoWorld {
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
    ActionLog log;
    // Members are built in declaration order, so log exists before context is built from it. The
    // Latin-1 test replaces world.log and expects the context to see the loaded entries.
    ActionContext context{log};

    UndoWorld() {
        // These defaults are Windows, own pid 1 and every system call routed to the fake. Cases
        // that need Linux or elevation change the context after construction.
        context.system = OwnSystem::Windows;
        context.own_pid = 1;
        context.ops = fake_ops(fake);
    }

    // An entry written by another run of the program (not in own_ids).
    uint64_t logged(ActionKind kind, std::vector<ProcessId> pids, UndoData undo) {
        LogEntry entry;
        // Ids carry on from the last entry: an empty log gives 1, and after ids 1 and 2 the next
        // is 3. So ids are unique and rising within one world.
        entry.id = log.entries.empty() ? 1 : log.entries.back().id + 1;
        // LimitCores entries get 2 as the action's second field and every other kind gets 0, the
        // shape compared as LogAction{K::Resume, 0} further down.
        entry.action = LogAction{kind, kind == K::LimitCores ? 2u : 0u};
        // The fixed name is the one the summaries quote, as in "Resumed Editor." and "Started
        // Editor again.".
        entry.name = "Editor";
        entry.image = "editor.exe";
        entry.pids = std::move(pids);
        entry.text = "x";
        entry.undo = std::move(undo);
        // The id is not put into own_ids, so the entry counts as another run's until a test
        // inserts it.
        log.entries.push_back(entry);
        return entry.id;
    }
};

// Both ids share the second value 1 and differ only in pid. The fake's gone and beyond settings
// pick out one of them.
const ProcessId a{10, 1}, b{11, 1};
const std::string program_folder = "C:\\Apps";
// The path is built from program_folder, so restart cases that fall back to the program's own
// folder can expect program_folder as the start folder.
const std::string program = join_path(program_folder, "editor.exe");

}  // namespace

// The first undo of a pause resumes both pids, appends a Resume entry whose undoes points back to
// the pause, and leaves that entry with no undo of its own. A second undo of the same id, and an
// undo of id 99 which was never logged, both return nothing and append nothing, so the log ends
// with 2 entries.
TEST(UndoEntry, ResumesOnceOnly) {
    UndoWorld world;
    const uint64_t paused = world.logged(K::Pause, {a, b}, UndoResume{});
    const std::optional<ActionSummary> first = undo_entry(world.context, paused, std::nullopt, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "Resumed Editor.");
    EXPECT_EQ(first->done, 2u);
    EXPECT_FALSE(first->failed);
    EXPECT_EQ(world.fake->applied.back().kind, K::Resume);
    const LogEntry& entry = world.log.entries.back();
    EXPECT_EQ(entry.undoes, paused);
    EXPECT_EQ(entry.action, (LogAction{K::Resume, 0}));
    EXPECT_EQ(entry.pids, (std::vector<ProcessId>{a, b}));
    EXPECT_FALSE(has_undo(entry.undo));

    EXPECT_FALSE(undo_entry(world.context, paused, std::nullopt, false));
    EXPECT_FALSE(undo_entry(world.context, 99, std::nullopt, false));
    EXPECT_EQ(world.log.entries.size(), 2u);
}

// With b ended, only a gets its priority back. done is 1, the undo entry lists only a with error
// 0, and the lowering still counts as undone because one process was restored.
TEST(UndoEntry, OneOfTwoEndedStillPutsBackThePriority) {
    UndoWorld world;
    world.fake->gone = {b};
    const uint64_t lowered =
        world.logged(K::LowerPriority, {a, b}, UndoPriority{{{a, 0x20}, {b, 0x20}}});
    const std::optional<ActionSummary> summary = undo_entry(world.context, lowered, std::nullopt, false);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text, "Put back the priority of Editor.");
    EXPECT_EQ(summary->done, 1u);
    EXPECT_FALSE(summary->failed);
    EXPECT_EQ(world.log.entries.back().pids, (std::vector<ProcessId>{a}));
    EXPECT_EQ(world.log.entries.back().error, 0u);
    EXPECT_TRUE(log_undone_by(world.log, lowered));
}

// When every process has already ended, nothing is done: the summary is failed and carries the
// fixed ended note, not the caller's. The entry counts as undone only when force is true, so a
// forced undo retires the line and an unforced one leaves it undoable.
TEST(UndoEntry, AllEndedMarksUndoneOnlyWhenForced) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        UndoWorld world;
        world.fake->gone = {a};
        const uint64_t paused = world.logged(K::Pause, {a}, UndoResume{});
        const std::optional<std::string> note = force ? std::optional<std::string>("The pause was over.") : std::nullopt;
        const std::optional<ActionSummary> summary = undo_entry(world.context, paused, note, force);
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->failed);
        EXPECT_EQ(summary->note, "It had already ended.");  // the caller's note only when something was done
        EXPECT_EQ(log_undone_by(world.log, paused).has_value(), force);
    }
}

TEST(UndoEntry, ACoreMaskOfZeroFails) {
    UndoWorld world;
    // a gets mask 0 and b gets 0xF. Only b is restored, so done is 1, the summary is failed, the
    // undo entry records error 87 and its kind is RestoreCores.
    const uint64_t limited = world.logged(K::LimitCores, {a, b}, UndoCores{{{a, 0}, {b, 0xF}}});
    const std::optional<ActionSummary> summary = undo_entry(world.context, limited, std::nullopt, false);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->done, 1u);
    EXPECT_TRUE(summary->failed);
    EXPECT_EQ(world.log.entries.back().error, 87u);
    EXPECT_EQ(world.log.entries.back().action->kind, K::RestoreCores);
}

// Each case sets what the fake reports about restarting: elevation, a split token, the held
// reading of the file, which files and folders exist, and the start result. It then undoes an End
// entry and checks the launch (path, folder and rights road), the note, the error and whether the
// entry counts as undone.
TEST(UndoEntry, StartAgain) {
    using R = RestartRoad;
    // This is the file identity recorded in the End entry. replaced differs from it in one field
    // (99 against 100). writable keeps the identity but sets the flag the cases pair with the note
    // that the user's rights can change the file.
    const FileIdentity ended_file{7, 0, 99, 1000, 5};
    const HeldProgramReading same{ended_file, program, false};
    const HeldProgramReading replaced{{7, 0, 100, 1000, 5}, program, false};
    const HeldProgramReading writable{ended_file, program, true};
    struct Case {
        const char* name;
        bool file_there;
        std::optional<std::string> folder;
        bool folder_there;
        bool elevated;
        bool apart;  // a split token
        bool admin;
        bool own;
        std::optional<HeldProgramReading> held;
        // A pid on success (4242, which becomes the new entry's pid) or an Error whose code the
        // case expects in the log entry.
        Result<uint32_t> start;
        // The launch the fake must have seen, or nullopt when nothing may be started.
        std::optional<FakeSystem::Started> started;
        std::string note;
        uint32_t error;
        bool undone;
    };
    // This note is expected when admin is set but the End entry is not in own_ids. The cases then
    // start it with shell rights even though the file is the same.
    const std::string not_ours =
        "Started without administrator rights: Varnoke gives its rights only to what it ended since it last started.";
    const Case cases[] = {
        {"plain", true, "C:\\Work", true, false, false, false, false, std::nullopt, 4242u,
         FakeSystem::Started{program, "C:\\Work", R::ShellRights}, "Started again.", 0, true},
        {"missing file", false, std::nullopt, false, false, false, false, false, std::nullopt, 4242u, std::nullopt,
         "The program file is not there any more.", 2, false},
        {"missing folder: the program's own", true, "C:\\Gone", false, false, false, false, false, std::nullopt, 4242u,
         FakeSystem::Started{program, program_folder, R::ShellRights}, "Started again.", 0, true},
        {"elevated, not ours: as the user", true, std::nullopt, false, true, true, true, false, same, 4242u,
         FakeSystem::Started{program, program_folder, R::ShellRights}, not_ours, 0, true},
        // With administrator rights it starts in its own folder, never the one recorded.
        {"elevated, ours, the same file: with the rights", true, "C:\\Users\\u\\Work", true, true, true, true, true,
         same, 4242u, FakeSystem::Started{program, program_folder, R::OwnRightsUnderShell}, "Started again.", 0, true},
        {"elevated, ours, the same file, a recorded folder: as the user there", true, "C:\\Users\\u\\Work", true,
         true, true, true, true, writable, 4242u, FakeSystem::Started{program, "C:\\Users\\u\\Work", R::ShellRights},
         "Started without administrator rights: your own rights can change its program file or the folder it is in.",
         0, true},
        {"elevated, ours, replaced: as the user", true, std::nullopt, false, true, true, true, true, replaced, 4242u,
         FakeSystem::Started{program, program_folder, R::ShellRights},
         "Started without administrator rights: its program file is not the one Varnoke ended.", 0, true},
        {"elevated, ours, the user may change it: as the user", true, std::nullopt, false, true, true, true, true,
         writable, 4242u, FakeSystem::Started{program, program_folder, R::ShellRights},
         "Started without administrator rights: your own rights can change its program file or the folder it is in.",
         0, true},
        {"elevated, ours, not held: as the user", true, std::nullopt, false, true, true, true, true, std::nullopt,
         4242u, FakeSystem::Started{program, program_folder, R::ShellRights},
         "Started without administrator rights: Varnoke could not make sure that its program file is the one it "
         "ended.",
         0, true},
        {"elevated, a program without rights: as the user", true, std::nullopt, false, true, true, false, false, same,
         4242u, FakeSystem::Started{program, program_folder, R::ShellRights}, "Started again.", 0, true},
        {"needs rights", true, std::nullopt, false, false, false, true, false, std::nullopt, Error{"no", 740},
         FakeSystem::Started{program, program_folder, R::ShellRights},
         "Windows needs administrator rights to start it.", 740, false},
        {"other failure", true, std::nullopt, false, false, false, false, false, std::nullopt, Error{"no", 5},
         FakeSystem::Started{program, program_folder, R::ShellRights}, "Windows could not start it.", 5, false},
        {"other failure on Linux", true, std::nullopt, false, false, false, false, false, std::nullopt,
         Error{"no", 13}, FakeSystem::Started{program, program_folder, R::ShellRights}, "The system could not start it.",
         13, false},
        // Under a desktop without a shell (Wine's) it says why, with the code.
        {"no shell", true, std::nullopt, false, true, true, true, false, same, 4242u, std::nullopt,
         "Windows could not start it: there is no desktop shell to start it under (error 5).", 5, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        UndoWorld world;
        // Each field of restart is copied from the case. With only elevated and apart set, and no
        // own or held, the case "needs rights" is never reached; that case instead gets error 740
        // from the start result.
        world.fake->restart.elevated = test.elevated;
        world.fake->restart.rights_apart = test.apart;
        world.fake->restart.held = test.held;
        if (test.file_there) world.fake->files = {program};
        // The program's own folder always exists. So in "missing folder" the recorded C:\Gone,
        // which is absent, falls back to C:\Apps.
        world.fake->folders = {program_folder};
        // The recorded folder is listed only when folder_there is set. Cases with no folder
        // dereference nothing because their folder_there is false.
        if (test.folder_there) world.fake->folders.push_back(*test.folder);
        world.fake->start_result = test.start;
        // Only the "no shell" case has no shell. Then nothing is started and the note carries
        // error 5.
        world.fake->restart.shell = std::string_view(test.name) != "no shell";
        // Switching to Linux changes the failure wording from "Windows could not start it." to
        // "The system could not start it.".
        if (std::string_view(test.name).ends_with("on Linux")) world.context.system = OwnSystem::Linux;
        const uint64_t ended =
            world.logged(K::End, {a}, UndoStart{program, "editor.exe -x", test.folder, test.admin, ended_file});
        // Marking the End entry as this run's is the one difference between the not_ours case and
        // the cases started with own rights under the shell.
        if (test.own) world.log.own_ids.insert(ended);
        const std::optional<ActionSummary> summary = undo_entry(world.context, ended, std::nullopt, false);
        ASSERT_TRUE(summary);
        if (test.started) {
            ASSERT_EQ(world.fake->started.size(), 1u);
            EXPECT_EQ(world.fake->started[0], *test.started);
        } else {
            EXPECT_TRUE(world.fake->started.empty());
        }
        EXPECT_EQ(summary->note, test.note);
        EXPECT_EQ(world.log.entries.back().error, test.error);
        EXPECT_EQ(log_undone_by(world.log, ended).has_value(), test.undone);
        EXPECT_EQ(summary->text, test.undone ? "Started Editor again." : "Could not start Editor again.");
        if (test.undone) {
            // The new entry names the started pid 4242 with 0 as its second value.
            EXPECT_EQ(world.log.entries.back().pids, (std::vector<ProcessId>{{4242, 0}}));
        }
    }
}

#ifndef _WIN32
// A Linux file name need not be UTF-8: an ended program whose file is named in Latin-1 is found
// and started again from the log as read back from its file.
TEST(UndoEntry, StartAgainFindsAFileNamedInLatin1) {
    const ScratchFolder folder;
    // The file name contains byte 0xE9, which on its own is not valid UTF-8. The name and the log
    // line keep that raw byte.
    const std::string file = folder.file("caf\xe9");
    write_bytes(file, "#!/bin/sh\n");
    const std::string log_file = folder.file("actions.log");
    write_bytes(log_file, "id=1\twhen=9\taction=end\tname=caf\xe9\timage=caf\xe9\tpids=10@1\ttotal=1\ttext=Ended "
                          "caf\xe9.\tundo=start\tpath=" + file + "\tcmd=" + file + " -x\n");
    UndoWorld world;
    // The log is read back from disk, so the path in the loaded entry comes through the log's own
    // parsing, not from a string in the test.
    world.log = load_action_log(log_file);
    world.context.system = OwnSystem::Linux;
    // The real path_kind is used so the scratch file is found on disk. The fake's files list stays
    // empty here.
    world.context.ops.path_kind = [](const std::string& path) { return path_kind(path); };
    world.fake->start_result = 4242u;
    const std::optional<ActionSummary> summary = undo_entry(world.context, 1, std::nullopt, false);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->note, "Started again.");
    ASSERT_EQ(world.fake->started.size(), 1u);
    // The started path must equal the Latin-1 bytes exactly, so no step may re-encode the name.
    EXPECT_EQ(world.fake->started[0].path, file);
}
#endif

// Any program of the user can write a line of the log: an elevated copy undoes a line it did not
// write in this run only where the user's own rights reach, and never to a priority above normal.
TEST(UndoEntry, AnotherRunsLineActsOnlyWhereTheUsersRightsReach) {
    // These are the named priority values the cases compare. realtime sits above normal and is
    // pulled down in the held-back case.
    constexpr uint64_t realtime = 0x100, normal = 0x20, idle = 0x40;
    using Set = std::vector<std::pair<ProcessId, uint64_t>>;
    const struct {
        const char* name;
        bool elevated;
        bool own;
        Set priorities;
        Set masks;
        std::vector<ProcessId> resumed;
        bool held_back;  // the note says Varnoke left b alone, and why
    } cases[] = {
        {"elevated, another run's", true, false, {{a, normal}}, {{a, 0x3}}, {a}, true},
        {"elevated, this run's", true, true, {{a, realtime}, {b, idle}}, {{a, 0x3}, {b, 0xF}}, {a, b}, false},
        {"not elevated, another run's", false, false, {{a, realtime}, {b, idle}}, {{a, 0x3}, {b, 0xF}}, {a, b}, false},
    };
    // Varnoke's own choice, not a refusal by the system, and no error code of one.
    const auto check_note = [](const LogEntry& undo, bool held_back) {
        EXPECT_EQ(undo.error, 0u);
        EXPECT_EQ(undo.note.find("Varnoke held back from 1 of 2: another run of Varnoke logged this") !=
                      std::string::npos,
                  held_back)
            << undo.note;
        EXPECT_EQ(undo.note.find("It runs with ") != std::string::npos, held_back) << undo.note;
        EXPECT_EQ(undo.note.find("refused"), std::string::npos) << undo.note;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UndoWorld world;
        world.context.elevated = c.elevated;
        // b is marked as reachable only with elevated rights. So b falls outside the user's reach
        // whenever the line is not this run's.
        world.fake->beyond[b.pid] = Reach{UserReach::Elevated};
        const uint64_t priority = world.logged(K::LowerPriority, {a, b}, UndoPriority{{{a, realtime}, {b, idle}}});
        const uint64_t cores = world.logged(K::LimitCores, {a, b}, UndoCores{{{a, 0x3}, {b, 0xF}}});
        const uint64_t paused = world.logged(K::Pause, {a, b}, UndoResume{});
        // own_ids is assigned, not added to, so all three entries become this run's together.
        if (c.own) world.log.own_ids = {priority, cores, paused};

        ASSERT_TRUE(undo_entry(world.context, priority, std::nullopt, false));
        EXPECT_EQ(world.fake->set_values, c.priorities);
        check_note(world.log.entries.back(), c.held_back);
        // set_values is cleared between the priority and core undos so each check sees only its
        // own calls. applied is read through back(), so it needs no clearing.
        world.fake->set_values.clear();
        ASSERT_TRUE(undo_entry(world.context, cores, std::nullopt, false));
        EXPECT_EQ(world.fake->set_values, c.masks);
        check_note(world.log.entries.back(), c.held_back);
        ASSERT_TRUE(undo_entry(world.context, paused, std::nullopt, false));
        EXPECT_EQ(world.fake->applied.back().ids, c.resumed);
        check_note(world.log.entries.back(), c.held_back);
    }
}

TEST(UndoEntry, PrioritiesAboveNormalComeDownToNormal) {
    const struct {
        uint32_t in, out;
    } cases[] = {{0x40, 0x40}, {0x4000, 0x4000}, {0x20, 0x20}, {0x8000, 0x20}, {0x80, 0x20}, {0x100, 0x20}, {0x7, 0x20}};
    // Per the cases, 0x40, 0x4000 and 0x20 pass unchanged. 0x8000, 0x80 and 0x100 become 0x20, as
    // does an unlisted value such as 0x7.
    for (const auto& c : cases) EXPECT_EQ(priority_at_most_normal(c.in), c.out) << c.in;
}

TEST(UndoEntry, NothingToUndoForChangesAndNone) {
    UndoWorld world;
    // A change entry (unpinning a window) and an entry with UndoNone both give nothing from
    // undo_entry, and no entry is appended.
    const uint64_t window = world.logged(K::End, {a}, UndoChange{ChangeKind::Unpin, "window", "1", ""});
    const uint64_t plain = world.logged(K::End, {a}, UndoNone{});
    EXPECT_FALSE(undo_entry(world.context, window, std::nullopt, false));
    EXPECT_FALSE(undo_entry(world.context, plain, std::nullopt, false));
}

// The notice holds the id the entry had when it was shown; the entry may have moved since.
TEST(UndoEntry, TheNoticeFollowsAMovedEntry) {
    UndoWorld world;
    world.fake->files = {program};
    world.logged(K::Pause, {b}, UndoResume{});
    const uint64_t ended = world.logged(K::End, {a}, UndoStart{program, "editor.exe", std::nullopt, false});
    // The renumbered map sends the shown id, 2 - 1 + 10 = 11, to the entry's current id 2.
    // undo_notice_entry must go through this map to reach the End entry.
    world.log.renumbered[ended - 1 + 10] = ended;  // shown as id 11, moved to 2
    ActionState state;
    state.notice = Notice{"Ended Editor.", "", tone_done, {}, ended - 1 + 10, false};
    const std::optional<ActionSummary> summary = undo_notice_entry(world.context, state);
    ASSERT_TRUE(summary);
    EXPECT_EQ(world.log.entries.back().undoes, ended);
    // The notice is replaced by the undo's own summary. Its id then points at the new start entry.
    EXPECT_EQ(state.notice->title, "Started Editor again.");
    // A second call fails because the entry now in the notice has nothing to undo.
    EXPECT_FALSE(undo_notice_entry(world.context, state));  // the undo's notice has nothing to start
}
