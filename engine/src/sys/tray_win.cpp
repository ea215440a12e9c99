#include "sys/tray.h"

#include <cstring>
#include <memory>
#include <thread>

#include "sys/win.h"

#include <shellapi.h>

struct TrayHandles {
    HWND window = nullptr;
    HICON base_icon = nullptr;
    HICON drawn_icon = nullptr;
};

namespace {

constexpr UINT icon_id = 1;
constexpr UINT callback_message = WM_APP + 7;
constexpr UINT menu_open = 1;
constexpr UINT menu_quit = 2;
constexpr UINT show_tip = 0x80;  // NIF_SHOWTIP
constexpr UINT balloon_clicked = WM_USER + 5;  // NIN_BALLOONUSERCLICK
constexpr UINT icon_selected = WM_USER;        // NIN_SELECT
constexpr UINT icon_key_selected = WM_USER + 1;  // NIN_KEYSELECT

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the full notify-icon record");

// Reached from the window procedure without the rest of the program's state.
thread_local UINT taskbar_created_message = 0;
thread_local TrayEventSink event_sink;

void raise(TrayEvent event) {
    if (event_sink) event_sink(event);
}

template <size_t N>
void copy_text(WCHAR (&field)[N], std::string_view text) {
    copy_wide_truncated(reinterpret_cast<char16_t*>(field), N, text);
}

NOTIFYICONDATAW icon_record(HWND window, UINT flags) {
    NOTIFYICONDATAW data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = icon_id;
    data.uFlags = flags;
    return data;
}

HICON shown_icon(const TrayHandles& h) { return h.drawn_icon ? h.drawn_icon : h.base_icon; }

void show_menu(HWND window) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, menu_open, L"Open Varnoke");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, menu_quit, L"Quit Varnoke");
    POINT at{};
    GetCursorPos(&at);
    SetForegroundWindow(window);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen == menu_open) raise(TrayEvent::Open);
    if (chosen == menu_quit) raise(TrayEvent::Quit);
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == callback_message) {
        switch (LOWORD(lparam)) {
        case WM_CONTEXTMENU: show_menu(window); break;
        case WM_LBUTTONUP:
        case icon_selected:
        case icon_key_selected: raise(TrayEvent::Open); break;
        case balloon_clicked: raise(TrayEvent::BalloonClicked); break;
        default: break;
        }
        return 0;
    }
    if (taskbar_created_message != 0 && message == taskbar_created_message) {
        raise(TrayEvent::TaskbarCreated);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

int small_icon_metric() {
    using DpiForSystem = UINT(WINAPI*)();
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    static const auto dpi = find_function<DpiForSystem>(L"user32.dll", "GetDpiForSystem");
    static const auto metrics = find_function<MetricsForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
    if (dpi && metrics) return metrics(SM_CXSMICON, dpi());
    return GetSystemMetrics(SM_CXSMICON);
}

// An icon from top-down BGRA pixels, transparency from the alpha bytes; null on failure.
HICON icon_from_pixels(int size, std::string_view pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits) {
        if (colour) DeleteObject(colour);
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(size) * static_cast<size_t>(size) * 4;
    std::memcpy(bits, pixels.data(), std::min(bytes, pixels.size()));
    const std::string mask_bits(static_cast<size_t>(size) * ((static_cast<size_t>(size) + 15) / 16) * 2, '\0');
    HBITMAP mask = CreateBitmap(size, size, 1, 1, mask_bits.data());
    HICON icon = nullptr;
    if (mask) {
        ICONINFO parts{};
        parts.fIcon = TRUE;
        parts.hbmMask = mask;
        parts.hbmColor = colour;
        icon = CreateIconIndirect(&parts);
        DeleteObject(mask);
    }
    DeleteObject(colour);
    return icon;
}

}  // namespace

Tray::Tray(std::unique_ptr<TrayHandles> handles) : handles_(std::move(handles)) {}
Tray::Tray(Tray&&) noexcept = default;
Tray& Tray::operator=(Tray&&) noexcept = default;

Tray::~Tray() {
    if (!handles_) return;
    if (added) {
        NOTIFYICONDATAW data = icon_record(handles_->window, 0);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    DestroyWindow(handles_->window);
    if (handles_->base_icon) DestroyIcon(handles_->base_icon);
    if (handles_->drawn_icon) DestroyIcon(handles_->drawn_icon);
}

bool tray_present() { return true; }

std::unique_ptr<Tray> tray_create(TrayEventSink sink) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = tray_window_proc;
    window_class.hInstance = module;
    window_class.lpszClassName = L"VarnokeTray";
    RegisterClassW(&window_class);  // an earlier registration in this process is fine
    auto handles = std::make_unique<TrayHandles>();
    handles->window = CreateWindowExW(0, L"VarnokeTray", L"Varnoke", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      module, nullptr);
    if (!handles->window) return nullptr;
    event_sink = std::move(sink);
    taskbar_created_message = RegisterWindowMessageW(L"TaskbarCreated");
    // Run as administrator, the window would not get these from Explorer, which runs without:
    // Windows drops registered and application messages sent up the integrity levels.
    for (const UINT message : {taskbar_created_message, callback_message})
        ChangeWindowMessageFilterEx(handles->window, message, MSGFLT_ALLOW, nullptr);
    auto tray = std::make_unique<Tray>(std::move(handles));
    tray->size = tray_icon_size(small_icon_metric());
    tray->handles().base_icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, tray->size, tray->size, LR_DEFAULTCOLOR));
    return tray;
}

void tray_add(Tray& tray) {
    NOTIFYICONDATAW data = icon_record(tray.handles().window, NIF_MESSAGE | NIF_ICON | NIF_TIP | show_tip);
    data.uCallbackMessage = callback_message;
    data.hIcon = shown_icon(tray.handles());
    copy_text(data.szTip, tray.tip);
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_DELETE, &data);
    const bool add_ok = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    const DWORD add_error = add_ok ? 0 : GetLastError();
    const bool modify_ok = !add_ok && add_error == ERROR_TIMEOUT && Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    tray.added = tray_icon_present(add_ok, add_error, modify_ok);
    if (tray.added) Shell_NotifyIconW(NIM_SETVERSION, &data);
}

void tray_update(Tray& tray, std::string_view pixels, std::string_view tip) {
    const TrayChange change = tray_change(tray.pixels, tray.tip, pixels, tip);
    UINT flags = 0;
    HICON replaced = nullptr;
    TrayHandles& h = tray.handles();
    if (change.icon) {
        if (HICON icon = icon_from_pixels(tray.size, pixels)) {
            replaced = h.drawn_icon;
            h.drawn_icon = icon;
            tray.pixels = pixels;
            flags |= NIF_ICON;
        }
    }
    if (change.tip) flags |= NIF_TIP;
    if (flags != 0) {
        NOTIFYICONDATAW data = icon_record(h.window, flags | show_tip);
        data.hIcon = shown_icon(h);
        copy_text(data.szTip, tip);
        Shell_NotifyIconW(NIM_MODIFY, &data);
        tray.tip = tip;
    }
    if (replaced) DestroyIcon(replaced);
}

bool tray_show_balloon(Tray& tray, std::string_view title, std::string_view text) {
    if (!tray.added) {
        tray_add(tray);
        if (!tray.added) return false;
    }
    NOTIFYICONDATAW data = icon_record(tray.handles().window, NIF_INFO);
    copy_text(data.szInfoTitle, title);
    copy_text(data.szInfo, text);
    data.dwInfoFlags = NIIF_USER;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void tray_remove(Tray& tray) {
    if (!tray.added) return;
    tray.added = false;
    // Explorer answers at once; a shell that does not (Wine's, without a notification area on
    // the display) holds the call for its two-second timeout, which would hold up a quit. The
    // call goes on a thread of its own, waited for at most half a second.
    struct Removal {
        NOTIFYICONDATAW data{};
        UniqueHandle done;
    };
    auto removal = std::make_shared<Removal>();
    removal->data = icon_record(tray.handles().window, 0);
    removal->done = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread([removal] {
        Shell_NotifyIconW(NIM_DELETE, &removal->data);
        if (removal->done) SetEvent(removal->done.get());
    }).detach();
    if (removal->done) WaitForSingleObject(removal->done.get(), 500);
}

void pump_messages_for(std::chrono::milliseconds time) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(time.count());
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void trim_working_set() {
    SetProcessWorkingSetSizeEx(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1), 0);
}
