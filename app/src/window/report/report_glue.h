#pragma once
// The Report page between the View and the window: builds on the "report" thread, saves on the
// "save" thread, and the page's callbacks.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "console/start_options.h"
#include "hardware/inventory.h"
#include "history/recorder.h"
#include "processes/snapshot.h"
#include "report/report_page.h"
#include "sys/shell.h"

class FileDialogs;
class ReportPageData;
class UiGlobalsParent;
class UiThread;
struct View;
struct WorkerGate;

// What the Report page reaches of the app state: the View's own fields, by the same names. The
// shell makes one from its View wherever a View is handed to the page's functions.
struct ReportAccess {
    ReportAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    ReportPageData* page_data;       // the page's globals, set with `globals`
    ReportPageState& report;
    const PageId& current_page;
    const std::optional<Snapshot>& latest;
    const bool& latest_has_rates;
    const ActionLog& action_log;
    const StartOptions& start;
    const std::string& data_folder;
    const std::shared_ptr<SharedHistoryRecorder>& history_recorder;
    const std::optional<HardwareInfo>& inventory;  // the System info page's, when it read one
    const bool& nerd_out;                          // the expert view is open (the process list's)
    const std::shared_ptr<WorkerGate>& workers;
    const std::shared_ptr<FileDialogs>& file_dialogs;
    const std::function<Result<uint32_t>(OpenKind kind, const std::string& target)>& launch;
};

// Writes the page from the View.
void refresh_report_page(ReportAccess view);

// Starts a build of the stored span over copies of the View's data. Before a sample with rates
// the page shows itself busy and the build waits for one (apply_sample starts it).
void start_report(ReportAccess view);

// The callbacks' handlers. A span outside 0..2 is clamped; a save does nothing without a report
// or while one is built; it writes at once to a path saved to earlier in this run, else to the
// --report-to path, else asks where.
void report_span_chosen(ReportAccess view, int span);
void save_report(ReportAccess view);
void open_saved_report(ReportAccess view, bool select_in_folder);

// Connects the page's callbacks to the View held by ui. A span chosen while the View is busy
// is dropped, and the tabs are put back to the stored span.
void connect_report_page(UiThread& ui, ReportPageData& data);
