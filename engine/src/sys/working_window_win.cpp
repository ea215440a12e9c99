#include "sys/working_window.h"

#include <thread>

#include "sys/win.h"

struct WorkingWindow::Native {
    std::thread thread;
    DWORD thread_id = 0;
    HANDLE ready = nullptr;
};

namespace {

constexpr wchar_t working_window_class[] = L"VarnokeWorkingWindow";

LRESULT CALLBACK working_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // Closing is the program's to do: the window goes when the work is done.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, w, l);
}

void run_working_window(const std::wstring& text, WorkingWindow::Native& native) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = working_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_APPSTARTING));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = working_window_class;
    RegisterClassW(&window_class);
    const int width = 360;
    const int height = 120;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    const HWND window = CreateWindowExW(WS_EX_TOPMOST, working_window_class, L"Varnoke", WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                        x, y, width, height, nullptr, nullptr, instance, nullptr);
    if (window) {
        RECT inside{};
        GetClientRect(window, &inside);
        const HWND line = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE,
                                          0, 0, inside.right, inside.bottom, window, nullptr, instance, nullptr);
        SendMessageW(line, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
        SetForegroundWindow(window);
    }
    MSG message{};
    // The thread's message queue is there before the owner may post to it.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(native.ready);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (window) DestroyWindow(window);
}

}  // namespace

WorkingWindow::WorkingWindow(std::string_view text) : native_(std::make_unique<Native>()) {
    native_->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!native_->ready) return;
    native_->thread = std::thread([wide = to_wide(text), native = native_.get()] {
        native->thread_id = GetCurrentThreadId();
        run_working_window(wide, *native);
    });
    // The thread's id is known once its window is up (or could not be made).
    WaitForSingleObject(native_->ready, INFINITE);
}

WorkingWindow::~WorkingWindow() {
    if (native_->thread.joinable()) {
        PostThreadMessageW(native_->thread_id, WM_QUIT, 0, 0);
        native_->thread.join();
    }
    if (native_->ready) CloseHandle(native_->ready);
}
