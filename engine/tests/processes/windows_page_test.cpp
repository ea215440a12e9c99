/*
 * Checks windows_page_rows, which turns a list of WindowInfo plus a process snapshot into the
 * rows, counts line, selection detail and actions of a windows page. Each test fills a
 * WindowsPageState and calls build(), which makes a fresh three-group snapshot each time. The
 * state is passed by reference because the call is expected to update it: it drops a stale
 * selection, uses up a pending find and turns on hidden windows. Windows are tied to groups
 * through their pid, and our_pid marks the program's own window.
 */
#include "processes/windows_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// This matches the pid of the snapshot's third group, so a window with this pid is treated as the
// program's own and gets no actions.
constexpr uint32_t our_pid = 7;

// Each member gets its own shared facts, so a test can give one process a description without
// touching the others; name is copied from file before file is moved into the facts.
ProcessInfo window_member(uint32_t pid, std::string file, std::string path, std::optional<std::string> description = {}) {
    ProcessInfo m;
    m.pid = pid;
    m.name = file;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = std::move(file);
    facts->image_path = std::move(path);
    facts->description = std::move(description);
    m.facts = facts;
    return m;
}

// lead_pid and facts come from members[0], so members must not be empty.
AppGroup line(std::string key, std::string name, std::string path, std::vector<ProcessInfo> members) {
    AppGroup g;
    g.key = std::move(key);
    g.name = std::move(name);
    g.image_path = std::move(path);
    g.members = std::move(members);
    g.lead_pid = g.members[0].pid;
    g.facts = g.members[0].facts;
    return g;
}

// There are three groups: Notepad with pid 40; a Browser group whose four processes cover a padded
// description (51), a blank one (52) and the lead's file in other capitals (53); and the program's
// own group with our_pid.
Snapshot snapshot() {
    Snapshot s;
    s.apps.push_back(line("c:\\windows\\notepad.exe", "Notepad", "C:\\Windows\\notepad.exe",
                          {window_member(40, "notepad.exe", "C:\\Windows\\notepad.exe")}));
    s.apps.push_back(line("c:\\apps\\browser.exe", "Browser", "C:\\Apps\\Browser.exe",
                          {window_member(50, "browser.exe", "C:\\Apps\\Browser.exe"),
                           window_member(51, "renderer.exe", "C:\\Apps\\renderer.exe", "  Renderer "),
                           window_member(52, "gpu-helper.EXE", "C:\\Apps\\gpu-helper.EXE", " "),
                           window_member(53, "BROWSER.EXE", "c:\\apps\\browser.exe", "Browser helper")}));
    s.apps.push_back(line("varnoke", "Varnoke", "C:\\Tools\\varnoke.exe", {window_member(our_pid, "varnoke.exe", "C:\\Tools\\varnoke.exe")}));
    return s;
}

WindowInfo window(WindowHandle hwnd, uint32_t pid, std::string title) {
    WindowInfo w;
    w.hwnd = hwnd;
    w.pid = w.frame_pid = pid;
    w.title = std::move(title);
    w.class_name = "AppWindow";
    w.x = 10;
    w.y = 20;
    w.width = 800;
    w.height = 600;
    w.visible = true;
    w.on_screen = true;
    return w;
}

// x becomes -9000 while y stays 20, which the "Off screen, at -9000, 20" subtitle relies on.
WindowInfo off_screen(WindowInfo w) {
    w.on_screen = false;
    w.x = -9000;
    return w;
}
WindowInfo minimised(WindowInfo w) {
    w.minimised = true;
    return w;
}
WindowInfo hidden(WindowInfo w) {
    w.visible = false;
    return w;
}

// One window of each group, an unknown program's untitled window and the taskbar.
std::vector<WindowInfo> desktop() {
    // Pid 60 belongs to no group and the class is the taskbar's, so no row is expected for this
    // window.
    WindowInfo tray = window(90, 60, "");
    tray.class_name = "Shell_TrayWnd";
    // This is the Browser group's renderer process (51), off screen and pinned on top, so it lands
    // under the "Off screen" heading with an "On top" badge.
    WindowInfo pinned = off_screen(window(200, 51, "Page"));
    pinned.on_top = true;
    return {window(100, 40, "Report.txt - Notepad"), pinned, minimised(window(300, 52, "GPU")),
            hidden(window(400, 50, "Browser (hidden)")), tray, window(500, 999, "")};
}

WindowsPageState state_of(std::vector<WindowInfo> windows, std::optional<std::string> selected = {}) {
    WindowsPageState state;
    state.windows = std::move(windows);
    state.selected = std::move(selected);
    return state;
}

WindowRow heading_row(std::string title) {
    WindowRow row;
    row.title = std::move(title);
    return row;
}

WindowRow detail_row(std::string key) {
    WindowRow row;
    row.key = std::move(key);
    // Kind 2 marks the detail row placed after a selected window; window rows have kind 1, and
    // headings keep the default.
    row.kind = 2;
    return row;
}

std::vector<std::string> titles(const WindowsPage& page) {
    std::vector<std::string> out;
    for (const WindowRow& r : page.windows) out.push_back(r.kind == 2 ? "[detail " + r.key + "]" : r.title);
    return out;
}

// A missing page is reported through EXPECT and replaced by an empty page so the test can go on.
WindowsPage build(WindowsPageState& state, const std::function<bool(std::string_view)>& has_icon = nullptr) {
    const Snapshot s = snapshot();
    auto page = windows_page_rows(state, &s, our_pid, has_icon);
    EXPECT_TRUE(page.has_value());
    return page.value_or(WindowsPage{});
}

}  // namespace

// The expected order is off screen first, then on screen, then minimised, with hidden windows only
// when show_hidden is set; the taskbar is left out. Notepad and pid 999's untitled window count as
// on screen, GPU as minimised and Page as off screen. The hidden browser window is in none of
// those counts, but the hidden label counts it whether hidden windows are shown or not.
TEST(WindowsPage, GroupsInOrderWithHiddenOnlyWhenAsked) {
    WindowsPageState state = state_of(desktop());
    WindowsPage page = build(state);
    using Titles = std::vector<std::string>;
    EXPECT_EQ(titles(page), (Titles{"Off screen", "Page", "On screen", "Report.txt - Notepad",
                                    "A window with no title", "Minimised", "GPU"}));
    EXPECT_EQ(page.counts_text, "2 on screen, 1 minimised and 1 off screen.");
    EXPECT_EQ(page.hidden_label, "Show hidden windows (1)");
    EXPECT_FALSE(page.show_hidden);
    EXPECT_FALSE(page.window_detail);
    EXPECT_FALSE(page.actions);
    EXPECT_FALSE(page.action_message);
    EXPECT_FALSE(page.action_failed);

    state.show_hidden = true;
    page = build(state);
    EXPECT_EQ(titles(page).back(), "Browser (hidden)");
    // Hidden windows come last, under their own heading.
    EXPECT_EQ(titles(page)[titles(page).size() - 2], "Hidden");
    EXPECT_EQ(page.hidden_label, "Show hidden windows (1)");
    EXPECT_TRUE(page.show_hidden);

    const WindowRow& heading = page.windows[0];
    EXPECT_EQ(heading, heading_row("Off screen"));
}

// Each case adds one hidden window, which never enters the counts. Parts with zero minimised or
// off-screen windows are left out, the last part is joined by "and", and the on-screen figure is
// always given, even when it is 0.
TEST(WindowsPage, CountsLine) {
    struct Case {
        size_t on, min, off;
        const char* text;
    };
    const Case cases[] = {
        {3, 0, 0, "3 on screen."},
        {0, 0, 0, "0 on screen."},
        {5, 2, 1, "5 on screen, 2 minimised and 1 off screen."},
        {1, 0, 2, "1 on screen and 2 off screen."},
        {0, 1, 0, "0 on screen and 1 minimised."},
    };
    for (const Case& c : cases) {
        WindowsPageState state;
        WindowHandle next = 1;
        for (size_t i = 0; i < c.on; ++i) state.windows.push_back(window(next++, 40, "w"));
        for (size_t i = 0; i < c.min; ++i) state.windows.push_back(minimised(window(next++, 40, "w")));
        for (size_t i = 0; i < c.off; ++i) state.windows.push_back(off_screen(window(next++, 40, "w")));
        state.windows.push_back(hidden(window(next++, 40, "h")));
        const WindowsPage page = build(state);
        EXPECT_EQ(page.counts_text, c.text);
        // With no visible window the page has no rows at all, not even headings.
        if (c.on + c.min + c.off == 0) {
            EXPECT_TRUE(page.windows.empty());
        }
    }
}

TEST(WindowsPage, WindowRows) {
    WindowsPageState state = state_of(desktop());
    state.windows[0].foreground = true;
    state.windows[0].hung = true;
    // Only Notepad's group key is reported as having an icon, so only Notepad's row gets icon and
    // has_icon set.
    const WindowsPage page = build(state, [](std::string_view key) { return key == "c:\\windows\\notepad.exe"; });

    // The index is 3 because rows 0 to 2 are the "Off screen" heading, the pinned Page row and the
    // "On screen" heading.
    const WindowRow& notepad = page.windows[3];
    // The subtitle joins the program's name and the state sentence with a middle dot.
    EXPECT_EQ(notepad.subtitle, "Notepad \u00b7 800 \u00d7 600");
    EXPECT_EQ(notepad.initial, "N");
    EXPECT_EQ(notepad.key, "100");
    EXPECT_EQ(notepad.badge1, "Has the keyboard");
    EXPECT_FALSE(notepad.badge1_alert);
    EXPECT_EQ(notepad.badge2, "Not responding");
    // Only the not-responding badge is an alert here; the keyboard badge is not.
    EXPECT_TRUE(notepad.badge2_alert);
    EXPECT_EQ(notepad.icon, "c:\\windows\\notepad.exe");
    EXPECT_TRUE(notepad.has_icon);
    EXPECT_EQ(notepad.kind, 1);
    EXPECT_FALSE(notepad.minimised_or_hidden);
    EXPECT_FALSE(notepad.selected);

    const WindowRow& page_row = page.windows[1];  // a secondary process with its own description
    // The description "  Renderer " is trimmed and named in place of the group's name.
    EXPECT_EQ(page_row.subtitle, "Renderer \u00b7 Off screen, at -9000, 20");
    EXPECT_EQ(page_row.initial, "R");  // of the program it runs, not of its line
    EXPECT_EQ(page_row.badge1, "On top");
    EXPECT_TRUE(page_row.badge1_alert);
    EXPECT_EQ(page_row.badge2, "Off screen");
    EXPECT_TRUE(page_row.badge2_alert);
    EXPECT_EQ(page_row.icon, "");  // no icon cached for the browser
    EXPECT_FALSE(page_row.has_icon);

    const WindowRow& unknown = page.windows[4];
    EXPECT_EQ(unknown.subtitle, "A program Windows does not name \u00b7 800 \u00d7 600");
    EXPECT_EQ(unknown.initial, "?");
    EXPECT_EQ(unknown.title, "A window with no title");

    // ".EXE" in capitals is still removed, and a description of a single space counts as blank.
    const WindowRow& gpu = page.windows[6];  // blank description: the file name without ".exe"
    EXPECT_EQ(gpu.subtitle, "gpu-helper \u00b7 Minimised");
    EXPECT_TRUE(gpu.minimised_or_hidden);
}

// Pid 53 runs the lead's path in other capitals, so the row names the group, "Browser"; index 1 is
// the row after the "On screen" heading.
TEST(WindowsPage, ProgramOfTheLeadsFileIsTheLine) {
    WindowsPageState state = state_of({window(600, 53, "Other tab")});
    EXPECT_EQ(build(state).windows[1].subtitle, "Browser \u00b7 800 \u00d7 600");
}

// Every case selects key "1", the single window's handle, so each page shows that window's detail
// and actions. The tables expect only the first action to be marked true, except for hidden or
// cloaked windows, which are offered just Close and Show its program with none marked. Off-screen
// windows are led by "Put back on screen", a window on top gets "Unpin" instead of "Pin on top",
// and the program's own window is offered nothing.
TEST(WindowsPage, DetailOfTheSelectedWindow) {
    using Actions = std::vector<RowAction>;
    const Actions on_screen = {{"Bring to front", 1, true}, {"Pin on top", 3, false}, {"Close", 5, false},
                               {"Show its program", 6, false}};
    struct Case {
        const char* what;
        WindowInfo w;
        const char* detail;
        Actions actions;
    };
    WindowInfo pinned_off = off_screen(window(1, 51, "t"));
    pinned_off.on_top = true;
    WindowInfo owned = window(1, 40, "Save as");
    owned.owner = 77;
    owned.owner_title = "Report.txt - Notepad";
    WindowInfo busy = window(1, 52, "t");
    busy.hung = busy.foreground = true;
    busy.on_top = true;
    WindowInfo cloaked = window(1, 40, "t");
    cloaked.cloaked = true;
    // The window is minimised as well, but the own-window case still expects no actions at all.
    WindowInfo own = minimised(window(1, our_pid, "Varnoke"));
    const Case cases[] = {
        {"one-process app", window(1, 40, "t"), "A window of Notepad (notepad.exe).", on_screen},
        {"another file of a line", pinned_off,
         "A window of renderer.exe, part of Browser. It is off every screen, so it cannot be dragged back by hand.",
         {{"Put back on screen", 2, true}, {"Bring to front", 1, false}, {"Unpin", 4, false}, {"Close", 5, false},
          {"Show its program", 6, false}}},
        {"the lead's file in capitals", window(1, 53, "t"), "A window of Browser (BROWSER.EXE).", on_screen},
        {"owned, minimised", minimised(owned),
         "A window of Notepad (notepad.exe). It belongs to \u201cReport.txt - Notepad\u201d. It is minimised.",
         on_screen},
        {"on top, hung, with the keyboard", busy,
         "A window of gpu-helper.EXE, part of Browser. It stays on top of other windows. It is not responding. It "
         "has the keyboard now.",
         {{"Bring to front", 1, true}, {"Unpin", 4, false}, {"Close", 5, false}, {"Show its program", 6, false}}},
        {"hidden", hidden(window(1, 50, "t")),
         "A window of Browser (browser.exe). Its program keeps it hidden; closing it may close the program.",
         {{"Close", 5, false}, {"Show its program", 6, false}}},
        {"cloaked is hidden", cloaked,
         "A window of Notepad (notepad.exe). Its program keeps it hidden; closing it may close the program.",
         {{"Close", 5, false}, {"Show its program", 6, false}}},
        {"unknown program", window(1, 999, "t"), "Windows does not say which program it belongs to.", on_screen},
        {"our own window", own, "This is Varnoke's own window.", {}},
    };
    for (const Case& c : cases) {
        WindowsPageState state = state_of({c.w}, "1");
        const WindowsPage page = build(state);
        EXPECT_EQ(page.window_detail, c.detail) << c.what;
        EXPECT_EQ(page.actions, c.actions) << c.what;
        EXPECT_EQ(page.action_message, "") << c.what;
        EXPECT_EQ(page.action_failed, false) << c.what;
    }
}

TEST(WindowsPage, SelectedRowGetsADetailRowAndItsStatus) {
    WindowsPageState state = state_of(desktop(), "100");
    // The notice names window "100", so its message and failure flag are shown only while "100" is
    // selected.
    state.last_result = WindowActionNotice{"100", "That window has closed.", true};
    WindowsPage page = build(state);
    // The detail row comes straight after the selected Notepad row.
    EXPECT_EQ(titles(page), (std::vector<std::string>{"Off screen", "Page", "On screen", "Report.txt - Notepad",
                                                      "[detail 100]", "A window with no title", "Minimised", "GPU"}));
    EXPECT_TRUE(page.windows[3].selected);
    EXPECT_EQ(page.windows[4], detail_row("100"));
    EXPECT_EQ(page.action_message, "That window has closed.");
    EXPECT_EQ(page.action_failed, true);

    state.selected = "200";  // the last result belongs to another window
    page = build(state);
    EXPECT_EQ(page.action_message, "");
    EXPECT_EQ(page.action_failed, false);
}

TEST(WindowsPage, SelectionOfAClosedWindowIsDropped) {
    WindowsPageState state = state_of(desktop(), "12345");
    const WindowsPage page = build(state);
    // A selection that names no listed window is cleared from the state itself, not just left off
    // the page.
    EXPECT_FALSE(state.selected);
    EXPECT_FALSE(page.window_detail);
    for (const WindowRow& r : page.windows) EXPECT_NE(r.kind, 2);
}

TEST(WindowsPage, PendingFind) {
    WindowsPageState state = state_of(desktop());
    state.selected = "100";
    // The upper-case text still finds "Browser (hidden)", window 400, so the match ignores case;
    // the earlier selection of 100 is replaced and the find is cleared once used.
    state.pending_find = "BROWSER (";  // a hidden window: hidden windows are shown
    build(state);
    EXPECT_EQ(state.selected, "400");
    EXPECT_TRUE(state.show_hidden);
    EXPECT_FALSE(state.pending_find);

    state.pending_find = "no such window";
    build(state);
    // A find that matches nothing clears the selection as well.
    EXPECT_FALSE(state.selected);
}

TEST(WindowsPage, NothingBeforeTheFirstSample) {
    WindowsPageState state = state_of(desktop(), "100");
    state.pending_find = "gpu";
    // With no snapshot the call gives no page and leaves the selection and pending find as they
    // were, ready for a later call.
    EXPECT_FALSE(windows_page_rows(state, nullptr, our_pid, nullptr));
    EXPECT_EQ(state.selected, "100");
    EXPECT_EQ(state.pending_find, "gpu");
}
