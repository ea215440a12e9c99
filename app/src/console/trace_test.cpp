/*
 * Runs a short file and network trace from the command line. The arguments become
 * TraceTestOptions, and a session is started through the TraceTestSystem's functions. The mode
 * then waits, takes the counts and stops the session, and trace_test_report turns the counts into
 * text. system_trace_test binds those functions to the real trace session, sleep and drive map, so
 * callers can pass their own.
 */
#include "console/trace_test.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "activity/file_activity.h"
#include "base/option_value.h"
#include "base/sizes.h"
#include "base/text.h"
#include "console/arguments.h"
#include "console/dump.h"
#include "console/console_output.h"
#include "sys/system.h"

namespace {

// Passed to trace_error_text to say what could not be watched when the trace does not start.
constexpr std::string_view watched = "which files and how much network each app uses";

}  // namespace

std::optional<TraceTestOptions> parse_trace_test_options(const std::vector<std::string>& args) {
    TraceTestOptions options;
    if (has_flag(args, "--pid")) {
        // --pid with no value is a mistake, not a wish to trace everything.
        const std::string* pid = option_value(args, "--pid");
        options.pid = pid ? parse_whole_number<uint32_t>(*pid) : std::nullopt;
        if (!options.pid) return std::nullopt;
    }
    if (const std::string* seconds = option_value(args, "--seconds")) {
        // A number outside 1..60 is pulled in, 0 becoming 1 and 300 becoming 60; text that is not
        // a number keeps the default of 5.
        if (const auto n = parse_whole_number<uint64_t>(*seconds))
            options.seconds = static_cast<uint32_t>(std::clamp<uint64_t>(*n, 1, 60));
    }
    return options;
}

std::string trace_test_report(const TraceCounts& counts, const std::vector<DriveDevice>& device_map) {
    std::string text = fmt::format("{} events.\n", counts.events);

    // The process ids are collected and sorted before grouping, so the grouping receives them in
    // ascending order.
    std::vector<uint32_t> pids;
    for (const auto& [pid, paths] : counts.files) pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    const std::vector<FileActivity> files = group_file_activity(counts.files, pids, device_map);
    text += "Files, busiest first:\n";
    // At most 15 files are listed; an empty path stands for files opened before tracing began.
    for (size_t i = 0; i < std::min<size_t>(files.size(), 15); ++i) {
        const FileActivity& f = files[i];
        const std::string path = f.path.empty() ? "Files it opened before Varnoke started watching" : printable(f.path);
        text += fmt::format("  read {:>10}  written {:>10}  {}\n", size_text(f.read), size_text(f.written), path);
    }

    struct NetRow {
        uint32_t pid;
        uint64_t received;
        uint64_t sent;
    };
    std::vector<NetRow> rows;
    for (const auto& [pid, io] : counts.network) rows.push_back({pid, io.received, io.sent});
    std::sort(rows.begin(), rows.end(), [](const NetRow& a, const NetRow& b) {
        const uint64_t ta = a.received + a.sent;
        const uint64_t tb = b.received + b.sent;
        // Busiest means received plus sent; equal totals fall back to the lower pid, so with 150
        // bytes each for pid 4 and pid 9, pid 4 is listed first.
        return ta != tb ? ta > tb : a.pid < b.pid;
    });
    text += "Network by process, busiest first:\n";
    for (size_t i = 0; i < std::min<size_t>(rows.size(), 10); ++i)
        text += fmt::format("  process {:>6}: {}\n", rows[i].pid, format_size_pair(rows[i].received, rows[i].sent));
    return text;
}

TraceTestSystem system_trace_test() {
    TraceTestSystem system;
    system.start = [](const std::string& name, const TraceOptions& options) { return start_trace_session(name, options); };
    system.stop = [](const std::string& name) { return stop_trace_session(name); };
    system.wait = [](uint32_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
    system.device_map = drive_device_map;
    system.own_pid = current_process_id();
    return system;
}

int run_trace_test(const std::vector<std::string>& args, const TraceTestSystem& system) {
    const auto options = parse_trace_test_options(args);
    if (!options) return refuse_with_usage("--trace-test [--pid <n>] [--seconds <n>]");
    const std::string name = trace_session_name("Varnoke trace", system.own_pid);
    TraceOptions trace;
    if (options->pid) trace.pids = std::vector<uint32_t>{*options->pid};
    trace.files = true;
    trace.network = true;
    TraceStart started = system.start(name, trace);
    if (const auto* error = std::get_if<TraceError>(&started)) {
        print_out(trace_error_text(*error, watched) + "\n");
        return 1;
    }
    TraceSession& session = std::get<TraceSession>(started);
    print_out(fmt::format("Tracing for {} seconds.\n", options->seconds));
    system.wait(options->seconds);
    // The counts are taken from the shared state while the session is still running, and only then
    // is the session stopped.
    const TraceCounts counts = take_trace_counts(*session.shared());
    session.stop();
    print_out(trace_test_report(counts, system.device_map()));
    // Stopping by name afterwards reports whether a session of that name was still running.
    print_out(system.stop(name) ? "A session was still running and is now stopped.\n" : "No session is left running.\n");
    return 0;
}

int run_trace_test(const std::vector<std::string>& args) { return run_trace_test(args, system_trace_test()); }
