#include "sys/winlist.h"

#include <algorithm>

#include "sys/win.h"

namespace {

constexpr DWORD dwm_cloaked = 14;  // DWMWA_CLOAKED

using DwmGetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);

bool is_cloaked(HWND hwnd) {
    static const auto get_attribute = find_function<DwmGetWindowAttributeFn>(L"dwmapi.dll", "DwmGetWindowAttribute");
    if (!get_attribute) return false;
    DWORD cloaked = 0;
    return SUCCEEDED(get_attribute(hwnd, dwm_cloaked, &cloaked, sizeof cloaked)) && cloaked != 0;
}

// The title as the window manager keeps it. GetWindowTextLength sends the window a message, which
// waits for ever on a window whose thread does not read its messages (a hung program, or this
// program's own window while its thread waits for the sampler); this call never sends one.
std::string window_text(HWND hwnd) {
    std::wstring text(256, L'\0');
    for (;;) {
        const int copied = InternalGetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
        if (copied <= 0) return {};
        // A copy that fills the buffer may have been cut short: read again into a larger one.
        if (static_cast<size_t>(copied) + 1 < text.size() || text.size() >= 32768) {
            text.resize(std::min(static_cast<size_t>(copied), text.size() - 1));
            return from_wide(text);
        }
        text.assign(text.size() * 4, L'\0');
    }
}

std::string class_name(HWND hwnd) {
    wchar_t name[129] = {};
    const int length = GetClassNameW(hwnd, name, 129);
    return length > 0 ? from_wide(std::wstring_view(name, static_cast<size_t>(length))) : std::string();
}

WindowReading read_window(HWND hwnd) {
    WindowReading w;
    w.hwnd = reinterpret_cast<WindowHandle>(hwnd);
    w.visible = IsWindowVisible(hwnd) != FALSE;
    w.owner = reinterpret_cast<WindowHandle>(GetWindow(hwnd, GW_OWNER));
    w.ex_style = static_cast<uint32_t>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    w.cloaked = is_cloaked(hwnd);
    RECT rect{};
    if (GetWindowRect(hwnd, &rect)) {
        w.rect_read = true;
        w.left = rect.left;
        w.top = rect.top;
        w.right = rect.right;
        w.bottom = rect.bottom;
    }
    w.title = window_text(hwnd);
    w.class_name = class_name(hwnd);
    DWORD pid = 0;
    w.tid = GetWindowThreadProcessId(hwnd, &pid);
    w.pid = pid;
    if (w.visible) w.hung = IsHungAppWindow(hwnd) != FALSE;
    w.minimised = IsIconic(hwnd) != FALSE;
    w.maximised = IsZoomed(hwnd) != FALSE;
    if (w.owner) w.owner_title = window_text(reinterpret_cast<HWND>(w.owner));
    if (w.rect_read) {
        const ScreenRect strip = title_bar_strip({w.left, w.top, w.right, w.bottom});
        const RECT r{strip.left, strip.top, strip.right, strip.bottom};
        w.strip_on_monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
    }
    if (w.class_name == "ApplicationFrameWindow") {
        if (HWND content = FindWindowExW(hwnd, nullptr, L"Windows.UI.Core.CoreWindow", nullptr)) {
            DWORD content_pid = 0;
            w.content_tid = GetWindowThreadProcessId(content, &content_pid);
            w.content_pid = content_pid;
            w.content_hwnd = reinterpret_cast<WindowHandle>(content);
        }
    }
    return w;
}

HWND as_hwnd(WindowHandle hwnd) { return reinterpret_cast<HWND>(hwnd); }

// The handle still names a window of pid: its own process, or the process of the content
// window of a packaged app's frame.
bool belongs_to(HWND hwnd, uint32_t pid) {
    if (!IsWindow(hwnd)) return false;
    DWORD own = 0;
    if (GetWindowThreadProcessId(hwnd, &own) == 0) return false;
    if (own == pid) return true;
    if (class_name(hwnd) != "ApplicationFrameWindow") return false;
    HWND content = FindWindowExW(hwnd, nullptr, L"Windows.UI.Core.CoreWindow", nullptr);
    DWORD content_pid = 0;
    return content && GetWindowThreadProcessId(content, &content_pid) != 0 && content_pid == pid;
}

// The outcome of the last call, with its error code read at once.
WindowActionResult outcome(BOOL ok) {
    if (ok) return {WindowActionResult::Done};
    return {WindowActionResult::Failed, GetLastError()};
}

// ShowWindow waits for the window's thread; a hung window gets the request posted instead.
void show(HWND hwnd, int how, bool hung) {
    if (hung) {
        ShowWindowAsync(hwnd, how);
    } else {
        ShowWindow(hwnd, how);
    }
}

BOOL CALLBACK add_window(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<WindowReading> read_top_level_windows(WindowScope scope) {
    std::vector<HWND> handles;
    EnumWindows(add_window, reinterpret_cast<LPARAM>(&handles));
    std::vector<WindowReading> windows;
    windows.reserve(handles.size());
    for (HWND hwnd : handles) {
        if (scope == WindowScope::Visible && !IsWindowVisible(hwnd)) continue;
        windows.push_back(read_window(hwnd));
    }
    return windows;
}

WindowHandle foreground_window() { return reinterpret_cast<WindowHandle>(GetForegroundWindow()); }

WindowActionResult pin_window_on_top(WindowHandle handle, uint32_t pid, bool on) {
    HWND hwnd = as_hwnd(handle);
    if (!belongs_to(hwnd, pid)) return {};
    const UINT async = IsHungAppWindow(hwnd) ? SWP_ASYNCWINDOWPOS : 0;
    SetLastError(0);
    return outcome(SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                                SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | async));
}

WindowActionResult ask_window_to_close(WindowHandle handle, uint32_t pid) {
    HWND hwnd = as_hwnd(handle);
    if (!belongs_to(hwnd, pid)) return {};
    SetLastError(0);
    return outcome(PostMessageW(hwnd, WM_CLOSE, 0, 0));
}

WindowActionResult bring_window_to_front(WindowHandle handle, uint32_t pid) {
    HWND hwnd = as_hwnd(handle);
    if (!belongs_to(hwnd, pid)) return {};
    const bool hung = IsHungAppWindow(hwnd) != FALSE;
    if (IsIconic(hwnd)) {
        show(hwnd, SW_RESTORE, hung);
    } else if (!IsWindowVisible(hwnd)) {
        show(hwnd, SW_SHOW, hung);
    }
    SetLastError(0);
    return outcome(SetForegroundWindow(hwnd));
}

WindowActionResult move_window_onto_screen(WindowHandle handle, uint32_t pid) {
    HWND hwnd = as_hwnd(handle);
    if (!belongs_to(hwnd, pid)) return {};
    const bool hung = IsHungAppWindow(hwnd) != FALSE;
    if (IsIconic(hwnd)) show(hwnd, SW_RESTORE, hung);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    SetLastError(0);
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &info)) return outcome(FALSE);
    const ScreenRect target = centred_on_work_area({rect.left, rect.top, rect.right, rect.bottom},
                                                   {info.rcWork.left, info.rcWork.top, info.rcWork.right,
                                                    info.rcWork.bottom});
    SetLastError(0);
    return outcome(SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
                                target.bottom - target.top,
                                SWP_NOZORDER | SWP_NOACTIVATE | (hung ? SWP_ASYNCWINDOWPOS : 0)));
}

bool desktop_windows_readable() { return true; }
