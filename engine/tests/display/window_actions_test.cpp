// The window list and the window actions on real windows. Needs a display: ctest runs this
// binary under cmake/with-display.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "processes/window_list.h"
#include "sys/win.h"
#include "sys/winlist.h"
#include "wait_until.h"

// Results as gtest prints them in a failure.
void PrintTo(const WindowActionResult& r, std::ostream* os) {
    static const char* const kinds[] = {"Gone", "Failed", "Done"};
    *os << kinds[r.kind] << (r.kind == WindowActionResult::Failed ? " " + std::to_string(r.code) : "");
}

namespace {

struct Spec {
    const wchar_t* title = L"Varnoke test window";
    int x = 30, y = 30, width = 320, height = 240;
    const wchar_t* class_name = L"VarnokeTestWindow";
};

// Registers the test's window classes: plain windows that close on WM_CLOSE.
void register_class(const wchar_t* name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

// Windows made on a thread of their own, which reads their messages until the object goes
// (or, with pump false, never reads them: the windows do not respond).
class WindowThread {
public:
    explicit WindowThread(std::vector<Spec> specs, bool pump = true)
        : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), pump_(pump) {
        std::promise<void> ready;
        auto made = ready.get_future();
        thread_ = std::thread([this, specs, &ready] {
            tid_ = GetCurrentThreadId();
            for (const Spec& s : specs) {
                windows.push_back(CreateWindowExW(0, s.class_name, s.title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, s.x, s.y,
                                                  s.width, s.height, nullptr, nullptr, GetModuleHandleW(nullptr),
                                                  nullptr));
            }
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before ready
            ready.set_value();
            if (pump_) {
                while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            } else {
                WaitForSingleObject(release_.get(), INFINITE);
            }
            for (HWND w : windows) DestroyWindow(w);
        });
        made.wait();
    }
    ~WindowThread() {
        release();
        thread_.join();
    }
    void release() {
        SetEvent(release_.get());
        if (pump_) PostThreadMessageW(tid_, WM_QUIT, 0, 0);
    }

    std::vector<HWND> windows;

private:
    UniqueHandle release_;
    bool pump_;
    DWORD tid_ = 0;
    std::thread thread_;
};

WindowHandle handle(HWND hwnd) { return reinterpret_cast<WindowHandle>(hwnd); }

const WindowInfo* listed(const std::vector<WindowInfo>& list, HWND hwnd) {
    for (const WindowInfo& w : list) {
        if (w.hwnd == handle(hwnd)) return &w;
    }
    return nullptr;
}

RECT rect_of(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT work_area_of(HWND hwnd) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

// A helper process, ended when the object goes.
class Helper {
public:
    explicit Helper(const std::string& args) {
        std::wstring command = to_wide("\"" + helper_program("window_helper.exe") + "\" " + args);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = UniqueHandle(info.hProcess);
            pid = info.dwProcessId;
        }
    }
    ~Helper() {
        if (process_) {
            TerminateProcess(process_.get(), 0);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    uint32_t pid = 0;

private:
    UniqueHandle process_;
};

constexpr WindowActionResult done{WindowActionResult::Done};
constexpr WindowActionResult gone{WindowActionResult::Gone};

}  // namespace

class WindowsOnDisplay : public testing::Test {
protected:
    void SetUp() override {
        register_class(L"VarnokeTestWindow");
        register_class(L"ApplicationFrameWindow");
        HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(probe, nullptr) << "no display to create a window on: run under cmake/with-display";
        DestroyWindow(probe);
    }
};

TEST_F(WindowsOnDisplay, ListsAWindowAndActsOnIt) {
    WindowThread thread(std::vector<Spec>{Spec{}});
    HWND hwnd = thread.windows[0];
    ASSERT_NE(hwnd, nullptr);
    const uint32_t own = GetCurrentProcessId();

    const auto list = list_windows();
    const WindowInfo* w = listed(list, hwnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Varnoke test window");
    EXPECT_EQ(w->class_name, "VarnokeTestWindow");
    EXPECT_EQ(w->pid, own);
    EXPECT_EQ(w->frame_pid, own);
    EXPECT_TRUE(w->visible);
    EXPECT_TRUE(w->on_screen);
    EXPECT_FALSE(w->hung);
    EXPECT_FALSE(w->on_top);
    EXPECT_EQ(w->width, 320);
    EXPECT_EQ(w->height, 240);

    EXPECT_EQ(pin_window_on_top(handle(hwnd), own, true), done);
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(listed(list_windows(), hwnd)->on_top);
    EXPECT_EQ(pin_window_on_top(handle(hwnd), own, false), done);
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(listed(list_windows(), hwnd)->minimised);
    EXPECT_EQ(bring_window_to_front(handle(hwnd), own), done);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(move_window_onto_screen(handle(hwnd), own), done);

    // Another process's id, or a handle that no longer names a window: nothing is done.
    EXPECT_EQ(pin_window_on_top(handle(hwnd), own + 4, true), gone);
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(ask_window_to_close(handle(hwnd), own + 4), gone);
    EXPECT_TRUE(IsWindow(hwnd));

    EXPECT_EQ(ask_window_to_close(handle(hwnd), own), done);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(pin_window_on_top(handle(hwnd), own, true), gone);
    EXPECT_EQ(ask_window_to_close(handle(hwnd), own), gone);
    EXPECT_EQ(bring_window_to_front(handle(hwnd), own), gone);
    EXPECT_EQ(move_window_onto_screen(handle(hwnd), own), gone);
}

TEST_F(WindowsOnDisplay, MovesAWindowOntoTheWorkArea) {
    WindowThread thread(std::vector<Spec>{{L"Too big", 10, 10, 6000, 5000, L"VarnokeTestWindow"},
                                          {L"Lost", -5000, -5000, 200, 150, L"VarnokeTestWindow"}});
    const uint32_t own = GetCurrentProcessId();
    HWND big = thread.windows[0];
    HWND lost = thread.windows[1];
    const RECT work = work_area_of(big);
    const LONG work_width = work.right - work.left;
    const LONG work_height = work.bottom - work.top;

    const WindowInfo* lost_info = listed(list_windows(), lost);
    ASSERT_NE(lost_info, nullptr);
    EXPECT_FALSE(lost_info->on_screen);
    EXPECT_EQ(window_state_word(*lost_info).back(), "Off screen");

    ASSERT_EQ(move_window_onto_screen(handle(big), own), done);
    const RECT b = rect_of(big);
    EXPECT_EQ(b.right - b.left, work_width * 3 / 4);
    EXPECT_EQ(b.bottom - b.top, work_height * 3 / 4);
    EXPECT_EQ(b.left, work.left + (work_width - work_width * 3 / 4) / 2);
    EXPECT_EQ(b.top, work.top + (work_height - work_height * 3 / 4) / 2);

    ASSERT_EQ(move_window_onto_screen(handle(lost), own), done);
    const RECT l = rect_of(lost);
    EXPECT_EQ(l.right - l.left, 200);
    EXPECT_EQ(l.bottom - l.top, 150);
    EXPECT_EQ(l.left, work.left + (work_width - 200) / 2);
    EXPECT_EQ(l.top, work.top + (work_height - 150) / 2);
    EXPECT_TRUE(listed(list_windows(), lost)->on_screen);
}

TEST_F(WindowsOnDisplay, PackagedAppFrameActsUnderBothProcesses) {
    WindowThread thread(std::vector<Spec>{{L"Packaged app", 30, 30, 320, 240, L"ApplicationFrameWindow"}});
    HWND frame = thread.windows[0];
    ASSERT_NE(frame, nullptr);

    Helper content("content " + std::to_string(handle(frame)));
    ASSERT_NE(content.pid, 0u);
    HWND child = nullptr;
    wait_until([&] { return (child = FindWindowExW(frame, nullptr, L"Windows.UI.Core.CoreWindow", nullptr)) != nullptr; });
    ASSERT_NE(child, nullptr) << "the helper made no content window";

    const uint32_t own = GetCurrentProcessId();
    const WindowInfo* w = listed(list_windows(), frame);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pid, content.pid);  // listed under the app's process
    EXPECT_EQ(w->frame_pid, own);

    EXPECT_EQ(pin_window_on_top(handle(frame), w->pid, true), done);        // the page's pid
    EXPECT_EQ(pin_window_on_top(handle(frame), w->frame_pid, false), done); // the pin's undo
    EXPECT_EQ(bring_window_to_front(handle(frame), content.pid), done);
    EXPECT_EQ(move_window_onto_screen(handle(frame), content.pid), done);
    EXPECT_EQ(pin_window_on_top(handle(frame), content.pid + own + 1, true), gone);
    EXPECT_EQ(ask_window_to_close(handle(frame), content.pid), done);
}

TEST_F(WindowsOnDisplay, PinningAHungWindowDoesNotWaitForIt) {
    WindowThread blocked(std::vector<Spec>{{L"Not answering", 30, 30, 320, 240, L"VarnokeTestWindow"}}, false);
    HWND hwnd = blocked.windows[0];
    ASSERT_NE(hwnd, nullptr);
    // Windows (and Wine) call a window hung once its thread has not read messages for 5 s.
    ASSERT_TRUE(wait_until([&] { return IsHungAppWindow(hwnd); }));

    const uint32_t own = GetCurrentProcessId();
    auto acted = std::async(std::launch::async, [&] {
        return std::vector{pin_window_on_top(handle(hwnd), own, true), move_window_onto_screen(handle(hwnd), own)};
    });
    const bool returned = acted.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    blocked.release();  // lets a waiting call finish either way
    EXPECT_TRUE(returned) << "an action waited for the hung window's thread";
    EXPECT_EQ(acted.get(), (std::vector{done, done}));
}

// The list reads every title without asking the windows: a window whose thread reads no
// messages (a hung program, or this program's window while its thread waits for the sampler)
// is listed with its title, and the read does not wait for it.
TEST_F(WindowsOnDisplay, ListingAWindowThatDoesNotAnswerDoesNotWaitForIt) {
    std::wstring long_title(600, L'x');
    long_title.replace(0, 13, L"Not answering");
    WindowThread blocked(std::vector<Spec>{{long_title.c_str(), 30, 30, 320, 240, L"VarnokeTestWindow"}}, false);
    HWND hwnd = blocked.windows[0];
    ASSERT_NE(hwnd, nullptr);

    auto read = std::async(std::launch::async, [] { return list_windows(); });
    const bool returned = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    blocked.release();  // lets a waiting read finish either way
    ASSERT_TRUE(returned) << "the list waited for the window's thread";
    const auto list = read.get();
    const WindowInfo* w = listed(list, hwnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, std::string(600, 'x').replace(0, 13, "Not answering"));
}
