/*
 * Checks which window readings count as program windows, and how the walk turns a list of readings
 * into titles per process and a list of hung threads. A helper builds one reading that passes
 * every check. Each table case changes a single field of a fresh copy and then asks
 * program_window_info for a verdict. A packaged-app frame whose content window belongs to a
 * process is reported under that content's pid, thread and handle, and the walk files titles and
 * hung threads under those ids. The last test runs the real walk and checks only its shape.
 */
#include "processes/program_windows.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A visible, titled, top-level window of process 40 that counts as a program window.
WindowReading program(uint32_t pid = 40, uint32_t tid = 41, std::string title = "Report.txt - Notepad") {
    WindowReading w;
    // The handle is derived from the pid, so pid 40 gives 0x1028. Later expectations are written
    // as 0x1000 + pid to match it.
    w.hwnd = 0x1000 + pid;
    w.title = std::move(title);
    w.class_name = "Notepad";
    w.pid = pid;
    w.tid = tid;
    w.visible = true;
    // With rect_read set, the rectangle from 10 to 600 by 20 to 400 has size. The rectangle unread
    // case shows that a zero width is not checked when rect_read is false.
    w.rect_read = true;
    w.left = 10;
    w.top = 20;
    w.right = 600;
    w.bottom = 400;
    return w;
}

}  // namespace

TEST(ProgramWindows, WhichWindowsAreProgramWindows) {
    struct Case {
        const char* what;
        std::function<void(WindowReading&)> change;
        bool program;
    };
    const Case cases[] = {
        {"plain window", [](WindowReading&) {}, true},
        {"hidden", [](WindowReading& w) { w.visible = false; }, false},
        {"owned", [](WindowReading& w) { w.owner = 0x99; }, false},
        {"tool window", [](WindowReading& w) { w.ex_style = ex_style_tool_window; }, false},
        {"no-activate", [](WindowReading& w) { w.ex_style = ex_style_no_activate; }, false},
        {"no-activate app window", [](WindowReading& w) { w.ex_style = ex_style_no_activate | ex_style_app_window; },
         true},
        {"top-most", [](WindowReading& w) { w.ex_style = ex_style_topmost; }, true},
        {"cloaked", [](WindowReading& w) { w.cloaked = true; }, false},
        {"no width", [](WindowReading& w) { w.right = w.left; }, false},
        {"no height", [](WindowReading& w) { w.bottom = w.top - 5; }, false},
        {"rectangle unread", [](WindowReading& w) { w.rect_read = false; w.right = w.left; }, true},
        {"untitled", [](WindowReading& w) { w.title.clear(); }, false},
        {"blank title", [](WindowReading& w) { w.title = " \t "; }, false},
        {"Ghost", [](WindowReading& w) { w.class_name = "Ghost"; }, false},
        {"Progman", [](WindowReading& w) { w.class_name = "Progman"; }, false},
        {"WorkerW", [](WindowReading& w) { w.class_name = "WorkerW"; }, false},
        {"ghost in lower case", [](WindowReading& w) { w.class_name = "ghost"; }, true},
        {"no process", [](WindowReading& w) { w.pid = 0; }, false},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh program() reading, so one case's change never carries into
        // the next.
        WindowReading w = program();
        c.change(w);
        EXPECT_EQ(program_window_info(w).has_value(), c.program) << c.what;
    }
}

// Surrounding spaces are trimmed from the title, while the handle, pid and thread are reported as
// read.
TEST(ProgramWindows, TitleIsTrimmedAndHandleKept) {
    const auto p = program_window_info(program(40, 41, "  Report.txt - Notepad  "));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Report.txt - Notepad");
    EXPECT_EQ(p->hwnd, 0x1000u + 40);
    EXPECT_EQ(p->pid, 40u);
    EXPECT_EQ(p->tid, 41u);
}

// A frame is replaced by its content only when its class is ApplicationFrameWindow and the content
// has a nonzero pid. Otherwise the frame's own ids from program(40, 41) are kept.
TEST(ProgramWindows, PackagedAppFrameStandsForItsContent) {
    struct Case {
        const char* class_name;
        WindowHandle content;
        uint32_t content_pid;
        uint32_t pid;
        uint32_t tid;
        WindowHandle hwnd;
    };
    const Case cases[] = {
        {"ApplicationFrameWindow", 0x77, 900, 900, 901, 0x77},
        {"ApplicationFrameWindow", 0x77, 0, 40, 41, 0x1000 + 40},  // content of no process: the frame
        {"ApplicationFrameWindow", 0, 0, 40, 41, 0x1000 + 40},     // no content window
        {"Notepad", 0x77, 900, 40, 41, 0x1000 + 40},               // only a frame is replaced
    };
    for (const auto& c : cases) {
        WindowReading w = program();
        w.class_name = c.class_name;
        w.content_hwnd = c.content;
        w.content_pid = c.content_pid;
        // The content thread is always the content pid plus 1, so the first case expects thread
        // 901. A content pid of 0 gives thread 1, which must not appear in the result.
        w.content_tid = c.content_pid + 1;
        const auto p = program_window_info(w);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->pid, c.pid) << c.class_name << c.content;
        EXPECT_EQ(p->tid, c.tid) << c.class_name << c.content;
        EXPECT_EQ(p->hwnd, c.hwnd) << c.class_name << c.content;
    }
}

// Titles are grouped by pid in walk order, and each process contributes only the thread of its
// first hung program window. The hung list follows the order in which processes were first found
// hung, so 50 comes before 40 even though 40's window is listed first.
TEST(ProgramWindows, WalkCollectsTitlesAndFirstHungThread) {
    std::vector<WindowReading> windows;
    windows.push_back(program(40, 41, "Inbox"));
    windows.push_back(program(50, 51, "Editor"));
    windows.back().hung = true;
    windows.push_back(program(40, 42, "Calendar"));
    windows.back().hung = true;
    windows.push_back(program(50, 52, "Second editor window"));
    windows.back().hung = true;  // same program, other thread: only the first is followed
    windows.push_back(program(60, 61, "Tool palette"));
    windows.back().ex_style = ex_style_tool_window;
    windows.back().hung = true;  // not a program window: neither listed nor followed
    windows.push_back(program(70, 71, "Frame"));
    windows.back().class_name = "ApplicationFrameWindow";
    windows.back().content_hwnd = 0x5;
    windows.back().content_pid = 80;
    windows.back().content_tid = 81;
    windows.back().hung = true;

    const WindowWalk walk = collect_window_walk(windows);
    // There are three keys: 40, 50 and 80. The tool window's pid 60 is absent, and the frame is
    // filed under its content's pid 80 instead of 70.
    EXPECT_EQ(walk.titles.size(), 3u);
    EXPECT_EQ(walk.titles.at(40), (std::vector<std::string>{"Inbox", "Calendar"}));
    EXPECT_EQ(walk.titles.at(50), (std::vector<std::string>{"Editor", "Second editor window"}));
    EXPECT_EQ(walk.titles.at(80), (std::vector<std::string>{"Frame"}));
    EXPECT_EQ(walk.hung, (std::vector<HungThread>{{50, 51, 0x1000 + 50}, {40, 42, 0x1000 + 40}, {80, 81, 0x5}}));
}

TEST(ProgramWindows, WalkDoesNotFail) {
    // walk_windows reads the live desktop, so only properties that hold on any machine are
    // checked.
    const WindowWalk walk = walk_windows();
#ifndef _WIN32
    EXPECT_TRUE(walk.titles.empty());  // no desktop here
    EXPECT_TRUE(walk.hung.empty());
#else
    for (const HungThread& h : walk.hung) EXPECT_NE(h.pid, 0u);
#endif
}
