#include "console/windows_list.h"

#include <gtest/gtest.h>

namespace {

WindowInfo window(uint32_t pid, std::string title) {
    WindowInfo w;
    w.hwnd = pid * 16;
    w.pid = w.frame_pid = pid;
    w.title = std::move(title);
    w.x = 10;
    w.y = 20;
    w.width = 640;
    w.height = 480;
    w.visible = true;
    w.on_screen = true;
    return w;
}

}  // namespace

TEST(WindowsList, OneLinePerWindow) {
    WindowInfo editor = window(4242, "Report.txt - Editor");
    editor.foreground = true;
    WindowInfo lost = window(17, "Lost");
    lost.on_screen = false;
    lost.on_top = true;
    lost.x = -3000;
    WindowInfo small = window(8, "Tiny");
    small.minimised = true;
    WindowInfo hidden = window(123456, "");
    hidden.visible = false;
    WindowInfo cloaked = window(9, "Settings");
    cloaked.cloaked = true;
    WindowInfo tray = window(5, "");
    tray.class_name = "Shell_TrayWnd";
    WindowInfo evil = window(6, "Two\nlines\x1b[2J");

    EXPECT_EQ(windows_list_text({editor, lost, small, hidden, cloaked, tray, evil}),
              "On screen  Has the keyboard pid 4242   Report.txt - Editor  [640 \u00d7 480]\n"
              "Off screen On top, Off screen pid 17     Lost  [Off screen, at -3000, 20]\n"
              "Minimised            pid 8      Tiny  [Minimised]\n"
              "Hidden               pid 123456 A window with no title  [Hidden by its program]\n"
              "Hidden               pid 9      Settings  [Hidden by Windows: on another desktop, or an app resting "
              "in the background]\n"
              "On screen            pid 6      Two lines [2J  [640 \u00d7 480]\n");
}

TEST(WindowsList, OnlyShellWindowsPrintNothing) {
    WindowInfo tray = window(5, "");
    tray.class_name = "Shell_TrayWnd";
    WindowInfo ime = window(5, "Default IME");
    EXPECT_EQ(windows_list_text({tray, ime}), "");
    EXPECT_EQ(windows_list_text({}), "");
}

// No desktop here (and under Wine without a display): nothing to list, exit code 0.
TEST(WindowsList, RunsToItsEnd) { EXPECT_EQ(run_windows_list({"--windows-list"}), 0); }
