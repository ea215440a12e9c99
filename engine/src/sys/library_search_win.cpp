// Linked into each Windows program (cmake/system_libraries.cmake) and never called: Windows runs
// this TLS callback as the process starts, before the C runtime and every static constructor.
// From then on a library loaded by name, each delay-loaded system library at its first call and
// the libraries it needs in turn, is looked for in System32 only, never in the program's folder,
// which other programs of the user can write (and the setup runs from Downloads).
#include <windows.h>

namespace {

void NTAPI search_system32_only(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH) SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

// The linker lays the sections .CRT$XLA to .CRT$XLZ out in name order as the list of callbacks
// that the loader calls; mingw-w64's C runtime has its own in .CRT$XLC and later.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK varnoke_library_search =
    search_system32_only;
