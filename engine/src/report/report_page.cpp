/*
 * Keeps the Report page's state in step with report builds run on detached threads, and with
 * saving and opening the report file. start_report_build raises the generation and marks the page
 * busy. finish_report_build takes only a result carrying the current generation, so a late result
 * from an earlier build is dropped. The saved path outlives new reports so it can seed the save
 * dialog's folder. The notice, cleared by each new report, decides whether the saved row shows.
 */
#include "report/report_page.h"

#include <fmt/format.h>

#include <memory>

#include "base/wording.h"
#include "sys/threads.h"

ReportPageValues report_page_values(const ReportPageState& state) {
    // The saved row needs both a path and a notice, so a new report hides the row while the path
    // is kept.
    return ReportPageValues{state.span, state.busy, state.report_text, state.notice,
                            state.saved_path.has_value() && !state.notice.empty()};
}

uint32_t report_span_minutes(int32_t span) {
    // Example: span 1 gives 120 minutes, span 2 gives 1,440, and 0 or any other value gives 30.
    if (span == 1) return 120;
    if (span == 2) return 1440;
    return 30;
}

std::string saved_report_folder(const ReportPageState& state) {
    if (!state.saved_path) return {};
    const std::string& path = *state.saved_path;
    // Either separator counts. Examples: "D:\\r\\a.txt" gives "D:\\r"; "C:\\a.txt" keeps "C:\\";
    // "/a.txt" keeps "/"; a bare name gives an empty folder.
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return {};
    if (cut == 0 || path[cut - 1] == ':') return path.substr(0, cut + 1);
    return path.substr(0, cut);
}

std::string suggested_report_name(const LocalTime& time) {
    return fmt::format("Varnoke report {:04}-{:02}-{:02} {:02}{:02}.txt", time.year, time.month, time.day, time.hour,
                       time.minute);
}

ReportThreadStart report_thread_start(ReportPost post) {
    return [post = std::move(post)](ReportBuildJob job) {
        Result<NamedThread> thread = start_named_thread(
            "report", default_thread_stack, [post, job = std::make_shared<ReportBuildJob>(std::move(job))] {
                run_report_build(job->minutes, std::move(job->request), job->generation, post);
            });
        if (!thread) return false;
        // The thread is detached, so the result comes back only through post.
        thread->detach();
        return true;
    };
}

void start_report_build(ReportPageState& state, ReportRequest request, const ReportThreadStart& start) {
    ++state.generation;
    state.busy = true;
    // The generation stays raised even when the thread fails to start, so no older result can be
    // taken later.
    if (!start(ReportBuildJob{report_span_minutes(state.span), std::move(request), state.generation})) state.busy = false;
}

bool finish_report_build(ReportPageState& state, ReportResult result) {
    if (result.generation != state.generation) return false;
    state.busy = false;
    state.report_text = std::move(result.text);
    // The saved line spoke of the report before: a new one is not saved yet. The folder stays
    // for the next save.
    state.notice.clear();
    return true;
}

void set_saved_notice(ReportPageState& state, const std::optional<std::string>& path,
                      const std::optional<std::string>& error) {
    if (!path) return;
    if (error) {
        state.notice = fmt::format("It could not be saved there. {}", *error);
        state.saved_path.reset();
    } else {
        state.notice = fmt::format("Saved as {}", *path);
        state.saved_path = *path;
    }
}

void set_open_notice(ReportPageState& state, const Result<uint32_t>& opened) {
    if (!state.saved_path || state.notice.empty()) return;
    // The notice is rebuilt from the path, so an earlier failure sentence is replaced rather than
    // added to.
    state.notice = fmt::format("Saved as {}", *state.saved_path);
    if (opened.ok()) return;
    state.notice += ". " + did_not_open_text("It", opened.error());
}

void show_in_explorer(const ReportPageState& state, bool select_in_folder, const ShellOpen& open) {
    if (state.saved_path) open(*state.saved_path, select_in_folder);
}
