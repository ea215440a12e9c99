/*
 * Drives the locked-file page's state functions the way the UI does. Harness holds a
 * LockedPageState, a Snapshot of running apps and hooks whose start hook only records the path and
 * returns can_start, so no thread ever runs. start() and answer() make the same calls a typed path
 * and the worker's result would. Rows are built by matching each holder to a snapshot process by
 * pid and start time, and pid 7, the program's own, never gets buttons. Pending paths, progress,
 * re-entry and clearing are checked against the busy and stop state.
 */
#include "activity/locked_page.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "base/unicode.h"
#include "base/wording.h"

namespace {

ProcessInfo process(uint32_t pid, uint64_t start, std::string name, std::optional<std::string> description = {},
                    bool window = false) {
    ProcessInfo p;
    p.pid = pid;
    p.start_time = start;
    p.name = std::move(name);
    auto facts = std::make_shared<ProcessFacts>();
    // A name without .exe is lowercased and given the suffix, so "Editor" yields the file
    // editor.exe seen in row roles.
    facts->name = p.name.ends_with(".exe") ? p.name : ascii_lower(p.name) + ".exe";
    facts->description = std::move(description);
    p.facts = facts;
    // One window title marks the process as having a window.
    if (window) p.window_titles = {"Untitled"};
    return p;
}

AppGroup locked_line(std::string name, std::vector<ProcessInfo> members) {
    AppGroup g;
    g.name = std::move(name);
    // The key is the lowercased name, and the icon hook answers only for key editor.
    g.key = ascii_lower(g.name);
    g.members = std::move(members);
    return g;
}

struct Harness {
    LockedPageState state;
    Snapshot snapshot;
    std::vector<std::string> started;
    bool can_start = true;
    // Ignores the stop flag and own pid, and returns can_start so that a failed thread start can
    // be tried.
    LockedPageHooks hooks{[this](const std::string& path, StopFlag, uint32_t) {
                              started.push_back(path);
                              return can_start;
                          },
                          [](const AppGroup& g) { return g.key == "editor" ? std::string("image://icons/editor") : ""; },
                          OwnSystem::Windows};
    // Pid 7 is this program's own, so rows and targets for it get no buttons.
    Harness() { state.own_pid = 7; }
    void start(std::string_view path) { start_locked_lookup(state, path, &snapshot, hooks); }
    void answer(LockedResult r) { apply_locked_result(state, std::move(r), &snapshot, hooks); }
};

}  // namespace

TEST(NameInitial, Cases) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"  7zip", "7"}, {"\u00dfetter", "SS"}, {"...!", "?"}, {"", "?"}, {"editor", "E"}, {"\u00e9t\u00e9", "\u00c9"},
        {"_\u00b2x", "\u00b2"}, {"-\u00aa", "\u00aa"},
    };
    // Leading spaces and punctuation are skipped, and the first remaining letter or digit is
    // uppercased by full case mapping, so ß becomes SS. Characters with no uppercase form, like ²,
    // stay as they are. With nothing left, the result is ?.
    for (const auto& [text, initial] : cases) EXPECT_EQ(name_initial(text), initial) << text;
}

TEST(HolderDetailText, Forms) {
    // A kind and a file join with a period and a space. A kind alone still ends in a period; a
    // file alone gets none.
    EXPECT_EQ(holder_detail_text("A Windows service", "spoolsv.exe"), "A Windows service. spoolsv.exe");
    EXPECT_EQ(holder_detail_text("A Windows service", ""), "A Windows service.");
    EXPECT_EQ(holder_detail_text("", "spoolsv.exe"), "spoolsv.exe");
    EXPECT_EQ(holder_detail_text("", ""), "");
}

TEST(LockedPage, StartsOnlyWithAPathAndOneAtATime) {
    Harness h;
    // Spaces and quotes normalize to an empty path, so nothing starts and the page stays idle.
    h.start(" \" \"\" ");
    EXPECT_TRUE(h.started.empty());
    EXPECT_FALSE(h.state.busy);

    h.start("\"C:\\a.txt\"");
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\a.txt"});
    EXPECT_TRUE(h.state.busy);
    EXPECT_TRUE(h.state.page.looking);
    EXPECT_EQ(h.state.page.path, "C:\\a.txt");
    EXPECT_EQ(h.state.page.status_text, "Checking.");
    const StopFlag first = h.state.stop;

    // A second start while busy is dropped whole: no new thread, the same stop flag and the first
    // path.
    h.start("C:\\b.txt");
    EXPECT_EQ(h.started.size(), 1u);
    EXPECT_EQ(h.state.stop, first);
    EXPECT_EQ(h.state.page.path, "C:\\a.txt");
}

TEST(LockedPage, ThreadThatCannotStartLeavesIdle) {
    Harness h;
    h.can_start = false;
    // A refused start leaves the state idle, so the same path can be started again.
    h.start("C:\\a.txt");
    EXPECT_FALSE(h.state.busy);
    h.can_start = true;
    h.start("C:\\a.txt");
    EXPECT_TRUE(h.state.busy);
}

TEST(LockedPage, ProgressSentence) {
    for (const uint64_t total : {uint64_t{3000}, uint64_t{250}}) {
        Harness h;
        h.start("C:\\Work");
        std::vector<std::string> statuses{h.state.page.status_text};
        // Reports come every 250 files; for 3000 that makes 12 reports after the initial status.
        for (uint64_t done = 0; done < total; done += 250) {
            apply_locked_progress(h.state, done, total, &h.snapshot, h.hooks);
            statuses.push_back(h.state.page.status_text);
        }
        EXPECT_EQ(statuses[0], "Checking.");
        if (total == 3000) {
            ASSERT_EQ(statuses.size(), 13u);
            EXPECT_EQ(statuses[1], "Checking. 0 of 3000 files so far.");
            EXPECT_EQ(statuses[2], "Checking. 250 of 3000 files so far.");
            EXPECT_EQ(statuses[12], "Checking. 2750 of 3000 files so far.");
        } else {
            // A 250-file total gets one report, and the status keeps the bare sentence with no
            // count.
            EXPECT_EQ(statuses, (std::vector<std::string>{"Checking.", "Checking."}));
        }
    }
    Harness idle;
    // Progress while no lookup runs is ignored.
    apply_locked_progress(idle.state, 5, 3000, &idle.snapshot, idle.hooks);
    EXPECT_EQ(idle.state.done, 0u);
}

TEST(LockedPage, HolderRows) {
    Harness h;
    h.snapshot.apps = {
        locked_line("Editor", {process(100, 1000, "Editor", "Text editor", true)}),
        locked_line("Print Spooler", {process(200, 2000, "spoolsv.exe")}),
        locked_line("Browser", {process(300, 3000, "Browser"), process(301, 3010, "renderer.exe", "Browser part")}),
        locked_line("Varnoke", {process(7, 700, "varnoke.exe")}),
        locked_line("Helper", {process(400, 4000, "Helper")}),
    };
    // A process whose own facts are not read yet: its line's file stands for it.
    h.snapshot.apps[4].members[0].facts.reset();
    h.snapshot.apps[4].facts = std::make_shared<ProcessFacts>(ProcessFacts{"helper.exe", {}, {}, {}, {}, false});
    h.start("C:\\Work");
    // Holder fields: app name, service name, paths, start time, pid, kind. Start time 0 marks
    // holders found only by the per-file query. Pid 999 is in no snapshot line.
    h.answer({"C:\\Work",
              {{"Editor", "", {"C:\\Work\\a.txt", "C:\\Work\\sub\\b.txt"}, 1000, 100, 1},
               {"Spooler", "Spooler", {"C:\\Work\\c.txt"}, 2000, 200, 3},
               {"", "", {"C:\\Work"}, 0, 301, 0},
               {"", "", {"C:\\Work\\d.txt"}, 0, 999, 0},
               {"Varnoke", "", {"C:\\Work\\e.txt"}, 700, 7, 5},
               {"Helper", "", {"C:\\Work\\f.txt"}, 4000, 400, 5}},
              9, true, false, false, false});
    EXPECT_FALSE(h.state.busy);
    EXPECT_FALSE(h.state.stop);
    // The count covers every holder, including the unnamed one and this program.
    EXPECT_EQ(h.state.page.status_text, "6 programs hold this folder open.");
    const auto& rows = h.state.page.holders;
    ASSERT_EQ(rows.size(), 6u);

    // Editor has a window, so Close it comes first and is the marked action. The icon comes from
    // the hook, and the role joins kind 1's text with the facts file.
    EXPECT_EQ(rows[0], (LockedHolderRow{true, 100,
                                        {{"Close it", 9, true}, {"End it", 1, false}, {"Show", 40, false}},
                                        "Holds a.txt and sub\\b.txt.", "image://icons/editor", "E", "Editor",
                                        "An app with a window. editor.exe"}));
    // The row's name comes from the snapshot line, not from the Restart Manager's Spooler. With no
    // window, End it is the marked action, and with no icon the initial P is shown.
    EXPECT_EQ(rows[1].name, "Print Spooler");
    EXPECT_EQ(rows[1].role, "A Windows service. spoolsv.exe");
    EXPECT_EQ(rows[1].actions, (std::vector<RowAction>{{"End it", 1, true}, {"Show", 40, false}}));
    EXPECT_FALSE(rows[1].has_icon);
    EXPECT_EQ(rows[1].initial, "P");
    // Found only by the per-file query: its start time comes from the snapshot at the answer.
    EXPECT_EQ(h.state.result->holders[2].start_time, 3010u);
    // Pid 301 is Browser's second member, so its row is named by its own file and the line. Kind 0
    // gives no kind text, so the role is the file alone.
    EXPECT_EQ(rows[2].name, "renderer.exe, part of Browser");
    EXPECT_EQ(rows[2].role, "renderer.exe");
    EXPECT_EQ(rows[2].holds, "Holds the folder itself, often as its working folder.");
    // Ended before the rows were built: no name from Windows, no buttons.
    EXPECT_EQ(rows[3].name, "A program Windows does not name");
    EXPECT_TRUE(rows[3].actions.empty());
    EXPECT_EQ(rows[3].role, "");
    // The program itself: named, never offered to be ended.
    EXPECT_EQ(rows[4].name, "Varnoke");
    EXPECT_TRUE(rows[4].actions.empty());
    // Kind 5's text goes with the line's file, since the member's facts were reset.
    EXPECT_EQ(rows[5].role, "A program in a console window. helper.exe");
}

TEST(LockedPage, ReusedPidIsNotTheHolder) {
    Harness h;
    h.snapshot.apps = {locked_line("Editor", {process(100, 1000, "Editor", "Text editor", true)})};
    h.start("C:\\a.txt");
    // The first holder, found per file with start time 0, takes Editor's start time 1000 from the
    // snapshot and so matches it.
    h.answer({"C:\\a.txt", {{"", "", {"C:\\a.txt"}, 0, 100, 0}, {"Old", "", {}, 555, 100, 1}}, 1, false, false, false, false});
    ASSERT_EQ(h.state.page.holders.size(), 2u);
    EXPECT_EQ(h.state.page.holders[0].name, "Editor");
    // For a file lookup, the held path is the file itself, so the row shows no holds text.
    EXPECT_EQ(h.state.page.holders[0].holds, "");
    // The Restart Manager's holder started at 555: pid 100 now belongs to another program.
    EXPECT_EQ(h.state.page.holders[1].name, "Old");
    EXPECT_TRUE(h.state.page.holders[1].actions.empty());

    // The editor ends and another program gets pid 100: its row keeps no buttons.
    h.snapshot.apps = {locked_line("Game", {process(100, 9999, "game.exe")})};
    // The holder keeps the start time 1000 recorded at the answer, so the new process with start
    // 9999 does not match.
    build_locked_holders(h.state, &h.snapshot, h.hooks);
    EXPECT_EQ(h.state.page.holders[0].name, "A program Windows does not name");
    EXPECT_TRUE(h.state.page.holders[0].actions.empty());

    // Linux names neither itself nor Windows as the one that did not say.
    h.hooks.system = OwnSystem::Linux;
    build_locked_holders(h.state, &h.snapshot, h.hooks);
    EXPECT_EQ(h.state.page.holders[0].name, "A program the system does not name");
}

TEST(LockedPage, RowsStayDuringTheNextLookupAndPendingStarts) {
    Harness h;
    h.snapshot.apps = {locked_line("Editor", {process(100, 1000, "Editor")})};
    h.start("C:\\a.txt");
    // No rows exist before the first answer.
    EXPECT_TRUE(h.state.page.holders.empty());
    h.answer({"C:\\a.txt", {{"Editor", "", {}, 1000, 100, 1}}, 1, false, false, false, false});
    h.start("C:\\b.txt");
    // A new start resets the status but keeps the previous answer's rows until its own answer
    // arrives.
    EXPECT_EQ(h.state.page.status_text, "Checking.");
    EXPECT_EQ(h.state.page.holders.size(), 1u);

    Harness p;
    p.state.pending = "  C:\\pending\\ ";
    // With no lookup running, building rows starts the pending path, normalized to C:\pending, and
    // clears pending.
    build_locked_holders(p.state, &p.snapshot, p.hooks);
    EXPECT_EQ(p.started, std::vector<std::string>{"C:\\pending"});
    EXPECT_FALSE(p.state.pending);

    Harness none;
    none.state.result = LockedResult{"C:\\a.txt", {}, 1, false, false, false, false};
    // With no snapshot, the status stays empty even though a result exists.
    build_locked_holders(none.state, nullptr, none.hooks);
    EXPECT_EQ(none.state.page.status_text, "");
    set_locked_page_value(none.state, true);
    EXPECT_TRUE(none.state.page.dragging);
}

TEST(LockedLookupWorker, PostsProgressAndStops) {
    LockedReader reader;
    // Only C:\Work is a folder. Its 600 listed files are under the 3000 cap, so the reported total
    // is 600.
    reader.path_is_folder = [](const std::string& p) -> std::optional<bool> { return p == "C:\\Work"; };
    reader.list_folder = [](const std::string&, const std::function<bool(const WalkEntry&)>& each) {
        for (int i = 0; i < 600; ++i)
            if (!each({"f" + std::to_string(i), false, false})) return;
    };
    reader.restart_manager = [](std::span<const std::string>) { return std::optional(std::vector<RmHolder>{}); };
    reader.pids_using_file = [](const std::string&) { return std::optional(std::vector<uint32_t>{}); };
    reader.separator = '\\';
    const StopFlag stop = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    std::optional<LockedResult> answer;
    const LockedPoster post{[&](uint64_t done, uint64_t total) {
                                reports.emplace_back(done, total);
                                // Raising the stop flag at the 250 report makes the worker end
                                // before the 500 report. It then posts a stopped result counting
                                // the 250 files checked.
                                if (done == 250) stop->store(true);
                            },
                            [&](LockedResult r) { answer = std::move(r); }};
    locked_lookup_worker("C:\\Work", stop, 7, post, reader);
    EXPECT_EQ(reports, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 600}, {250, 600}}));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->stopped);
    EXPECT_EQ(answer->files_checked, 250u);
}

TEST(LockedPage, HolderTargetNeedsTheRecordedProcess) {
    Harness h;
    // Editor's line holds pids 100 and 101, but only 100 is a holder; pid 7 is this program.
    h.snapshot.apps = {locked_line("Editor", {process(100, 1000, "Editor"), process(101, 1001, "helper")}),
                       locked_line("Tool", {process(200, 2000, "Tool")}), locked_line("Varnoke", {process(7, 700, "Varnoke")})};
    h.start("C:\\a.txt");
    h.answer({"C:\\a.txt",
              {{"Editor", "", {}, 1000, 100, 1}, {"Tool", "", {}, 2000, 200, 1}, {"", "", {}, 0, 7, 0}},
              1, false, false, false, false});
    const struct {
        int32_t pid;
        std::optional<HolderTarget> target;
    } cases[] = {
        {100, HolderTarget{"editor", 100, true}},
        {200, HolderTarget{"tool", 200, false}},
        {7, std::nullopt},    // this program itself
        {101, std::nullopt},  // in the snapshot, but not a holder
        {0, std::nullopt},
        {-5, std::nullopt},
    };
    // A target needs a holder with that pid whose recorded start time matches the snapshot's
    // process. This program, non-holders and pids of 0 or below get none.
    for (const auto& c : cases) EXPECT_EQ(holder_target(h.state, &h.snapshot, c.pid), c.target) << c.pid;

    // The tool ends and its pid goes to another program: no target, and its row loses its buttons.
    h.snapshot.apps[1] = locked_line("Game", {process(200, 9999, "game.exe")});
    EXPECT_EQ(holder_target(h.state, &h.snapshot, 200), std::nullopt);
    build_locked_holders(h.state, &h.snapshot, h.hooks);
    EXPECT_TRUE(h.state.page.holders[1].actions.empty());
    // Without a snapshot, no target can be checked.
    EXPECT_EQ(holder_target(h.state, nullptr, 100), std::nullopt);
}

TEST(LockedPage, PathFromOutsideWaitsForTheRunningLookup) {
    Harness h;
    h.start("C:\\first.txt");
    h.state.pending = "C:\\second.txt";
    // Rebuilding rows while a lookup is busy leaves the pending path waiting.
    build_locked_holders(h.state, &h.snapshot, h.hooks);
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\first.txt"});
    EXPECT_EQ(h.state.pending, "C:\\second.txt");
    // A typed path while one runs is still ignored.
    h.start("C:\\typed.txt");
    // The answer frees the page, so the pending path starts at once: pending is cleared and the
    // page shows it as looking. The typed path is not kept.
    h.answer({"C:\\first.txt", {}, 1, false, false, false, false});
    EXPECT_EQ(h.started, (std::vector<std::string>{"C:\\first.txt", "C:\\second.txt"}));
    EXPECT_FALSE(h.state.pending);
    EXPECT_TRUE(h.state.page.looking);
    EXPECT_EQ(h.state.page.path, "C:\\second.txt");
}

// Shown again, the page checks its answered path again only after an act on a holder, and once;
// an emptied field stops the running check and shows no answer.
TEST(LockedPage, ChecksAgainAfterAnActAndForgetsForAnEmptyField) {
    struct Case {
        const char* label;
        bool answered;
        bool acted;
        bool busy;
        std::vector<std::string> started;
    };
    // A new check of the answered path starts only when there is an answer, an act on a holder and
    // no running check.
    const Case cases[] = {
        {"acted on an answer", true, true, false, {"C:\\held.txt"}},
        {"no act", true, false, false, {}},
        {"acted, no answer yet", false, true, false, {}},
        {"acted while a check runs", true, true, true, {}},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.answered) h.state.result = LockedResult{"C:\\held.txt", {{"Editor", {}, {}, 5, 40, 0}}};
        h.state.busy = c.busy;
        h.state.check_on_return = c.acted;
        enter_locked_page(h.state, &h.snapshot, h.hooks);
        EXPECT_EQ(h.started, c.started) << c.label;
        // Entering clears check_on_return in every case, so the second entry starts nothing.
        EXPECT_FALSE(h.state.check_on_return) << c.label;
        h.started.clear();
        enter_locked_page(h.state, &h.snapshot, h.hooks);
        EXPECT_TRUE(h.started.empty()) << c.label;
    }

    Harness h;
    h.snapshot.apps = {locked_line("Editor", {process(40, 5, "editor.exe")})};
    // An answer is applied here without a start, giving one row.
    h.answer(LockedResult{"C:\\held.txt", {{"Editor", {}, {}, 5, 40, 0}}});
    ASSERT_EQ(h.state.page.holders.size(), 1u);
    h.start("C:\\other.txt");
    const StopFlag running = h.state.stop;
    ASSERT_TRUE(running);
    // Clearing raises the running lookup's stop flag, drops the page's hold on it and resets every
    // page value to empty or false.
    clear_locked_answer(h.state, &h.snapshot, h.hooks);
    EXPECT_TRUE(running->load());
    EXPECT_FALSE(h.state.busy);
    EXPECT_FALSE(h.state.stop);
    EXPECT_EQ(h.state.page, (LockedPageValues{false, false, "", "", {}}));
}
