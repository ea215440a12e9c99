#pragma once
// The Windows page between the View and the window: its rows written to WindowsPageData, the
// window actions, and the connections.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "actions/window_actions.h"
#include "base/ui_rows.h"
#include "processes/snapshot.h"
#include "processes/windows_page.h"

class MainWindow;
class UiGlobalsParent;
class UiThread;
class WindowsPageData;
struct ShellCalls;
struct View;

// What the Windows page reaches of the app state: the View's own fields, by the same names. The
// shell makes one from its View wherever a View is handed to the page's functions.
struct WindowsAccess {
    WindowsAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    MainWindow* main;                // the window's globals, set with `globals`
    WindowsPageData* data;
    const PageId& current_page;
    const uint32_t& own_pid;
    const bool& elevated;
    const std::optional<Snapshot>& latest;
    const std::map<std::string, std::string>& program_icons;
    WindowsPageState& windows_page;
    std::function<std::optional<std::vector<WindowInfo>>()>& list_windows;
    const WindowOperations& window_ops;
    ActionLog& action_log;
    const ShellCalls& shell;
};

// The Windows page while it is shown; `relist` reads the windows again first.
void refresh_windows_page(WindowsAccess view, bool relist);
// The Windows page's callbacks.
void window_action(WindowsAccess view, int32_t code);
void window_selected(WindowsAccess view, const std::string& key);
void show_hidden_windows(WindowsAccess view, bool on);

// Connects the page's callbacks.
void connect_windows_page(UiThread& ui, WindowsPageData& windows);
