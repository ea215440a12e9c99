/*
 * Writes the troubleshooting report to a named file from the console. report_file checks the
 * arguments and the target path, then loads the action log from the data folder. It takes one
 * sample through the given callback and saves what build_report makes of them. run_report_file
 * supplies a real two-pass sample and turns the outcome's code into either the usage text or the
 * printed message.
 */
#include "console/report_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "actions/log.h"
#include "base/option_value.h"
#include "base/text.h"
#include "console/arguments.h"
#include "console/dump.h"
#include "console/startup_modes.h"
#include "console/console_output.h"
#include "settings/data_folder.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"

std::optional<uint32_t> report_minutes(const std::vector<std::string>& args) {
    const std::string* value = option_value(args, "--minutes");
    if (!value) return 30;
    const std::optional<uint32_t> minutes = parse_whole_number<uint32_t>(*value);
    if (!minutes) return std::nullopt;
    // Out-of-range values are pulled into range rather than refused: 2 becomes 5, and 3000 becomes
    // 1440.
    return std::clamp<uint32_t>(*minutes, 5, 1440);
}

ReportFileOutcome report_file(const std::vector<std::string>& args, const std::function<Snapshot()>& sample,
                              const ReportSources& sources) {
    const std::string* path = path_option_value(args, "--report-file");
    const std::optional<uint32_t> minutes = report_minutes(args);
    // Every refusing check comes before the log is read or a sample is taken, so a refused run
    // samples nothing.
    if (!path || !minutes || data_dir_without_folder(args)) return {"", 2};
    const std::string folder = run_data_folder(args).path;
    if (const std::optional<std::string> refused = report_in_data_folder(*path, folder))
        return {fmt::format("Could not save it: {}\n", printable(*refused)), 1};
    // A folder, named with or without a closing separator, is no file to save in.
    if (path_kind(*path) == PathKind::Folder)
        return {fmt::format("Could not save it: {} is a folder. Name a file to save the report in.\n", printable(*path)), 1};

    // The log's read error is used twice: as console text put ahead of either save message, and
    // inside the request.
    ActionLog log = load_action_log(join_path(folder, "actions.log"));
    // The report says it too, in place of what Varnoke did.
    const std::string unread = log.read_error.empty() ? "" : printable(log.read_error) + "\n";
    ReportRequest request;
    request.snapshot = sample();
    request.log_entries = std::move(log.entries);
    request.log_read_error = std::move(log.read_error);
    request.history_folder = join_path(folder, "history");
    request.startup_keys = startup_console_keys(args);
    request.expert = has_flag(args, "--nerd");

    const std::string text = build_report(*minutes, std::move(request), sources);
    // The file is written only once the whole text is built. A failure gives the system's error
    // text and code 1.
    const Result<void> saved = join_crlf(*path, text);
    if (!saved.ok()) return {unread + fmt::format("Could not save it: {}\n", system_error_text(saved.error().code)), 1};
    return {unread + fmt::format("Saved the report as {} ({} lines).\n", printable(*path), report_line_count(text)), 0};
}

int run_report_file(const std::vector<std::string>& args) {
    const auto sample = [] {
        Collector collector = collector_new(load_card_library());
        take_snapshot(collector);  // the first pass gives no rates
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return take_snapshot(collector);
    };
    const ReportFileOutcome outcome = report_file(args, sample);
    // Code 2 prints only the usage, since the outcome's text is empty in that case.
    if (outcome.code == 2) return refuse_with_usage("--report-file <file> [--minutes <n>] [--nerd] [--data-dir <folder>]");
    print_out(outcome.text);
    return outcome.code;
}
