#pragma once
// The process list between the View and the window: rebuilds the rows and writes them, the
// count line and the sort state to MainWindow; connects the list's callbacks and keys.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "cards/cards.h"
#include "expert/controller.h"
#include "processes/sampler.h"
#include "processes/snapshot.h"
#include "sys/connections.h"
#include "window/processes/process_detail.h"
#include "window/processes/process_list.h"
#include "window/shared/shell_calls.h"

class MainWindow;
class UiGlobalsParent;
class UiThread;
struct View;
struct WorkerGate;

// What the process list reaches of the app state: the View's own fields, by the same names. The
// shell makes one from its View wherever a View is handed to the list's functions.
struct ProcessListAccess {
    ProcessListAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    MainWindow* main;                // the window's globals, set with `globals`
    const ShellCalls& shell;
    const std::optional<Snapshot>& latest;
    const ExpertState& expert;  // its frozen sample holds the list still
    const uint32_t& own_pid;
    const bool& elevated;
    const std::shared_ptr<const CardLibrary>& cards;
    const SeenKeySet& new_today;
    const GrowingApps& growing;
    const ActionLog& action_log;
    const std::map<std::string, std::string>& program_icons;
    const std::map<std::string, int32_t>& chart_marks;
    ProcessListState& list;
    std::vector<ProcessRow>& shown_rows;
    FileFactsCache& file_facts;
    std::optional<ConnectionTable>& connections;
    double& connections_read_at;
    const std::shared_ptr<WorkerGate>& workers;
    const std::shared_ptr<SamplerControl>& sampler;
};

// Rebuilds the process list from the View's latest sample and writes it to the window (when
// there is one).
void refresh_process_list(ProcessListAccess view);

// Rebuilds the detail card of the selected row and writes it.
void refresh_process_detail(ProcessListAccess view);

// Connects MainWindow's list callbacks and key handler to the View held by ui.
void connect_process_list_handlers(UiThread& ui, MainWindow& window);
