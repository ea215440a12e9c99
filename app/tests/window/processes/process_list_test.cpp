/*
 * Exercises the process list's free functions together: a Fixture owns a four-line snapshot and a
 * ProcessListState, and the mutators (sort_by, search_changed, toggle_group_expanded,
 * change_selection, select_process, select_row_key, list_key_pressed, detail_command) take that
 * state. build_process_list then turns state plus inputs into a page of rows, and shape() reduces
 * those rows to short strings for comparison. The usual order is mutate, build, then feed the
 * built rows back into the key handler. Row indices and expected orders throughout depend on
 * four_lines() exactly, so changing its lines, counts or figures moves the expectations below.
 */
#include "window/processes/process_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "sample_lines.h"

namespace {

// Apps: Mail (3 processes), Editor (1); Background: Sync (2); Windows: the services line (1).
Snapshot four_lines() {
    // The shifts give byte counts, e.g. 300u << 20 is 300 MiB, so Mail's line totals 405 MiB
    // against Editor's 80, Sync's 50 plus Upload's default and Services' 10, which is the memory
    // order OrderAndHeadings expects.
    std::vector<ProcessInfo> mail = {sample_process("Mail", 10, 0.02f, 300u << 20),
                                     sample_process("Renderer", 11, 0.05f, 100u << 20),
                                     sample_process("Helper", 12, 0.0f, 5u << 20)};
    // Pointing Renderer and Helper at pid 10 is what gives Mail's first process row has_children
    // in RowFields, while Renderer itself has none.
    mail[1].parent_pid = 10;
    mail[2].parent_pid = 10;
    // Upload takes sample_process's default figures, so Sync is a two-process line that can be
    // opened with the Right key in LineKeysAct.
    AppGroup sync = sample_line("sync", "Sync", AppKind::Background,
                                {sample_process("Sync", 20, 0.01f, 50u << 20), sample_process("Upload", 21)});
    // Sync is the only line with a GPU figure, so the GPU sort puts it first and the three lines
    // without one after it; RowFields expects it shown as 20%.
    sync.gpu_share = 0.2f;
    // The line order here fixes the snapshot.apps indices the tests edit: 0 Mail, 1 Editor, 2
    // Sync, 3 Services.
    return sample_snapshot({sample_line("mail", "Mail", AppKind::Apps, mail),
                            sample_line("editor", "Editor", AppKind::Apps, {sample_process("Editor", 30, 0.3f, 80u << 20)}),
                            sync,
                            sample_line("::services", "Services", AppKind::Windows,
                                        {sample_process("Service host", 40, 0.001f, 10u << 20)})});
}

// "H" heading, "L" line, "P" process, "D" detail line, each with its name or key.
std::vector<std::string> shape(const std::vector<ProcessRow>& rows) {
    // Detail rows are identified by key rather than name because they carry their text in note, as
    // SelectionAndDetailLine shows.
    std::vector<std::string> out;
    for (const ProcessRow& row : rows) {
        switch (row.kind) {
        case 0: out.push_back("H " + row.name); break;
        case 1: out.push_back("L " + row.name + (row.expanded ? " open" : "")); break;
        case 2: out.push_back("P " + row.name); break;
        default: out.push_back("D " + row.key); break;
        }
    }
    return out;
}

// Each case builds a fresh Fixture so no state leaks between cases; tests may edit snapshot
// between builds and the next build sees the edit through in.snapshot.
struct Fixture {
    Snapshot snapshot = four_lines();
    ProcessListState state;
    ProcessListInputs in;
    // The pointer is set to this object's own member, so a copied Fixture would still point at the
    // original's snapshot.
    Fixture() { in.snapshot = &snapshot; }
    // Dereferences the optional result unchecked; NoSnapshotBuildsNothing shows it is empty
    // without a snapshot, so this relies on the constructor's pointer.
    ProcessListPage build() { return *build_process_list(state, in); }
};

using Shape = std::vector<std::string>;

}  // namespace

// Column 0 keeps category headings with their line counts, and a click on it reverses order only
// within each category; the other columns drop headings and sort all lines together.
TEST(ProcessList, OrderAndHeadings) {
    struct Case {
        const char* label;
        int column;  // clicked in this order from the start state
        int clicks;
        Shape shape;
    };
    const Case cases[] = {
        {"grouped", 0, 0,
         {"H Apps \xC2\xB7 2", "L Mail", "L Editor", "H Background \xC2\xB7 1", "L Sync", "H Windows \xC2\xB7 1",
          "L Services"}},
        {"grouped, reversed within each category", 0, 1,
         {"H Apps \xC2\xB7 2", "L Editor", "L Mail", "H Background \xC2\xB7 1", "L Sync", "H Windows \xC2\xB7 1",
          "L Services"}},
        {"memory, largest first, no headings", 2, 1, {"L Mail", "L Editor", "L Sync", "L Services"}},
        {"memory, smallest first", 2, 2, {"L Services", "L Sync", "L Editor", "L Mail"}},
        {"GPU: lines without a figure last", 4, 1, {"L Sync", "L Editor", "L Mail", "L Services"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Clicks repeat the same column, e.g. column 2 twice gives memory smallest first: Services
        // at 10 MiB up to Mail at 405 MiB.
        for (int i = 0; i < c.clicks; ++i) sort_by(f.state, c.column);
        EXPECT_EQ(shape(f.build().rows), c.shape) << c.label;
    }
}

// Starts from a default state each time; {2, 2} shows a second click on the same column turning
// descending into ascending.
TEST(ProcessList, SortBy) {
    struct Case {
        std::vector<int> clicks;
        SortColumn column;
        bool descending;
    };
    const Case cases[] = {
        {{2}, SortColumn::Memory, true},
        {{2, 2}, SortColumn::Memory, false},
        {{3, 0}, SortColumn::None, false},
        {{0}, SortColumn::None, true},  // the column already sorting flips
        {{-1}, SortColumn::None, true},
        {{5}, SortColumn::None, true},
        {{1, 4}, SortColumn::Gpu, true},
    };
    for (const Case& c : cases) {
        ProcessListState state;
        // Every click must ask for a rebuild, including the ones on -1 and 5.
        for (int column : c.clicks) EXPECT_TRUE(sort_by(state, column).rebuild);
        EXPECT_EQ(state.sort_column, c.column) << c.clicks.back();
        EXPECT_EQ(state.sort_descending, c.descending) << c.clicks.back();
    }
}

// The summary counts processes, not lines: "mail" matches the Mail line so all three of its
// processes count, giving 3 of 7; "render" matches Renderer alone, so Mail opens with only that
// process.
TEST(ProcessList, SearchCountAndNothingMatches) {
    struct Case {
        const char* search;
        Shape shape;
        const char* summary;
        const char* no_match;
    };
    const Case cases[] = {
        {"", {"H Apps \xC2\xB7 2", "L Mail", "L Editor", "H Background \xC2\xB7 1", "L Sync", "H Windows \xC2\xB7 1",
              "L Services"},
         "7 processes", ""},
        {"mail", {"H Apps \xC2\xB7 1", "L Mail"}, "3 of 7 processes", ""},
        // Only some processes match: the line opens with just those.
        {"render", {"H Apps \xC2\xB7 1", "L Mail open", "P Renderer"}, "1 of 7 processes", ""},
        {"  zzz  ", {}, "0 of 7 processes", "Nothing matches \xE2\x80\x9Czzz\xE2\x80\x9D."},
    };
    for (const Case& c : cases) {
        Fixture f;
        search_changed(f.state, c.search);
        const ProcessListPage page = f.build();
        EXPECT_EQ(shape(page.rows), c.shape) << c.search;
        EXPECT_EQ(page.list_summary, c.summary) << c.search;
        EXPECT_EQ(page.no_match_text, c.no_match) << c.search;
    }
}

// The singular needs a total of one process; with a search the "of" form still ends in the
// singular because the total is one.
TEST(ProcessList, SingularCountOnlyForOneProcessInAll) {
    Fixture f;
    f.snapshot = sample_snapshot({sample_line("a", "A", AppKind::Apps, {sample_process("A", 5)})});
    EXPECT_EQ(f.build().list_summary, "1 process");
    search_changed(f.state, "a");
    EXPECT_EQ(f.build().list_summary, "1 of 1 process");
}

TEST(ProcessList, OpeningLines) {
    Fixture f;
    // A line of one process never opens.
    f.state.expanded_lines = {"editor", "mail"};
    EXPECT_EQ(shape(f.build().rows)[1], "L Mail open");
    EXPECT_EQ(shape(f.build().rows)[5], "L Editor");

    // A line opened by a search: closing it keeps it closed while that search lasts.
    Fixture g;
    search_changed(g.state, "render");
    // Closing a search-opened line leaves expanded_lines empty, so the closing is kept apart from
    // the lines the user opened.
    toggle_group_expanded(g.state, &g.snapshot, "mail");
    EXPECT_EQ(shape(g.build().rows), (Shape{"H Apps \xC2\xB7 1", "L Mail"}));
    EXPECT_TRUE(g.state.expanded_lines.empty());
    // Sending the same text again keeps the line closed, while a different text ("rende") opens it
    // again.
    search_changed(g.state, "render");
    EXPECT_EQ(shape(g.build().rows), (Shape{"H Apps \xC2\xB7 1", "L Mail"}));
    search_changed(g.state, "rende");
    EXPECT_EQ(shape(g.build().rows), (Shape{"H Apps \xC2\xB7 1", "L Mail open", "P Renderer"}));

    // One matching process of a one-process line shows the line with the process's note.
    Fixture h;
    // apps[1] is Editor; the lowercase search still finds its window title, and a one-process line
    // then shows that match as the line's note.
    h.snapshot.apps[1].members[0].window_titles = {"Notes.txt"};
    search_changed(h.state, "notes.txt");
    const ProcessListPage page = h.build();
    EXPECT_EQ(shape(page.rows), (Shape{"H Apps \xC2\xB7 1", "L Editor"}));
    EXPECT_EQ(page.rows[1].note, "Window: Notes.txt");
}

TEST(ProcessList, RowFields) {
    Fixture f;
    f.state.expanded_lines = {"mail"};
    f.state.nerd_out = true;
    // Process rows print pid 0 as "0", while the services line with lead 0 below prints no pid at
    // all.
    f.snapshot.apps[0].members[2].pid = 0;  // a process row of pid 0 still shows its pid
    f.snapshot.apps[3].lead_pid = 0;        // a line of lead 0 shows none
    f.snapshot.apps[0].members[1].suspended = true;
    f.snapshot.apps[0].members[0].window_titles = {"Inbox"};
    // One byte apart: 52,429 shows as "0.1 MB/s" and is not idle, while 52,428 counts as idle, so
    // the cut lies between them.
    f.snapshot.apps[0].members[1].io_bytes_per_sec = 52'429;
    f.snapshot.apps[0].members[2].io_bytes_per_sec = 52'428;
    // A share of 0.0004 shows as "0%", idle and at level 0, and a share of 0.25 shows as "25%" at
    // level 0.5.
    f.snapshot.apps[0].members[0].cpu_share = 0.0004f;
    f.snapshot.apps[0].members[1].cpu_share = 0.25f;
    // Pid 30 is Editor, whose row must then be non-actionable.
    f.in.own_pid = 30;
    // Renderer (pid 11) is in the lowered set, and that alone also marks the Mail line lowered.
    const std::set<ProcessId> lowered = {{11, 1011}};
    f.in.lowered = &lowered;
    // The helper is marked new through its service name, which matches the lowercase "svc:" entry,
    // and Sync through its line key.
    SeenKeySet new_today = {"sync", "svc:print spooler"};
    f.in.new_today = &new_today;
    f.snapshot.apps[0].members[2].services = {"Print Spooler"};
    // An unknown process figure shows "Not known" and sets no_memory, yet the Mail line still
    // shows a figure; Sync's line-level flag does the same for Sync.
    f.snapshot.apps[0].members[2].memory_known = false;  // the system gave no figure
    f.snapshot.apps[2].memory_known = false;
    const std::map<std::string, int32_t> marks = {{"sync", 2}};
    f.in.chart_marks = &marks;

    // Row indices: 0 Apps heading, 1 Mail, 2 to 4 its processes, 5 Editor, 6 Background heading, 7
    // Sync, 8 Windows heading, 9 Services.
    const std::vector<ProcessRow> rows = f.build().rows;
    const ProcessRow& mail = rows[1];
    EXPECT_EQ(mail.count, 3);
    EXPECT_TRUE(mail.expandable && mail.expanded);
    EXPECT_EQ(mail.pid_text, "10");
    EXPECT_EQ(mail.initial, "M");
    EXPECT_TRUE(mail.has_window);
    EXPECT_TRUE(mail.lowered);
    // Only Renderer is suspended, so the line is not paused even though one of its processes is.
    EXPECT_FALSE(mail.paused);  // not every process is
    EXPECT_EQ(mail.note, "Mail line");
    const ProcessRow& first = rows[2];
    EXPECT_EQ(first.cpu, "0%");
    EXPECT_TRUE(first.cpu_idle);
    EXPECT_EQ(first.cpu_level, 0);
    EXPECT_TRUE(first.has_children);
    const ProcessRow& renderer = rows[3];
    EXPECT_EQ(renderer.cpu, "25%");
    EXPECT_DOUBLE_EQ(renderer.cpu_level, 0.5);
    EXPECT_EQ(renderer.disk, "0.1 MB/s");
    EXPECT_FALSE(renderer.disk_idle);
    EXPECT_TRUE(renderer.paused && renderer.lowered && !renderer.has_children);
    EXPECT_EQ(renderer.note, "Renderer process");
    const ProcessRow& helper = rows[4];
    EXPECT_TRUE(helper.disk_idle);
    EXPECT_EQ(helper.pid_text, "0");
    EXPECT_TRUE(helper.new_today);
    EXPECT_TRUE(helper.gpu.empty() && helper.gpu_idle);
    EXPECT_EQ(helper.memory, "Not known");
    EXPECT_TRUE(helper.no_memory);
    EXPECT_NE(mail.memory, "Not known");
    const ProcessRow& editor = rows[5];
    EXPECT_FALSE(editor.actionable);  // this program's own
    const ProcessRow& sync = rows[7];
    EXPECT_TRUE(sync.new_today);
    EXPECT_EQ(sync.chart_mark, 2);
    EXPECT_EQ(sync.gpu, "20%");
    EXPECT_EQ(sync.memory, "Not known");
    const ProcessRow& services = rows[9];
    EXPECT_FALSE(services.actionable);
    EXPECT_EQ(services.pid_text, "");
    ProcessRow heading;
    heading.name = "Apps \xC2\xB7 2";
    // A heading equals a default ProcessRow with only its name set, so any other field filled in
    // on headings fails this.
    EXPECT_EQ(rows[0], heading);
}

// A wait chain on Renderer marks both it and its line; the line's note becomes a sentence and
// Renderer loses its "Renderer process" note.
TEST(ProcessList, NotRespondingNotes) {
    Fixture f;
    f.state.expanded_lines = {"mail"};
    f.snapshot.apps[0].members[1].wait_chain = std::make_shared<WaitChain>();
    std::vector<ProcessRow> rows = f.build().rows;
    EXPECT_EQ(rows[1].note, "One of its windows is not responding.");
    EXPECT_TRUE(rows[1].not_responding);
    EXPECT_TRUE(rows[3].not_responding);
    EXPECT_NE(rows[3].note, "Renderer process");
    // Once the lead has a chain too, the line takes the lead's sentence instead of the generic
    // one.
    f.snapshot.apps[0].members[0].wait_chain = std::make_shared<WaitChain>();
    rows = f.build().rows;
    EXPECT_EQ(rows[1].note, rows[2].note);  // the lead's own sentence
}

TEST(ProcessList, SelectionAndDetailLine) {
    Fixture f;
    // The summary string is copied as-is into the detail row's note.
    f.state.detail_summary = "3:10:200:2:0";
    change_selection(f.state, {"sync", 0});
    ProcessListPage page = f.build();
    // Sync sits at index 4 behind Apps heading, Mail, Editor and Background heading, so its detail
    // row follows at 5 and the scroll band starts at 4 × 38.
    EXPECT_EQ(page.detail_index, 5u);
    ProcessRow detail;
    detail.kind = 3;
    detail.key = "sync";
    detail.note = "3:10:200:2:0";
    EXPECT_EQ(page.rows[5], detail);
    EXPECT_TRUE(page.rows[4].selected && page.rows[4].current);
    EXPECT_EQ(page.scroll, (ScrollBand{4 * 38.0, 458}));
    // The next rebuild does not scroll again.
    EXPECT_FALSE(f.build().scroll);
    // A second click closes the card and keeps the focus.
    change_selection(f.state, {"sync", 0});
    page = f.build();
    EXPECT_FALSE(page.detail_index);
    EXPECT_TRUE(page.rows[4].current && !page.rows[4].selected);
    // A process of a closed line: nothing is selected, so the selection is cleared.
    select_process(f.state, {"mail", 11}, 3);
    EXPECT_TRUE(f.state.pending);
    f.build();
    EXPECT_FALSE(f.state.selected);
    EXPECT_FALSE(f.state.pending);
    // Shown from elsewhere: the line opens.
    select_row_key(f.state, {"mail", 11});
    page = f.build();
    EXPECT_EQ(shape(page.rows)[3], "P Renderer");
    EXPECT_EQ(page.detail_index, 4u);
    EXPECT_EQ(page.scroll, (ScrollBand{3 * 38.0, 458}));
}

TEST(ProcessList, SelectProcessPicks) {
    // Picks 0, 11 and -1 ask for no rebuild and select nothing, while pick 3 records a Pause as
    // pending.
    for (int pick : {0, 11, -1}) {
        ProcessListState state;
        EXPECT_FALSE(select_process(state, {"mail", 0}, pick).rebuild) << pick;
        EXPECT_FALSE(state.selected) << pick;
    }
    ProcessListState state;
    select_process(state, {"mail", 0}, 3);
    ASSERT_TRUE(state.pending);
    EXPECT_EQ(state.pending->kind, ActionKind::Pause);
}

TEST(ProcessList, Keys) {
    const std::string down = "\xEF\x9C\x81", up = "\xEF\x9C\x80", home = "\xEF\x9C\xA9", end = "\xEF\x9C\xAB",
                      page_down = "\xEF\x9C\xAD", page_up = "\xEF\x9C\xAC", right = "\xEF\x9C\x83",
                      left = "\xEF\x9C\x82";
    struct Case {
        const char* label;
        std::optional<RowTarget> focus;
        std::optional<RowTarget> selected;
        std::string key;
        bool handled;
        std::optional<RowTarget> focus_after;
    };
    // Rows: Mail (open: 10, 11, 12), Editor, Sync, Services.
    const Case cases[] = {
        {"down with no cursor: first line", {}, {}, down, true, RowTarget{"mail", 0}},
        {"end with no cursor", {}, {}, end, true, RowTarget{"::services", 0}},
        {"home", RowTarget{"sync", 0}, {}, home, true, RowTarget{"mail", 0}},
        {"down from the selected line", {}, RowTarget{"editor", 0}, down, true, RowTarget{"sync", 0}},
        {"down on the last line stays", RowTarget{"::services", 0}, {}, down, true, RowTarget{"::services", 0}},
        {"page up from the third line", RowTarget{"mail", 11}, {}, page_up, true, RowTarget{"mail", 0}},
        {"page down clamps", RowTarget{"mail", 0}, {}, page_down, true, RowTarget{"::services", 0}},
        {"up", RowTarget{"editor", 0}, {}, up, true, RowTarget{"mail", 12}},
        {"a cursor gone from the rows", RowTarget{"gone", 0}, {}, up, true, RowTarget{"mail", 0}},
        {"empty text keeps the cursor", RowTarget{"sync", 0}, {}, "", true, RowTarget{"sync", 0}},
        {"right on an open line", RowTarget{"mail", 0}, {}, right, false, RowTarget{"mail", 0}},
        {"left on a closed line", RowTarget{"sync", 0}, {}, left, false, RowTarget{"sync", 0}},
        {"left on a process goes to its line", RowTarget{"mail", 12}, {}, left, true, RowTarget{"mail", 0}},
        {"space on a one-process line", RowTarget{"editor", 0}, {}, " ", false, RowTarget{"editor", 0}},
        {"delete on a line not actionable", RowTarget{"::services", 0}, {}, "\x7F", false, RowTarget{"::services", 0}},
        {"line keys need the cursor", {}, RowTarget{"sync", 0}, right, false, {}},
        {"a letter", RowTarget{"sync", 0}, {}, "a", false, RowTarget{"sync", 0}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.state.expanded_lines = {"mail"};
        f.state.focused = c.focus;
        f.state.selected = c.selected;
        const std::vector<ProcessRow> rows = f.build().rows;
        f.state.selected = c.selected;  // the build drops a selection without its row
        // handled is false for keys the list leaves to others, such as a letter, or Right on a
        // line that is already open.
        EXPECT_EQ(list_key_pressed(f.state, rows, &f.snapshot, c.key).handled, c.handled) << c.label;
        EXPECT_EQ(f.state.focused, c.focus_after) << c.label;
    }
}

TEST(ProcessList, LineKeysAct) {
    Fixture f;
    f.state.focused = RowTarget{"sync", 0};
    std::vector<ProcessRow> rows = f.build().rows;
    // Right opens the focused line, Space then closes it, and the newline selects it; the Delete
    // byte queues an End and asks to scroll to the selection.
    EXPECT_TRUE(list_key_pressed(f.state, rows, &f.snapshot, "\xEF\x9C\x83").handled);  // Right opens
    EXPECT_TRUE(f.state.expanded_lines.count("sync"));
    rows = f.build().rows;
    EXPECT_TRUE(list_key_pressed(f.state, rows, &f.snapshot, " ").handled);  // Space closes
    EXPECT_FALSE(f.state.expanded_lines.count("sync"));
    EXPECT_TRUE(list_key_pressed(f.state, rows, &f.snapshot, "\n").handled);
    EXPECT_EQ(f.state.selected, (RowTarget{"sync", 0}));
    EXPECT_TRUE(list_key_pressed(f.state, rows, &f.snapshot, "\x7F").handled);
    ASSERT_TRUE(f.state.pending);
    EXPECT_EQ(f.state.pending->kind, ActionKind::End);
    EXPECT_TRUE(f.state.scroll_to_selection);
    // With no rows every key is refused.
    ProcessListState empty;
    // With no rows and no snapshot, every key is refused, even the empty text that is handled when
    // rows exist.
    for (const char* key : {"", "\xEF\x9C\x81", "\xEF\x9C\xA9", "\n"})
        EXPECT_FALSE(list_key_pressed(empty, {}, nullptr, key).handled);
}

TEST(ProcessList, FocusBandCountsTheDetailLine) {
    Fixture f;
    change_selection(f.state, {"mail", 0});
    f.state.focused = RowTarget{"editor", 0};
    const std::vector<ProcessRow> rows = f.build().rows;  // heading, Mail, detail, Editor
    // Editor's band starts below the heading (38), Mail (38) and Mail's detail row, which takes
    // the 300 passed in, giving 376 with a height of 38.
    EXPECT_EQ(focus_band(f.state, rows, 300), (ScrollBand{38 + 38 + 300, 38}));
    f.state.focused = RowTarget{"nowhere", 0};
    EXPECT_FALSE(focus_band(f.state, rows, 300));
}

TEST(ProcessList, NoSnapshotBuildsNothing) {
    ProcessListState state;
    state.selected = RowTarget{"mail", 0};
    // With no snapshot nothing is checked against rows, so the selection survives a failed build.
    EXPECT_FALSE(build_process_list(state, {}));
    EXPECT_TRUE(state.selected);
}

TEST(ProcessList, DetailCommands) {
    struct Case {
        const char* label;
        bool selected;
        bool app_in_sample;
        int code;
        bool rebuild;
        std::optional<PageId> page;
        bool rule;
        bool traffic;
        std::optional<uint8_t> pending;
    };
    // Pending is compared as the raw byte of its kind: code 1 leaves kind 0 (End) and code 10
    // leaves kind 9.
    const Case cases[] = {
        {"1 asks about End", true, true, 1, true, std::nullopt, false, false, 0},
        {"10 asks about Start again", true, true, 10, true, std::nullopt, false, false, 9},
        {"1 without a selection", false, true, 1, false, std::nullopt, false, false, std::nullopt},
        {"40 makes a rule", true, true, 40, false, PageId::Rules, true, false, std::nullopt},
        {"40, app gone: only the page", true, false, 40, false, PageId::Rules, false, false, std::nullopt},
        {"40 without a selection", false, true, 40, false, std::nullopt, false, false, std::nullopt},
        {"42 opens Disk and network", true, true, 42, false, PageId::DiskAndNetwork, false, true, std::nullopt},
        {"0 does nothing", true, true, 0, false, std::nullopt, false, false, std::nullopt},
        {"43 does nothing", true, true, 43, false, std::nullopt, false, false, std::nullopt},
        {"11 does nothing", true, true, 11, false, std::nullopt, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Erasing apps[2] removes Sync, so code 40 can still open the Rules page but has no app to
        // make a rule for.
        if (!c.app_in_sample) f.snapshot.apps.erase(f.snapshot.apps.begin() + 2);
        if (c.selected) f.state.selected = RowTarget{"sync", 0};
        const DetailCommandResult result = detail_command(f.state, &f.snapshot, c.code);
        EXPECT_EQ(result.effect.rebuild, c.rebuild) << c.label;
        EXPECT_EQ(result.page, c.page) << c.label;
        EXPECT_EQ(result.rule_for.has_value(), c.rule) << c.label;
        if (c.rule) {
            EXPECT_EQ(result.rule_name, "Sync") << c.label;
        }
        EXPECT_EQ(result.traffic_app.has_value(), c.traffic) << c.label;
        EXPECT_EQ(f.state.pending ? std::optional<uint8_t>(static_cast<uint8_t>(f.state.pending->kind)) : std::nullopt,
                  c.pending)
            << c.label;
    }
    // 41 shows the line the selected one waits on, opening it for a process.
    Fixture f;
    // Code 41 selects the blocker and opens its line, because the blocker is a process inside
    // Mail.
    f.state.blocker = RowTarget{"mail", 11};
    EXPECT_TRUE(detail_command(f.state, &f.snapshot, 41).effect.rebuild);
    EXPECT_EQ(f.state.selected, (RowTarget{"mail", 11}));
    EXPECT_TRUE(f.state.expanded_lines.count("mail"));
}

TEST(ProcessList, LoadSentence) {
    struct Case {
        float cpu;
        uint64_t used;
        uint64_t total;
        bool rates;
        const char* text;
    };
    // rates false gives the reading sentence whatever the figures; 0.0799 against 0.08 and 399
    // against 400 of 1000 place the idle and plenty-free cuts; a total of 0 drops the memory
    // clause.
    const Case cases[] = {
        {0.5f, 1, 2, false, "Reading what is running."},
        {0.0799f, 399, 1000, true, "The processor is nearly idle, plenty of memory free."},
        {0.08f, 400, 1000, true, "The processor is lightly used, memory is comfortably free."},
        {0.2f, 700, 1000, true, "About a quarter of the processor is in use, memory is getting full."},
        {0.38f, 850, 1000, true, "About half of the processor is in use, memory is nearly full."},
        {0.62f, 0, 1000, true, "Most of the processor is in use, plenty of memory free."},
        {0.85f, 0, 0, true, "The processor is flat out."},
    };
    for (const Case& c : cases) {
        Snapshot snapshot;
        snapshot.cpu_busy = c.cpu;
        snapshot.mem_used = c.used;
        snapshot.mem_total = c.total;
        // The CPU figure is passed both in the snapshot and as an argument, so the expected
        // sentence does not depend on which of the two is read.
        EXPECT_EQ(load_sentence(snapshot, c.cpu, c.rates), c.text) << c.cpu;
    }
}
