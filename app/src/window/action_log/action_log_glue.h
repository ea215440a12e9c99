#pragma once
// The Action log page between the View and the window: its note and rows written to MainWindow,
// its undo button, the log read again when another copy wrote to it, and the connections.

#include <cstdint>
#include <optional>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "processes/snapshot.h"
#include "window/acting/action_glue.h"

class MainWindow;
class UiGlobalsParent;
class UiThread;
struct View;

// What the Action log page reaches of the app state: the View's own fields, by the same names,
// and acting's part for the undo and the pause timer. The shell makes one from its View wherever
// a View is handed to the page's functions.
struct ActionLogAccess {
    ActionLogAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    MainWindow* main;                // the window's globals, set with `globals`
    const PageId& current_page;
    const std::optional<Snapshot>& latest;
    ActionLog& action_log;
    uint64_t& log_save_tried;  // when entries waiting in memory were last tried (a file time); 0 while none wait
    ActingAccess acting;
};

// The Action log page: its note always, its rows while it is shown.
void refresh_action_log(ActionLogAccess view);
// The Action log page's note and rows, shown or not (at start).
void build_action_log_page(ActionLogAccess view);
// The undo button of an Action log entry.
void undo_from_log(ActionLogAccess view, int32_t entry_id);

// Re-reads actions.log when another copy wrote to it, and writes the entries waiting in memory
// once a minute (log_save_retry_span, counted from when they were first seen waiting); refreshes
// what shows it.
void reload_action_log(ActionLogAccess view);

// Connects the page's undo button, writes its fixed text and shows the log loaded before the
// window opened.
void connect_action_log_page(UiThread& ui, MainWindow& window);
