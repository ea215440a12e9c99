#pragma once
// The main window's native handle, for owning dialogs and setting window attributes.

#include <cstdint>
#include <optional>

class UiGlobalsParent;

// The handle when the globals' window exists, is a native Windows window and the caller is the
// thread that owns it; none otherwise (and without globals), and always none on Linux.
std::optional<uintptr_t> main_window_hwnd(const UiGlobalsParent* globals);
