/*
 * Hands out the main window's native id as an integer, and only when every check below passes.
 */
#include "window/shared/main_window_handle.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QThread>

#include "window/shared/ui_global.h"

std::optional<uintptr_t> main_window_hwnd(const UiGlobalsParent* globals) {
    if (!window_live(globals)) return std::nullopt;
    QQuickWindow* window = globals->window();
    if (!window || QThread::currentThread() != window->thread()) return std::nullopt;
    // On any other platform winId() is not a Windows handle, so nothing is returned.
    if (QGuiApplication::platformName() != QLatin1String("windows")) return std::nullopt;
    return static_cast<uintptr_t>(window->winId());
}
