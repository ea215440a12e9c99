// A library that refuses to load, planted by the tests beside a program under the names of the
// Windows libraries it loads: a program that loaded it would not start, or would fail at its
// first call into that library.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return reason != DLL_PROCESS_ATTACH; }
