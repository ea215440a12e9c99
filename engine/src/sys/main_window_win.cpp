#include "sys/main_window.h"

#include "sys/win.h"

namespace {

// The UI thread's subclassed main window and the procedure it had before.
HWND subclassed_window = nullptr;
WNDPROC previous_window_proc = nullptr;

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, const void*, DWORD);

constexpr DWORD dwm_use_immersive_dark_mode = 20;
constexpr DWORD dwm_caption_color = 35;
constexpr DWORD dwm_text_color = 36;

UINT window_dpi(HWND window) {
    static const auto get_dpi = find_function<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    return get_dpi ? get_dpi(window) : 0;
}

LRESULT CALLBACK min_size_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_WINDOWPOSCHANGING && lparam && window == subclassed_window) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
        if (!(pos->flags & SWP_NOSIZE)) {
            const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
            const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
            UINT dpi = window_dpi(window);
            if (dpi <= 96) dpi = 96;
            const WindowFloor client = min_client_size(dpi);
            LONG min_width = static_cast<LONG>(client.width), min_height = static_cast<LONG>(client.height);
            static const auto adjust =
                find_function<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
            RECT rect{0, 0, min_width, min_height};
            if (adjust && adjust(&rect, style, FALSE, ex_style, dpi)) {
                min_width = rect.right - rect.left;
                min_height = rect.bottom - rect.top;
            }
            if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) {
                if (pos->cx < min_width) pos->cx = min_width;
                if (pos->cy < min_height) pos->cy = min_height;
            }
        }
    }
    return CallWindowProcW(previous_window_proc, window, message, wparam, lparam);
}

HICON program_icon(int size) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

bool install_min_size_procedure(void* window) {
    const HWND hwnd = static_cast<HWND>(window);
    if (subclassed_window || !hwnd) return false;
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    if (!previous) return false;
    previous_window_proc = previous;
    subclassed_window = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&min_size_window_proc));
    return true;
}

bool set_frame_colours(void* window, bool dark, uint32_t caption, uint32_t caption_text) {
    static const auto set_attribute = find_function<DwmSetWindowAttributeFn>(L"dwmapi.dll", "DwmSetWindowAttribute");
    if (!set_attribute) return false;
    const HWND hwnd = static_cast<HWND>(window);
    const BOOL dark_value = dark ? TRUE : FALSE;
    const HRESULT hr = set_attribute(hwnd, dwm_use_immersive_dark_mode, &dark_value, sizeof dark_value);
    const COLORREF caption_colour = caption & 0xFFFFFF;
    const COLORREF text_colour = caption_text & 0xFFFFFF;
    set_attribute(hwnd, dwm_caption_color, &caption_colour, sizeof caption_colour);
    set_attribute(hwnd, dwm_text_color, &text_colour, sizeof text_colour);
    return SUCCEEDED(hr);
}

bool set_window_icons(void* window) {
    const HWND hwnd = static_cast<HWND>(window);
    static const auto metrics_for_dpi =
        find_function<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
    UINT dpi = window_dpi(hwnd);
    if (dpi == 0) dpi = 96;
    const auto metric = [&](int index) { return metrics_for_dpi ? metrics_for_dpi(index, dpi) : GetSystemMetrics(index); };
    const HICON small_icon = program_icon(metric(SM_CXSMICON));
    const HICON big_icon = program_icon(metric(SM_CXICON));
    if (!small_icon && !big_icon) return false;
    // The window keeps them for its life; they are never destroyed.
    if (small_icon) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
    if (big_icon) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
    return true;
}

std::vector<void*> thread_windows() {
    std::vector<void*> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<void*>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}
