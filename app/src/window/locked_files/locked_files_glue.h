#pragma once
// The Locked files page between the View and the window: the lookup on its "locked" thread,
// the page's callbacks, the pickers, and files dragged onto the window.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "activity/locked_files.h"
#include "activity/locked_page.h"
#include "base/ui_rows.h"
#include "processes/snapshot.h"

class FileDialogs;
class LockedFilesPageData;
class QObject;
class QQuickWindow;
class UiGlobalsParent;
class UiThread;
struct ShellCalls;
struct View;
struct WorkerGate;

// What the Locked files page reaches of the app state: the View's own fields, by the same names.
// The shell makes one from its View wherever a View is handed to the page's functions.
struct LockedFilesAccess {
    LockedFilesAccess(View& view);
    const UiGlobalsParent* globals;                 // null in tests without a window
    LockedFilesPageData* locked_files_page_data;   // the page's globals, set with `globals`
    const PageId& current_page;
    const uint32_t& own_pid;
    const std::optional<Snapshot>& latest;
    const std::map<std::string, std::string>& program_icons;
    const std::shared_ptr<WorkerGate>& workers;
    const std::shared_ptr<FileDialogs>& file_dialogs;
    LockedPageState& locked;
    const LockedReader& locked_reader;
    const ShellCalls& shell;
};

// Rebuilds the page from the View (starting a path from outside once no lookup runs) and
// writes it to the window.
void refresh_locked_page(LockedFilesAccess view);

// The page shown again after another: checks the answered path again after an act on a holder.
void enter_locked_files(LockedFilesAccess view);

// A typed, picked or dropped path: starts a lookup unless it is empty or one runs.
void look_up_locked_path(LockedFilesAccess view, const std::string& path);

// A holder's button: 40 shows its process on the Monitor page, 1 to 10 open that action's
// question there. A holder whose process ended (or whose pid another program now has) only
// loses its buttons.
void locked_holder_action(LockedFilesAccess view, int pid, int code);

// A file dragged over the window (true), away (false), or dropped (its path): the drop shows
// the Locked files page and checks the path.
void locked_drag_hover(LockedFilesAccess view, bool over);
void locked_file_dropped(LockedFilesAccess view, const std::string& path);

// Connects the page's callbacks to the View held by ui.
void connect_locked_page(UiThread& ui, LockedFilesPageData& data);

// Watches the window's drag-and-drop events; owned by the window.
QObject* install_file_drop_filter(UiThread& ui, QQuickWindow& window);
