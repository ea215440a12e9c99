// A helper for the window tests, in a process of its own:
//   content <frame handle>  a "Windows.UI.Core.CoreWindow" child in the given frame window
//   hung <title>            a window whose thread never reads its messages
//   states                  windows on screen, minimised, maximised, on top, off screen, hidden
//   closable <title>        one window; closing it ends the program
//   console <file>          writes "window" or "none" into file: whether its console has a window
//   parent <file>           as console, then a space and the pid of the process that started it
//   parent-stays <file>     as parent, then runs until it is ended
//   shell                   a window made the desktop's shell window (SetShellWindow), as
//                           Windows' shell has; Wine's desktop has none
// It runs until it is ended (console: until it has written).
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND make(const wchar_t* title, DWORD style, DWORD ex_style, int x, int y, int width, int height) {
    return CreateWindowExW(ex_style, L"STATIC", title, style, x, y, width, height, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

LRESULT CALLBACK closable_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wparam, lparam);
}

DWORD parent_pid() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

int pump() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

// One argument as given (UTF-16), not through the ANSI code page.
std::wstring wide_argument(int index) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring argument = argv && index < count ? argv[index] : L"";
    LocalFree(argv);
    return argument;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (mode == "content" && argc == 3) {
        HWND frame = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Windows.UI.Core.CoreWindow";
        RegisterClassW(&wc);
        if (!CreateWindowExW(WS_EX_NOPARENTNOTIFY, wc.lpszClassName, L"Content", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                             100, frame, nullptr, wc.hInstance, nullptr))
            return 1;
        return pump();
    }
    if (mode == "hung" && argc == 3) {
        const std::string title = argv[2];
        if (!make(std::wstring(title.begin(), title.end()).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 40, 300, 200)) return 1;
        Sleep(INFINITE);
        return 0;
    }
    if (mode == "closable" && argc == 3) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = closable_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VarnokeClosableHelper";
        RegisterClassW(&wc);
        const std::string title = argv[2];
        if (!CreateWindowExW(0, wc.lpszClassName, std::wstring(title.begin(), title.end()).c_str(),
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 300, 200, nullptr, nullptr, wc.hInstance, nullptr))
            return 1;
        return pump();
    }
    if (mode == "shell") {
        // Not in mingw's headers: looked up.
        using SetShellWindowFn = BOOL(WINAPI*)(HWND);
        const auto set_shell = reinterpret_cast<SetShellWindowFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
        HWND shell = make(L"Helper shell", WS_POPUP, 0, 0, 0, 10, 10);
        if (!set_shell || !shell || !set_shell(shell)) return 1;
        return pump();
    }
    if (mode == "states") {
        const DWORD shown = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        make(L"Helper on screen", shown, 0, 20, 20, 300, 200);
        make(L"Helper on top", shown, WS_EX_TOPMOST, 60, 60, 300, 200);
        make(L"Helper off screen", shown, 0, -6000, -6000, 300, 200);
        make(L"Helper hidden", WS_OVERLAPPEDWINDOW, 0, 20, 20, 300, 200);
        ShowWindow(make(L"Helper minimised", WS_OVERLAPPEDWINDOW, 0, 20, 20, 300, 200), SW_SHOWMINNOACTIVE);
        ShowWindow(make(L"Helper maximised", WS_OVERLAPPEDWINDOW, 0, 20, 20, 300, 200), SW_SHOWMAXIMIZED);
        return pump();
    }
    if ((mode == "console" || mode == "parent" || mode == "parent-stays") && argc == 3) {
        HANDLE file = CreateFileW(wide_argument(2).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        std::string text = GetConsoleWindow() ? "window" : "none";
        if (mode != "console") text += " " + std::to_string(parent_pid());
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        if (mode == "parent-stays") Sleep(INFINITE);
        return 0;
    }
    return 2;
}
