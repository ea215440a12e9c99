/*
 * Checks the functions that turn raw window readings into WindowInfo records, pick out shell
 * windows, phrase a window's state and make a window's key from its handle. Each table test starts
 * from one baseline reading or record, applies a per-case change, and compares the result with a
 * baseline expectation edited the same way, so each case states only what differs. window_list
 * takes the readings in order plus the foreground handle. It is expected to drop some untitled
 * windows, trim titles and work out the size from the rectangle.
 */
#include "processes/window_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A visible, titled window of process 40 whose title bar lies on a monitor.
WindowReading reading() {
    // The title has spaces on both sides and the rectangle runs from 10,20 to 810,620, so a
    // correct conversion trims the title and gives width 800 (810 - 10) and height 600 (620 - 20),
    // as info() expects.
    WindowReading r;
    r.hwnd = 0x1040;
    r.title = "  Report.txt - Notepad ";
    r.class_name = "Notepad";
    r.pid = 40;
    r.tid = 41;
    r.visible = true;
    r.rect_read = true;
    r.left = 10;
    r.top = 20;
    r.right = 810;
    r.bottom = 620;
    r.strip_on_monitor = true;
    return r;
}

// This is the record window_list should make from reading() when the foreground handle matches
// nothing: frame_pid equals pid because no content process is read, and on_screen follows
// strip_on_monitor.
WindowInfo info() {
    WindowInfo w;
    w.title = "Report.txt - Notepad";
    w.class_name = "Notepad";
    w.hwnd = 0x1040;
    w.pid = w.frame_pid = 40;
    w.x = 10;
    w.y = 20;
    w.width = 800;
    w.height = 600;
    w.visible = true;
    w.on_screen = true;
    return w;
}

}  // namespace

TEST(WindowList, FromReadings) {
    struct Case {
        const char* what;
        std::function<void(WindowReading&)> change;
        std::function<void(WindowInfo&)> expect;  // null: left out
        // Most cases leave this at 0, which differs from the reading's handle 0x1040, so
        // foreground stays false; the last two cases pass a matching handle and a non-matching
        // one.
        WindowHandle foreground = 0;
    };
    const Case cases[] = {
        {"plain window, title trimmed", [](WindowReading&) {}, [](WindowInfo&) {}},
        {"visible untitled window is listed", [](WindowReading& r) { r.title = " \t"; },
         [](WindowInfo& w) { w.title.clear(); }},
        {"hidden untitled window is left out",
         [](WindowReading& r) {
             // An empty title alone does not drop a window, since the second case keeps a visible
             // whitespace-only title; it is dropped only when the window is also hidden.
             r.title.clear();
             r.visible = false;
         },
         nullptr},
        {"untitled tool window is left out",
         [](WindowReading& r) {
             r.title.clear();
             // A tool window with no title is dropped even while visible; the titled tool window
             // case shows one with a title is kept.
             r.ex_style = ex_style_tool_window;
         },
         nullptr},
        {"titled tool window on top",
         [](WindowReading& r) { r.ex_style = ex_style_tool_window | ex_style_topmost; },
         [](WindowInfo& w) {
             w.tool_window = true;
             w.on_top = true;
         }},
        {"packaged app's frame: the content's process",
         [](WindowReading& r) {
             // With a content window read, pid takes the content's process 77 while frame_pid
             // keeps the frame's own 40 from info(); the next case shows that without content_hwnd
             // both stay 40.
             r.class_name = "ApplicationFrameWindow";
             r.content_hwnd = 0x2000;
             r.content_pid = 77;
         },
         [](WindowInfo& w) {
             w.class_name = "ApplicationFrameWindow";
             w.pid = 77;
         }},
        {"frame without content keeps its own process",
         [](WindowReading& r) { r.class_name = "ApplicationFrameWindow"; },
         [](WindowInfo& w) { w.class_name = "ApplicationFrameWindow"; }},
        {"minimised counts as on screen",
         [](WindowReading& r) {
             r.minimised = true;
             // The title bar is off every monitor, yet on_screen is expected true, so being
             // minimised outweighs strip_on_monitor.
             r.strip_on_monitor = false;
         },
         [](WindowInfo& w) { w.minimised = true; }},
        {"title bar off every monitor", [](WindowReading& r) { r.strip_on_monitor = false; },
         [](WindowInfo& w) { w.on_screen = false; }},
        {"unreadable rectangle",
         [](WindowReading& r) {
             r.rect_read = false;
             // When the rectangle cannot be read, position and size all come out 0 and the window
             // counts as off screen.
             r.left = r.top = r.right = r.bottom = 0;
             r.strip_on_monitor = false;
         },
         [](WindowInfo& w) {
             w.x = w.y = w.width = w.height = 0;
             w.on_screen = false;
         }},
        {"hung, maximised, cloaked, owned",
         [](WindowReading& r) {
             r.hung = true;
             r.maximised = true;
             r.cloaked = true;
             r.owner = 0x99;
             r.owner_title = " Main window ";
         },
         [](WindowInfo& w) {
             w.hung = true;
             w.maximised = true;
             w.cloaked = true;
             w.owner = 0x99;
             w.owner_title = "Main window";
         }},
        {"the foreground window", [](WindowReading&) {}, [](WindowInfo& w) { w.foreground = true; }, 0x1040},
        {"another foreground window", [](WindowReading&) {}, [](WindowInfo&) {}, 0x5555},
    };
    for (const Case& c : cases) {
        WindowReading r = reading();
        c.change(r);
        const auto list = window_list({r}, c.foreground);
        if (!c.expect) {
            EXPECT_TRUE(list.empty()) << c.what;
            continue;
        }
        WindowInfo expected = info();
        c.expect(expected);
        // ASSERT_EQ returns from the test on a wrong size, so list[0] is never read from an empty
        // list; any remaining cases are then skipped.
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0], expected) << c.what;
    }
}

TEST(WindowList, KeepsReadingOrder) {
    WindowReading a = reading();
    WindowReading b = reading();
    b.hwnd = 0x7;
    // The handles go 0x1040 then 0x7, and the output keeps that input order rather than sorting by
    // handle.
    const auto list = window_list({a, b}, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].hwnd, 0x1040u);
    EXPECT_EQ(list[1].hwnd, 0x7u);
}

// The expected results show class names matched whole but regardless of case, title prefixes
// matched with exact case, and a 1-pixel width or height marking a shell window only while the
// window is visible, not minimised and not cloaked.
TEST(WindowList, ShellWindows) {
    struct Case {
        const char* what;
        std::function<void(WindowInfo&)> change;
        bool shell;
    };
    const Case cases[] = {
        {"a program's window", [](WindowInfo&) {}, false},
        {"the taskbar", [](WindowInfo& w) { w.class_name = "Shell_TrayWnd"; }, true},
        {"class in other capitals", [](WindowInfo& w) { w.class_name = "TOOLTIPS_CLASS32"; }, true},
        {"class that only starts alike", [](WindowInfo& w) { w.class_name = "ProgmanX"; }, false},
        {"input method title", [](WindowInfo& w) { w.title = "Default IME"; }, true},
        {"title prefix is exact", [](WindowInfo& w) { w.title = "default ime"; }, false},
        {"GDI+ helper", [](WindowInfo& w) { w.title = "GDI+ Window (app.exe)"; }, true},
        {"1 pixel high", [](WindowInfo& w) { w.height = 1; }, true},
        {"1 pixel wide", [](WindowInfo& w) { w.width = 1; }, true},
        {"1 pixel high but minimised",
         [](WindowInfo& w) {
             w.height = 1;
             w.minimised = true;
         },
         false},
        {"1 pixel high but hidden",
         [](WindowInfo& w) {
             w.height = 1;
             w.visible = false;
         },
         false},
        {"1 pixel high but cloaked",
         [](WindowInfo& w) {
             w.height = 1;
             w.cloaked = true;
         },
         false},
    };
    for (const Case& c : cases) {
        WindowInfo w = info();
        c.change(w);
        EXPECT_EQ(is_shell_window(w), c.shell) << c.what;
    }
}

// The cases expect this order of precedence: cloaked before hidden, hidden before minimised, and
// minimised before maximised and before off screen; otherwise the sentence gives the size. Words
// come in the order keyboard, not responding, on top, off screen, and the list stays empty in the
// hidden and minimised cases even when on_top is set or on_screen is false.
TEST(WindowList, StateSentenceAndWords) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(WindowInfo&)> change;
        const char* sentence;
        Words words;
    };
    const Case cases[] = {
        {"normal", [](WindowInfo&) {}, "800 \u00d7 600", {}},
        {"cloaked and hidden",
         [](WindowInfo& w) {
             w.cloaked = true;
             w.visible = false;
             w.on_top = true;
             w.on_screen = false;
         },
         "Hidden by Windows: on another desktop, or an app resting in the background", {}},
        {"hidden by its program",
         [](WindowInfo& w) {
             w.visible = false;
             w.on_screen = false;
             w.on_top = true;
         },
         "Hidden by its program", {}},
        {"minimised and maximised", [](WindowInfo& w) { w.minimised = w.maximised = true; }, "Minimised", {}},
        {"off screen",
         [](WindowInfo& w) {
             w.on_screen = false;
             w.x = -32000;
             w.y = 45;
         },
         "Off screen, at -32000, 45", {"Off screen"}},
        {"negative size shows 0",
         [](WindowInfo& w) {
             // A negative width is shown as 0 while the height keeps its value of 3.
             w.width = -4;
             w.height = 3;
         },
         "0 \u00d7 3", {}},
        {"maximised", [](WindowInfo& w) { w.maximised = true; }, "Maximised", {}},
        {"every word",
         [](WindowInfo& w) {
             w.foreground = w.hung = w.on_top = true;
             w.on_screen = false;
         },
         "Off screen, at 10, 20", {"Has the keyboard", "Not responding", "On top", "Off screen"}},
        {"minimised off screen is not flagged",
         [](WindowInfo& w) {
             w.minimised = true;
             w.on_screen = false;
         },
         "Minimised", {}},
    };
    for (const Case& c : cases) {
        WindowInfo w = info();
        c.change(w);
        EXPECT_EQ(window_state_sentence(w), c.sentence) << c.what;
        EXPECT_EQ(window_state_word(w), c.words) << c.what;
    }
}

TEST(WindowList, KeyIsTheSignedHandle) {
    // 0x10452 is 66642 in decimal, and a handle whose bits read as -2 when signed gives "-2", so
    // the key is the handle printed as a signed decimal.
    EXPECT_EQ(window_key(0x10452), "66642");
    EXPECT_EQ(window_key(static_cast<WindowHandle>(-2)), "-2");
}
