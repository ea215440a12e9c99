// The Windows page on the real offscreen window, driven with the app's glue and synthetic
// samples and windows: its groups, badges and switch, a window's details and actions, and what
// an action leaves.
#include <QQuickItem>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "accessibility_tree.h"
#include "acting/action_window.h"
#include "actions/window_actions.h"
#include "sample_lines.h"
#include "window/windows/windows_page_data.h"

// Three windows of process 7 are tied to the sampled line "other", whose only process is also 7.
// Each window operation is replaced by one that records its call in done, so the test can check
// what the page asked for without touching real windows.
TEST(ActionView, WindowsPageListsActsAndTellsTheOutcome) {
    ActionWindow w;
    // Every window gets pid and frame_pid 7 and a fixed 400x300 size. The visible, on_screen and
    // hung flags decide which group a window lands in and which badges it shows.
    const auto window = [](std::string title, WindowHandle hwnd, bool visible, bool on_screen, bool hung) {
        WindowInfo info;
        info.title = std::move(title);
        info.hwnd = hwnd;
        info.pid = 7;
        info.frame_pid = 7;
        info.width = 400;
        info.height = 300;
        info.visible = visible;
        info.on_screen = on_screen;
        info.hung = hung;
        return info;
    };
    // Notes counts as on screen. Hidden one is not visible, so it only shows up in the hidden
    // switch's count. Away is visible but off screen and hung, which gives the off-screen group
    // and the "Not responding" badge.
    const std::vector<WindowInfo> windows = {window("Notes", 101, true, true, false),
                                             window("Hidden one", 102, false, false, false),
                                             window("Away", 103, true, false, true)};
    std::vector<std::string> done;
    w.with_view([&](View& view) {
        view.list_windows = [&] { return windows; };
        // Every recorded operation reports Done with code 0, so the page always takes the success
        // path. done keeps the calls in order, each written as the verb plus the handle, and for
        // pin the flag too.
        const auto record = [&](std::string what) {
            done.push_back(std::move(what));
            return WindowActionResult{WindowActionResult::Done, 0};
        };
        view.window_ops.pin_on_top = [record](WindowHandle hwnd, uint32_t, bool on) {
            return record(fmt::format("pin {} {}", hwnd, on));
        };
        view.window_ops.ask_to_close = [record](WindowHandle hwnd, uint32_t) { return record(fmt::format("close {}", hwnd)); };
        view.window_ops.bring_to_front = [record](WindowHandle hwnd, uint32_t) { return record(fmt::format("front {}", hwnd)); };
        view.window_ops.move_onto_screen = [record](WindowHandle hwnd, uint32_t) { return record(fmt::format("move {}", hwnd)); };
    });
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    // Page 5 is the Windows page in the sidebar's order.
    w.show_page(5);
    WindowsPageData& data = w.holder.windows_page_data();
    // Only visible windows are counted here: Notes on screen and Away off screen, while Hidden one
    // shows up only in the "(1)" of the switch label.
    EXPECT_EQ(data.counts_text(), "1 on screen and 1 off screen.");
    EXPECT_EQ(data.hidden_label(), "Show hidden windows (1)");
    EXPECT_NE(w.item("WindowGroupHeading", "Off screen"), nullptr);
    EXPECT_NE(w.item("WindowTitle", "Notes"), nullptr);
    EXPECT_EQ(w.item("WindowTitle", "Hidden one"), nullptr);
    // Both badge slots of every row are gathered and empty slots skipped, so the check holds
    // whichever slot carries "Not responding".
    QStringList badges;
    for (const WindowRow& row : data.windows().rows())
        for (const std::string& badge : {row.badge1, row.badge2})
            if (!badge.empty()) badges << QString::fromStdString(badge);
    EXPECT_TRUE(badges.contains("Not responding")) << badges.join(',').toStdString();
    EXPECT_NE(w.item("WindowBadge"), nullptr);

    // The switch lists the hidden windows.
    w.click("HiddenWindowsSwitch");
    EXPECT_TRUE(data.show_hidden());
    EXPECT_NE(w.item("WindowTitle", "Hidden one"), nullptr);

    // Select a window: its details and actions; pin it: the outcome sentence and a log entry.
    w.click("WindowTitle", "Notes");
    ASSERT_NE(w.item("WindowDetails"), nullptr);
    EXPECT_FALSE(data.window_detail().isEmpty());
    // The spy records the code each action button emits. Pin on top emits 3, and its operation
    // receives handle 101 and on = true, hence "pin 101 true".
    QSignalSpy codes(&data, &WindowsPageData::window_action);
    w.click("WindowActionButton", "Pin on top");
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.front().front().toInt(), 3);
    EXPECT_EQ(done, std::vector<std::string>{"pin 101 true"});
    ASSERT_NE(w.item("WindowActionMessage"), nullptr);
    // The outcome sentence puts the window's title between typographic quotes.
    EXPECT_EQ(w.item("WindowActionMessage")->property("text").toString(), "Pinned \u201cNotes\u201d on top.");
    EXPECT_FALSE(data.action_failed());
    ASSERT_EQ(w.view().action_log.entries.size(), 1u);

    // Every button hands its own code to the handler ("Show its program" last: it leaves the page).
    std::vector<RowAction> offered = data.actions().rows();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.back().code, 6);
    for (const RowAction& action : offered) {
        codes.clear();
        w.click("WindowActionButton", QString::fromStdString(action.label));
        ASSERT_EQ(codes.size(), 1) << action.label;
        EXPECT_EQ(codes.front().front().toInt(), action.code) << action.label;
    }
    // Code 6 opened the Processes page with the window's own line selected: pid 7 belongs to
    // "other".
    EXPECT_EQ(w.main().current_page(), 0);
    ASSERT_TRUE(w.view().list.selected.has_value());
    EXPECT_EQ(w.view().list.selected->key, "other");

    // Back on the Windows page, the switch is still on, so the accessible tree is read with the
    // hidden window listed.
    w.show_page(5);
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    const AccessibleNode* toggle = find_accessible(nodes, QAccessible::CheckBox, "Show hidden windows");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->states.contains("checked"));
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, "Show hidden windows (1)"), nullptr);
    for (const WindowRow& row : data.windows().rows()) {
        // Rows of any kind other than 1 are skipped. Each kind-1 row must be announced as a list
        // item named by its title, a period and its subtitle.
        if (row.kind != 1) continue;
        const QString label = QString::fromStdString(row.title + ". " + row.subtitle);
        EXPECT_NE(find_accessible(nodes, QAccessible::ListItem, label), nullptr) << row.title;
    }
}

// The selected window's details row: 2 px above the summary, 8 px after it whether or not the
// window has actions, the 30 px action row, the outcome with its own 8 px, and 12 px below.
TEST(ActionView, WindowDetailsRowHeights) {
    ActionWindow w;
    const auto window = [](std::string title, WindowHandle hwnd, uint32_t pid) {
        WindowInfo info;
        info.title = std::move(title);
        info.hwnd = hwnd;
        info.pid = pid;
        info.frame_pid = pid;
        info.width = 400;
        info.height = 300;
        info.visible = true;
        info.on_screen = true;
        return info;
    };
    w.with_view([&](View& view) {
        // With own_pid 9, the window "Mine" (pid 9) is the program's own. It gets a fixed detail
        // sentence and no action buttons.
        view.own_pid = 9;
        view.list_windows = [window] { return std::vector<WindowInfo>{window("Notes", 101, 7), window("Mine", 102, 9)}; };
        view.window_ops.pin_on_top = [](WindowHandle, uint32_t, bool) { return WindowActionResult{WindowActionResult::Done, 0}; };
    });
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    w.show_page(5);
    const auto expect_height = [&](const char* title, bool actions, bool message) {
        SCOPED_TRACE(title);
        QQuickItem* details = w.item("WindowDetails");
        ASSERT_NE(details, nullptr);
        QQuickItem* summary = w.item("WindowSummary", {}, details);
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(w.item("WindowActionButton") != nullptr, actions);
        QQuickItem* outcome = w.item("WindowActionMessage", {}, details);
        EXPECT_EQ(outcome != nullptr, message);
        // As an example, with a 40 px summary and no outcome the row is 2 + 40 + 8 + 30 + 12 = 92
        // px. An outcome of 20 px adds 8 + 20, giving 120 px. The action row counts only when
        // buttons exist.
        const double expected = 2 + summary->height() + 8 + (actions ? 30 : 0) + (outcome ? 8 + outcome->height() : 0) + 12;
        // The height is checked on the details' parent, because the 2 px above and the 12 px below
        // lie outside the details item.
        EXPECT_EQ(details->parentItem()->height(), expected);
        if (outcome) {
            // Measured inside the details item, the outcome starts below the summary, its 8 px
            // gap, the 30 px action row and the outcome's own 8 px, without the 2 px top margin.
            EXPECT_EQ(outcome->mapToItem(details, QPointF(0, 0)).y(), summary->height() + 8 + 30 + 8);
        }
    };
    w.click("WindowTitle", "Notes");
    expect_height("Notes", true, false);
    w.click("WindowActionButton", "Pin on top");
    expect_height("Notes pinned", true, true);
    w.click("WindowTitle", "Mine");
    EXPECT_EQ(w.holder.windows_page_data().window_detail(), "This is Varnoke's own window.");
    // After pinning Notes, selecting Mine shows no outcome line, so the outcome does not carry
    // over from one window to the next.
    expect_height("Mine", false, false);
}

// A window of a line's second program: its tile shows that program's initial, not the line's.
TEST(ActionView, WindowTileShowsItsProgramsInitial) {
    ActionWindow w;
    w.with_view([&](View& view) {
        view.list_windows = [] {
            WindowInfo info;
            info.title = "Untitled - Notepad";
            info.hwnd = 101;
            info.pid = 8;
            info.frame_pid = 8;
            info.width = 400;
            info.height = 300;
            info.visible = true;
            info.on_screen = true;
            return std::vector<WindowInfo>{info};
        };
    });
    // Each program carries facts with its own path and an optional description, so the two
    // programs of one line can be told apart.
    const auto program = [](std::string name, uint32_t pid, std::string path, std::optional<std::string> description) {
        ProcessInfo process = sample_process(name, pid);
        process.facts = std::make_shared<ProcessFacts>(ProcessFacts{name, path, description, {}, {}, false});
        return process;
    };
    // The line's image is start.exe, but the window's pid 8 belongs to notepad.exe, whose
    // description is "Notepad". The tile must show "N" from that program rather than an initial
    // taken from start.exe.
    AppGroup line = sample_line("start", "start", AppKind::Apps,
                                {program("start.exe", 7, "C:\\Windows\\start.exe", {}),
                                 program("notepad.exe", 8, "C:\\Windows\\notepad.exe", "Notepad")});
    line.image_path = "C:\\Windows\\start.exe";
    w.feed(sample_snapshot({line}));
    w.show_page(5);
    QQuickItem* shown = w.item("WindowTitle", "Untitled - Notepad");
    while (shown && shown->objectName() != QLatin1String("WindowLine")) shown = shown->parentItem();
    ASSERT_NE(shown, nullptr);
    QQuickItem* tile = w.item("rowIconTile", {}, shown);
    ASSERT_NE(tile, nullptr);
    // The tile must hold exactly one child, the text carrying the initial.
    ASSERT_EQ(tile->childItems().size(), 1);
    EXPECT_EQ(tile->childItems()[0]->property("text").toString(), "N");
}

// With the system's own window list: where there is no Windows desktop to list (Linux), the page
// says so instead of counting no window on screen while this very window is on screen.
TEST(ActionView, WindowsPageWithoutADesktopSaysSo) {
    // No list_windows is set here, so the page uses the system's own window list.
    ActionWindow w;
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    w.show_page(5);
    const QString counts = w.holder.windows_page_data().counts_text();
#ifdef _WIN32
    EXPECT_TRUE(counts.contains("on screen")) << counts.toStdString();
#else
    // Without a Windows desktop, the counts must be exactly the page's no-desktop sentence.
    EXPECT_EQ(counts, no_desktop_counts_text);
#endif
}
