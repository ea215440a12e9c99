/*
 * Builds synthetic report inputs once, times report_sections over 200 rounds and prints the
 * average milliseconds and bytes. It then times a single build_report on this machine's own data.
 * SyntheticReport owns the history, clock and snapshot that ReportInputs points to, so the inputs
 * are usable only while that object lives.
 */
#include "report_bench.h"

#include <fmt/format.h>

#include "report/report_build.h"
#include "sys/clock.h"
#include "../tests/history_points.h"
#include "sys/localtime.h"

namespace {

// 60 app lines of 5 processes each, a day of minute points with the same 60 apps, 40 startup
// entries and a day of action-log entries.
struct SyntheticReport {
    Snapshot snapshot;
    LoadedHistory history;
    std::vector<StartupItem> startup;
    std::vector<LogEntry> log;
    LocalClock clock;

    // Figures vary with the index modulo small numbers rather than with random values, so every
    // run builds the same data.
    SyntheticReport() {
        snapshot.mem_total = 16ULL << 30;
        snapshot.mem_used = 9ULL << 30;
        snapshot.cpu_busy = 0.3f;
        for (uint32_t a = 0; a < 60; ++a) {
            AppGroup line;
            line.name = fmt::format("Program number {} with a fairly long name", a);
            line.cpu_share = static_cast<float>(a % 7) / 100.0f;
            // The shift binds looser than the product, so app a holds a times 37 MiB; app 2 holds
            // 74 MiB.
            line.private_bytes = uint64_t{a} * 37 << 20;
            for (uint32_t p = 0; p < 5; ++p) {
                ProcessInfo member;
                member.pid = a * 10 + p;
                member.cpu_share = line.cpu_share / 5;
                line.members.push_back(member);
            }
            snapshot.apps.push_back(std::move(line));
        }
        snapshot.process_count = 300;
        for (uint32_t i = 0; i < 40; ++i) {
            StartupItem item;
            item.name = fmt::format("Entry {}", i);
            // The kind cycles through values 0 to 8, and every third item is marked windows_own.
            item.kind = static_cast<StartupKind>(i % 9);
            item.windows_own = i % 3 == 0;
            startup.push_back(item);
        }
        const uint64_t now = file_time_now();
        for (uint64_t i = 0; i < 200; ++i) {
            LogEntry entry;
            // File time counts 100 ns units, so entries are 4000 s apart; the 200 of them reach
            // back 800,000 s, about 9.3 days.
            entry.when = now - i * 4000 * 10'000'000ULL;
            entry.text = fmt::format("Ended program {}", i);
            log.push_back(entry);
        }
        clock = system_local_clock();

        // Subtracting the epoch's file time and dividing by 10^7 gives Unix seconds; the 1440
        // points cover the 86,400 s before that, one a minute.
        const uint64_t end = (file_time_now() - unix_epoch_file_time) / 10'000'000;
        // Both name fields of each history app take the line's name, one app per snapshot line in
        // the same order.
        for (const AppGroup& line : snapshot.apps) history.apps.push_back({line.name, line.name, {}});
        for (uint64_t m = 0; m < 1440; ++m) {
            HistoryPoint point;
            point.time = end - 86'400 + m * 60;
            point.seconds = 60;
            point.cpu = static_cast<float>(m % 13) / 20.0f;
            point.memory_used = (8ULL + m % 5) << 30;
            point.memory_total = 16ULL << 30;
            point.disk = static_cast<double>(m % 17) * 100'000;
            HistoryPointLists lists;
            for (uint32_t a = 0; a < 60; ++a)
                lists.apps.push_back(AppPoint{a, static_cast<float>((a + m) % 9) / 100.0f, uint64_t{a} << 24,
                                              static_cast<double>((a * m) % 7) * 50'000, std::nullopt, std::nullopt});
            add_history_point(history, point, lists);
        }
    }

    ReportInputs inputs() const {
        ReportInputs in;
        in.history = &history;
        in.startup_items = startup;
        in.log_entries = log;
        in.clock = &clock;
        in.version = "1.0.0";
        // The span is computed from the clock on each call, so it ends slightly after the end used
        // when the history was built.
        in.span_end = (file_time_now() - unix_epoch_file_time) / 10'000'000;
        in.span_start = in.span_end - 86'400;
        in.span_minutes = 1440;
        in.snapshot = &snapshot;
        return in;
    }
};

}  // namespace

void report_bench() {
    const SyntheticReport synthetic;
    const ReportInputs inputs = synthetic.inputs();
    constexpr int rounds = 200;
    size_t bytes = 0;
    const double start = monotonic_seconds();
    // Summing the sizes keeps each result in use; the bytes printed are the per-round average.
    for (int i = 0; i < rounds; ++i) bytes += report_sections(inputs).size();
    const double sections_ms = (monotonic_seconds() - start) * 1000 / rounds;
    fmt::print("Report sections (a day of minute points and 60 app lines, 40 startup entries, 200 log entries): {:.3f} ms, {} bytes\n",
               sections_ms, bytes / rounds);

    const double build_start = monotonic_seconds();
    ReportRequest request;
    // This call runs on this PC's own data with its startup run keys and no snapshot, so its time
    // is not comparable to the synthetic figure above.
    request.startup_keys = startup_run_keys();
    const std::string text = build_report(30, std::move(request));
    fmt::print("build_report on this PC (no snapshot): {:.1f} ms, {} bytes\n",
               (monotonic_seconds() - build_start) * 1000, text.size());
}
