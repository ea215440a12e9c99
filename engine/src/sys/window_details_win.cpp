#include "sys/window_details.h"

#include "sys/win.h"

namespace {

using Context = HANDLE;
using ContextOfWindowFn = Context(WINAPI*)(HWND);
using AwarenessFn = int(WINAPI*)(Context);
using ContextsEqualFn = BOOL(WINAPI*)(Context, Context);
using DpiForWindowFn = UINT(WINAPI*)(HWND);
using DisplayAffinityFn = BOOL(WINAPI*)(HWND, DWORD*);

const Context per_monitor_v2_context = reinterpret_cast<Context>(static_cast<intptr_t>(-4));

template <class Fn>
Fn user32(const char* name) {
    return find_function<Fn>(L"user32.dll", name);
}

}  // namespace

std::optional<WindowDetails> read_window_details(WindowHandle handle) {
    const HWND window = reinterpret_cast<HWND>(handle);
    if (!IsWindow(window)) return std::nullopt;
    WindowDetails d;
    DWORD pid = 0;
    d.thread_id = GetWindowThreadProcessId(window, &pid);
    d.pid = pid;
    wchar_t class_name[256] = {};
    const int length = GetClassNameW(window, class_name, 256);
    if (length > 0) d.class_name = from_wide(std::wstring_view(class_name, static_cast<size_t>(length)));
    RECT rect{};
    if (GetWindowRect(window, &rect)) {
        d.left = rect.left;
        d.top = rect.top;
        d.right = rect.right;
        d.bottom = rect.bottom;
    }
    d.style = static_cast<uint32_t>(GetWindowLongPtrW(window, GWL_STYLE));
    d.ex_style = static_cast<uint32_t>(GetWindowLongPtrW(window, GWL_EXSTYLE));

    const auto context_of = user32<ContextOfWindowFn>("GetWindowDpiAwarenessContext");
    const auto awareness = user32<AwarenessFn>("GetAwarenessFromDpiAwarenessContext");
    const auto equal = user32<ContextsEqualFn>("AreDpiAwarenessContextsEqual");
    if (context_of && awareness) {
        const Context context = context_of(window);
        if (context) {
            d.awareness = awareness(context);
            d.per_monitor_v2 = equal && equal(context, per_monitor_v2_context);
        }
    }
    if (d.ex_style & WS_EX_LAYERED) {
        BYTE alpha = 0;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(window, nullptr, &alpha, &flags)) {
            d.alpha = alpha;
            d.alpha_used = (flags & LWA_ALPHA) != 0;
        }
    }
    DWORD affinity = 0;
    const auto display_affinity = user32<DisplayAffinityFn>("GetWindowDisplayAffinity");
    if (display_affinity && !display_affinity(window, &affinity)) affinity = 0;
    d.capture_blocked = affinity != 0;
    d.owner = reinterpret_cast<WindowHandle>(GetWindow(window, GW_OWNER));
    if (const auto dpi = user32<DpiForWindowFn>("GetDpiForWindow")) d.dpi = dpi(window);
    return d;
}

std::optional<PointedWindow> window_under_pointer() {
    POINT point{};
    if (!GetCursorPos(&point)) return std::nullopt;
    HWND window = WindowFromPoint(point);
    if (!window) return std::nullopt;
    if (const HWND root = GetAncestor(window, GA_ROOT)) window = root;
    // The desktop belongs to no program the user could mean.
    if (window == GetDesktopWindow() || window == GetShellWindow()) return std::nullopt;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == 0) return std::nullopt;
    return PointedWindow{reinterpret_cast<WindowHandle>(window), pid};
}
