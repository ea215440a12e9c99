#pragma once
// The process list between the View and the window: rebuilds the rows and writes them, the
// count line and the sort state to MainWindow; connects the list's callbacks and keys.

class MainWindow;
class UiThread;
struct View;

// Rebuilds the process list from the View's latest sample and writes it to the window (when
// there is one).
void refresh_process_list(View& view);

// Rebuilds the detail card of the selected row and writes it.
void refresh_process_detail(View& view);

// Connects MainWindow's list callbacks and key handler to the View held by ui.
void connect_process_list(UiThread& ui, MainWindow& window);
