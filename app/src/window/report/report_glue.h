#pragma once
// The Report page between the View and the window: builds on the "report" thread, saves on the
// "save" thread, and the page's callbacks.

class ReportPageData;
class UiThread;
struct View;

// Writes the page from the View.
void refresh_report_page(View& view);

// Starts a build of the stored span over copies of the View's data.
void start_report(View& view);

// The callbacks' handlers. A span outside 0..2 is clamped; a save does nothing without a report
// or while one is built; it writes at once to a path saved to earlier in this run, else to the
// --report-to path, else asks where.
void report_span_chosen(View& view, int span);
void save_report(View& view);
void open_saved_report(View& view, bool select_in_folder);

// Connects the page's callbacks to the View held by ui. A span chosen while the View is busy
// is dropped, and the tabs are put back to the stored span.
void connect_report_page(UiThread& ui, ReportPageData& data);
