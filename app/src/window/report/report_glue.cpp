/*
 * Runs the Report page. start_report builds a ReportRequest from copies of the View's data and
 * hands it to a report thread, whose result comes back through post_through to show_built_report.
 * save_report writes the text on a "save" thread, either directly or after a save dialog, and the
 * outcome returns the same way to note_saved. Each step ends with refresh_report_page, which
 * copies report_page_values into ReportPageData while the window is live. The worker lambdas hold
 * the WorkerGate and copied values, never the View.
 */
#include "window/report/report_glue.h"

#include <algorithm>

#include "base/times.h"
#include "settings/data_folder.h"
#include "startup/startup_items.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/localtime.h"
#include "sys/threads.h"
#include "window/report/report_page_data.h"
#include "window/shared/file_dialogs.h"
#include "window/shared/glue_basics.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

void note_saved(ReportAccess view, const std::string& path, const std::optional<std::string>& error) {
    set_saved_notice(view.report, path, error);
    refresh_report_page(view);
}

// The result is stored in any case; the page is redrawn only while it is the current page.
void show_built_report(ReportAccess view, ReportResult result) {
    finish_report_build(view.report, std::move(result));
    if (view.current_page == PageId::Report) refresh_report_page(view);
}

// The "save" thread: writes the text, never into the data folder, and posts the outcome.
void start_save(ReportAccess view, const std::string& path, std::string text) {
    // report_in_data_folder gives an error for a path it refuses; only without one is the text
    // written by join_crlf, and a write failure becomes a sentence from save_error_sentence.
    Result<NamedThread> thread = start_named_thread(
        "save", default_thread_stack, [gate = view.workers, path, folder = view.data_folder, text = std::move(text)] {
            std::optional<std::string> error = report_in_data_folder(path, folder);
            if (!error)
                if (const Result<void> written = join_crlf(path, text); !written.ok())
                    error = save_error_sentence(written.error());
            post_through(gate, [path, error](View& later) { note_saved(later, path, error); });
        });
    // A thread that fails to start posts nothing, so no saved notice appears.
    if (thread) thread->detach();
}

// Times before the Unix epoch count as 0, and a failed conversion gives a default LocalTime; only
// the suggested file name uses it.
LocalTime local_now() {
    const int64_t seconds = file_time_to_unix_seconds(file_time_now());
    return unix_to_local_time(static_cast<uint64_t>(std::max<int64_t>(seconds, 0))).value_or(LocalTime{});
}

}  // namespace

// Everything shown is derived from view.report, so this can follow any change to it.
void refresh_report_page(ReportAccess view) {
    if (!window_live(view.globals)) return;
    ReportPageData& d = *view.page_data;
    const ReportPageValues page = report_page_values(view.report);
    d.set_span(page.span);
    d.set_busy(page.busy);
    d.set_report_text(qtext(page.report_text));
    d.set_notice(qtext(page.notice));
    d.set_saved(page.saved);
}

void start_report(ReportAccess view) {
    // A first sample has no rates yet: a report from it would call a busy PC idle.
    view.report.waits_for_rates = !view.latest_has_rates;
    // The page shows busy and no build starts until a sample with rates arrives.
    if (view.report.waits_for_rates) {
        view.report.busy = true;
        refresh_report_page(view);
        return;
    }
    ReportRequest request;
    request.snapshot = view.latest;
    request.log_entries = view.action_log.entries;
    request.log_read_error = view.action_log.read_error;
    // A startup root from the start options reads the startup keys under it; otherwise the usual
    // run keys are read.
    request.startup_keys = view.start.startup_root ? startup_key_paths(*view.start.startup_root) : startup_run_keys();
    request.history_folder = join_path(view.data_folder, "history");
    request.recorder = view.history_recorder;
    request.hardware = view.inventory;  // read again only when none was collected
    request.expert = view.nerd_out;
    // The result is moved into the posted call and applied with the View by show_built_report.
    const ReportThreadStart start = report_thread_start([gate = view.workers](ReportResult result) {
        return post_through(gate, [result = std::move(result)](View& later) mutable {
            show_built_report(later, std::move(result));
        });
    });
    start_report_build(view.report, std::move(request), start);
    refresh_report_page(view);
}

void report_span_chosen(ReportAccess view, int span) {
    // Example: 5 becomes 2 and -1 becomes 0; every choice starts a new build, even of the span
    // already shown.
    view.report.span = std::clamp(span, 0, 2);
    start_report(view);
}

void save_report(ReportAccess view) {
    if (view.report.report_text.empty() || view.report.busy) return;
    std::string text = view.report.report_text;
    // A report_to path from the start options is written at once, with no dialog.
    if (view.start.report_to) return start_save(view, *view.start.report_to, std::move(text));
    // Without a dialog service the save is dropped.
    if (!view.file_dialogs) return;
    // The next report goes where the last one of this run went, unless the user picks again.
    view.file_dialogs->save(suggested_report_name(local_now()), saved_report_folder(view.report),
                            [gate = view.workers, text = std::move(text)](std::optional<std::string> path) {
                                // A cancelled dialog gives no path and ends the save; a chosen one
                                // goes back through the gate so the save starts with the View.
                                if (!path) return;
                                post_through(gate, [path = *path, text](View& later) { start_save(later, path, text); });
                            });
}

void open_saved_report(ReportAccess view, bool select_in_folder) {
    show_in_explorer(view.report, select_in_folder, [&view](const std::string& path, bool select) {
        // The report is read as text, whatever name it was saved under.
        const OpenKind kind = select ? OpenKind::InFolder : OpenKind::Text;
        // The launcher's result becomes the page's open notice; the page is redrawn afterwards
        // whether or not this ran.
        set_open_notice(view.report, view.launch(kind, path));
    });
    refresh_report_page(view);
}

void connect_report_page(UiThread& ui, ReportPageData& data) {
    UiThread* thread = &ui;
    QObject::connect(&data, &ReportPageData::span_chosen, &data, [thread](int span) {
        if (!thread->with_view([span](View& view) { report_span_chosen(view, span); }))
            thread->post_to_ui(refresh_report_page);
    });
    // The return of with_view is ignored for these three, so a request it does not run is dropped
    // with nothing redrawn.
    QObject::connect(&data, &ReportPageData::save_report, &data,
                     [thread] { thread->with_view([](View& view) { save_report(view); }); });
    QObject::connect(&data, &ReportPageData::open_saved, &data,
                     [thread] { thread->with_view([](View& view) { open_saved_report(view, false); }); });
    QObject::connect(&data, &ReportPageData::show_saved, &data,
                     [thread] { thread->with_view([](View& view) { open_saved_report(view, true); }); });
}
