// Linked into each Windows program (cmake/system_libraries.cmake) and never called: Windows runs
// this TLS callback as the process starts, before the C runtime and every static constructor.
// From then on a library loaded by name, each delay-loaded system library at its first call and
// the libraries it needs in turn, is looked for in System32 only, never in the program's folder,
// which other programs of the user can write (and the setup runs from Downloads).
#include <windows.h>

namespace {

// Windows' libraries that the window process comes to load by name through Windows' own
// components (theming, the frame, security reads, the shell's dialogs), none of them a KnownDLL on
// Windows 10 or 11: loaded here from System32 by full path, so that a later load by name finds
// the module loaded and never looks beside the program.
constexpr const wchar_t* preloaded_libraries[] = {L"uxtheme.dll", L"dwmapi.dll", L"ntmarta.dll", L"propsys.dll"};

void NTAPI search_system32_only(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_PROCESS_ATTACH) return;
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Before the C runtime: the path is put together by hand.
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || folder + 1 >= MAX_PATH) return;
    path[folder] = L'\\';
    for (const wchar_t* name : preloaded_libraries) {
        UINT at = folder + 1;
        for (const wchar_t* c = name; *c != L'\0' && at + 1 < MAX_PATH; ++c) path[at++] = *c;
        path[at] = L'\0';
        // A library this Windows lacks is simply not there.
        (void)LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
}

}  // namespace

// The linker lays the sections .CRT$XLA to .CRT$XLZ out in name order as the list of callbacks
// that the loader calls; mingw-w64's C runtime has its own in .CRT$XLC and later.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK varnoke_library_search =
    search_system32_only;
