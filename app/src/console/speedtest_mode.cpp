/*
 * Runs the network speed test from the console and prints its course and its figures.
 * speedtest_mode takes the host from the arguments or the endpoints' default. It starts an
 * optional StopTimer that raises the shared stop flag, and a SpeedtestProgressPrinter turns
 * progress into lines. After the run it prints the delay samples, the servers and each phase's
 * byte counts. It then hands the outcome to finish_speed_run to store it in speedtests.txt in the
 * data folder. Exit codes are 0 kept; 1 failed, nothing measured or not kept; 3 stopped.
 */
#include "console/speedtest_mode.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/option_value.h"
#include "base/text.h"
#include "benchmarks/result_file.h"
#include "benchmarks/speedtest_figures.h"
#include "benchmarks/speedtest_panel.h"
#include "benchmarks/speedtest_wording.h"
#include "console/arguments.h"
#include "console/console_output.h"
#include "hardware/inventory_collect.h"
#include "settings/data_folder.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/thread_name.h"

namespace {

using Clock = std::chrono::steady_clock;

// Used in this file only in the wording of the opening line.
constexpr int data_cap_gb = 10;

std::string replace_word(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the word is not
    // replaced again. For example, "Used 3 GB" with "Used" to "used" gives "used 3 GB".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Raises the stop flag after the given seconds unless the test ended first.
class StopTimer {
public:
    // The thread starts inside the constructor. thread_ is declared last, so the mutex, the
    // condition variable and the flag already exist when the thread runs.
    StopTimer(std::atomic<bool>& stop, double seconds)
        : thread_([this, &stop, seconds] {
              set_thread_name("speed-test-stop");
              std::unique_lock lock(mutex_);
              // The thread waits up to the given seconds for done_. It raises stop only when that
              // time ran out with done_ still false.
              if (!ended_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; })) stop = true;
          }) {}
    // Setting done_ under the lock and then notifying wakes the waiting thread early, so the join
    // does not sit out the full period; a timer that already fired has nothing left to wake.
    ~StopTimer() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

std::optional<double> stop_after(const std::vector<std::string>& args) {
    const std::string* value = option_value(args, "--speedtest-stop-after");
    if (!value) return std::nullopt;
    // A value parse_figure rejects leaves the run without a stop timer.
    const std::optional<double> seconds = parse_figure(*value);
    return seconds;
}

std::string first_line(const SpeedOptions& options) {
    // With the default host the line names the fallback services; a given host is called a
    // tester's host.
    if (options.default_host)
        return fmt::format("Speed test with {} nearest this PC; {} and {} stand in when they cannot be reached. It goes "
                           "online and uses up to {} GB.\n",
                           netflix_label, file_servers_label, given_host_label, data_cap_gb);
    return fmt::format("Speed test against {} (a tester's host, not {}). It goes online and uses up to {} GB.\n",
                       options.host, given_host_label, data_cap_gb);
}

std::string primary_text(const SpeedRun& run) {
    std::string places;
    for (const std::string& p : run.places) places += (places.empty() ? "" : ", ") + p;
    // With no places the label stands alone; otherwise it reads "<label> in A, B".
    return places.empty() ? std::string(netflix_label) : fmt::format("{} in {}", netflix_label, places);
}

std::string servers_lines(const SpeedRun& run, const SpeedOptions& options, const SpeedEndpoints& endpoints) {
    std::string text;
    // Without a download service, the download is reported against the options' host.
    if (!run.download_service) {
        text = fmt::format("Download from {}.\n", options.host);
    } else if (*run.download_service == "fast") {
        text = fmt::format("Delay and download with {}.\n", primary_text(run));
    } else {
        const std::string& code = *run.download_service;
        // Any other service value is treated as a location code, and the place name is left blank
        // when it is unknown.
        const auto place = hetzner_location_name(code);
        text = fmt::format("Download from {}{} ({}).\n", code, endpoints.location_suffix, place ? *place : std::string_view());
    }
    // The upload is credited to the primary service only when its service is exactly "fast";
    // anything else, including none, names the options' host.
    const bool primary_up = run.upload_service == std::optional<std::string>("fast");
    return text + fmt::format("Upload to {}.\n", primary_up ? primary_text(run) : options.host);
}

std::string phase_lines(std::string_view direction, const PhaseResult& phase) {
    // A phase with no workers gives no lines at all.
    if (phase.workers.empty()) return {};
    uint64_t bytes = 0;
    for (const WorkerResult& w : phase.workers) bytes += w.bytes;
    const double last = phase.samples.empty() ? 0.0 : phase.samples.back().seconds;
    std::string window = "not counted";
    // The counted window needs a last sample with both time and bytes. It runs from half the end
    // time, capped at 1 s, up to the end. A finish time between 1 s and the last sample moves the
    // end earlier. A last sample at 12 s with a finish at 8 s gives "counted from 1.00 to 8.00 s";
    // a 1.5 s run with no finish gives 0.75 to 1.50.
    if (!phase.samples.empty() && last > 0 && phase.samples.back().bytes > 0) {
        double end = last;
        if (phase.has_finish && phase.finish_s < last && phase.finish_s >= 1) end = phase.finish_s;
        window = fmt::format("counted from {:.2f} to {:.2f} s", std::min(end / 2, 1.0), end);
    }
    std::string text = fmt::format("{}: {} bytes in {:.2f} s, {}{}\n", direction, bytes, last, window,
                                   phase.budget_used_up ? ", the cap reached" : "");
    for (size_t i = 0; i < phase.workers.size(); ++i) {
        const WorkerResult& w = phase.workers[i];
        // Speed is bytes times 8 over the time of the last data: 10,000,000 bytes over 4 s is
        // 20,000,000 bits per second. With no data time the speed is left empty.
        const std::string speed =
            w.last_data_s > 0 ? format_speed_text(static_cast<double>(w.bytes) * 8 / w.last_data_s) : std::string();
        text += fmt::format("  connection {}: {} bytes in {:.2f} s, {} requests, the largest {} bytes, {}{}\n", i + 1,
                            w.bytes, w.last_data_s, w.request_count, w.largest_request, speed,
                            w.error ? fmt::format(", ended: {}", *w.error) : std::string());
        std::string requests;
        for (const RequestRecord& r : w.requests)
            requests += fmt::format("{}{}>{} ({})", requests.empty() ? "" : " ", r.asked, r.moved, r.status);
        text += fmt::format("    requests, asked>moved (answer): {}\n", requests);
    }
    return text;
}

std::string average_line(std::string_view label, std::optional<double> speed, std::optional<double> low,
                         std::optional<double> high, const std::vector<double>& each) {
    std::string range = speed_range_text(low, high);
    // The range text loses its first character and gets " (l" in front of it.
    range = range.empty() ? std::string() : fmt::format(" (l{})", range.substr(1));
    return fmt::format("{}{} average{}\n  each second: {}\n", label, speed ? format_speed_text(*speed) : "not measured",
                       range, join_rates(each));
}

std::string summary(const SpeedResult& r, double elapsed) {
    std::string text = "\n";
    text += average_line("Download: ", r.down, r.down_low, r.down_high, r.down_s);
    text += average_line("Upload:   ", r.up, r.up_low, r.up_high, r.up_s);
    text += fmt::format("Delay:    {} average. {}\n", r.delay ? fmt::format("{:.0f} ms", *r.delay) : "not measured",
                        delay_note_text(r.delay_low, r.delay_high, r.jitter));
    std::string where = where_measured_text(r);
    while (where.ends_with('.')) where.pop_back();
    text += fmt::format("{}. The whole test took {:.1f} s.\n", where, elapsed);
    for (const SpeedVerdictRow& line : speed_verdicts(r)) text += fmt::format("  {}\n", line.text);
    return text;
}

uint64_t now_unix() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock before the epoch gives 0 rather than a wrapped value.
    return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

}  // namespace

std::string SpeedtestProgressPrinter::line(const SpeedProgress& progress, Clock::time_point now) {
    static constexpr std::string_view names[] = {"Measuring the delay", "Measuring the download", "Measuring the upload"};
    // A new phase prints its name once and restarts the one-second clock. Phase numbers past 2
    // reuse the upload name.
    if (progress.phase != phase_) {
        phase_ = progress.phase;
        last_ = now;
        return fmt::format("{}.\n", names[std::min<SpeedPhase>(progress.phase, 2)]);
    }
    // The delay phase prints no rate lines, and the other phases print at most one per second.
    // When nothing is due, an empty string is returned.
    if (progress.phase == 0 || now - last_ < std::chrono::seconds(1)) return {};
    last_ = now;
    return fmt::format("  {} now, {} so far\n", format_speed_text(progress.value),
                       replace_word(format_data_used(progress.bytes), "Used", "used"));
}

int speedtest_mode(const std::vector<std::string>& args, const SpeedConfig& config,
                   const std::function<void(std::string_view)>& print) {
    const Clock::time_point started = Clock::now();
    const std::string* host = option_value(args, "--speedtest-host");
    // A given --speedtest-host overrides the endpoints' default host.
    const SpeedOptions options = speed_options_for(host ? *host : config.endpoints.default_host, config.endpoints);
    std::atomic<bool> stop{false};
    const std::optional<double> stop_seconds = stop_after(args);
    std::optional<StopTimer> timer;
    if (stop_seconds) timer.emplace(stop, *stop_seconds);

    print(first_line(options));
    SpeedtestProgressPrinter printer;
    const SpeedOutcome outcome = run_speed_test(
        options, stop, [&](const SpeedProgress& p) { print(printer.line(p, Clock::now())); }, config);
    // Resetting the timer ends its thread before the outcome is read, so a late timeout cannot
    // raise the flag after the test finished.
    timer.reset();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

    if (const auto* failure = std::get_if<SpeedFailure>(&outcome)) {
        print(fmt::format("{}\nEnded after {:.1f} s. Every connection is closed.\n",
                          speed_error_sentence(failure->host, failure->text), elapsed));
        return 1;
    }
    const SpeedRun& run = std::get<SpeedRun>(outcome);
    if (run.stopped) {
        // Without --speedtest-stop-after, the stop time shown is the elapsed time.
        print(fmt::format("\nStopped. Nothing was kept. Stop pressed at {:.1f} s; the test ended at {:.1f} s. {}.\n"
                          "Every connection is closed.\n",
                          stop_seconds.value_or(elapsed), elapsed, format_data_used(sum_transfer_bytes(run))));
        return 3;
    }
    std::string delays;
    for (double d : run.delays) delays += fmt::format("{}{:.1f}", delays.empty() ? "" : ", ", d);
    print(fmt::format("\nDelay samples, ms: {}\n", delays));
    print(servers_lines(run, options, config.endpoints));
    print(phase_lines("Download", run.download));
    print(phase_lines("Upload", run.upload));

    const DataFolder data = run_data_folder(args);
    const std::string& folder = data.path;
    // The hold lasts until the function returns, which covers the save. A refusal is printed, but
    // the run goes on.
    const DataFolderHold hold(data);
    if (hold.refused()) print(*hold.refused() + "\n");
    const std::string path = join_path(folder, "speedtests.txt");
    std::vector<SpeedResult> results;
    const SpeedLink link = speed_test_link(connected_network_adapters());
    // The result is stored with the current Unix time, the connected adapters' link speed and
    // whether the link is Wi-Fi.
    const SpeedRunEnd end = finish_speed_run(outcome, path, results, now_unix(), link.bits_per_second, link.wifi);
    if (end.kind == SpeedRunEndKind::NothingMeasured) {
        print(fmt::format("\n{}\n", end.notice));
        return 1;
    }
    print(summary(*end.result, elapsed));
    // Any end other than Kept still prints the summary first, then the reason it was not kept, and
    // gives 1.
    if (end.kind != SpeedRunEndKind::Kept) {
        print(fmt::format("Not kept: {}.\n", end.keep_error ? result_error_text(*end.keep_error) : std::string()));
        return 1;
    }
    print(fmt::format("Kept in {}.\n", path));
    return 0;
}

int run_speedtest(const std::vector<std::string>& args) {
    // A mistyped option goes online all the same: refused before anything is sent.
    if (data_dir_without_folder(args) ||
        !only_known_arguments(args, {"--speedtest"}, {"--speedtest-host", "--speedtest-stop-after"}))
        return refuse_with_usage(
            "--speedtest [--speedtest-host <host>] [--speedtest-stop-after <seconds>] [--data-dir <folder>]");
    // Runs with the default configuration and prints to the console.
    return speedtest_mode(args, SpeedConfig{}, print_out);
}
