#pragma once
// The Locked files page between the View and the window: the lookup on its "locked" thread,
// the page's callbacks, the pickers, and files dragged onto the window.

#include <optional>
#include <string>

class LockedFilesPageData;
class QObject;
class QQuickWindow;
class UiThread;
struct View;

// Rebuilds the page from the View (starting a path from outside once no lookup runs) and
// writes it to the window.
void refresh_locked_page(View& view);

// A typed, picked or dropped path: starts a lookup unless it is empty or one runs.
void look_up_locked_path(View& view, const std::string& path);

// A holder's button: 40 shows its process on the Monitor page, 1 to 10 open that action's
// question there. A holder whose process ended (or whose pid another program now has) only
// loses its buttons.
void locked_holder_action(View& view, int pid, int code);

// A file dragged over the window (true), away (false), or dropped (its path): the drop shows
// the Locked files page and checks the path.
void locked_drag_hover(View& view, bool over);
void locked_file_dropped(View& view, const std::string& path);

// Connects the page's callbacks to the View held by ui.
void connect_locked_page(UiThread& ui, LockedFilesPageData& data);

// Watches the window's drag-and-drop events; owned by the window.
QObject* install_file_drop_filter(UiThread& ui, QQuickWindow& window);
