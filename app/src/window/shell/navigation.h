#pragma once
// Moving between pages, and what pages ask of the shell: the page switch, the refresh of the
// shown page or another, and the process list changes other pages ask for.

#include "base/ui_rows.h"
#include "window/shared/shell_calls.h"

class MainWindow;
struct View;

// The window's globals exist and the window has gone for good.
bool window_gone(const View& view);
// Makes a page current and keeps the main window's page in step.
void switch_page(View& view, PageId page);
// The main window's page and, for the Monitor section's pages, its tab.
void show_page_in_window(MainWindow& window, PageId page);
// Refreshes the rows of the page shown now.
void refresh_live_pages(View& view);

// Brings the window back from the notification area, or forward, and wakes the sampler.
void show_main_window(View& view);
// Shows the window on the Monitor page with the app the last rule notice named selected, when
// that app is still a line of the list.
void show_alerted_app(View& view);

// Rebuilds another page's rows or data a change made stale.
void refresh(View& view, Refresh what);
// The process list changes and card follow-ups pages ask for (see ShellCalls).
void change_process_list(View& view, const ListChange& change);
void follow_card(View& view, const CardFollowUp& follow);
