#pragma once
// The desktop shell's process: the person at the desktop's programs start under it, and its
// token tells whose rights they are (*_win.cpp only).

#include "sys/win.h"

// The shell window's process, opened to be a parent and to read its token, or why there is
// none: Windows' code (access denied when there is no shell window or it has ended; none set).
struct DesktopShell {
    UniqueHandle process;
    DWORD failure = 0;
    bool none = false;
};
DesktopShell find_desktop_shell();
