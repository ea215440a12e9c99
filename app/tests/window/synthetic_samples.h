#pragma once
// A live-looking stream of samples for the whole-window tests and the window benchmark: lines
// of apps, background processes and Windows processes whose figures move with each step.

#include <fmt/format.h>

#include "processes/sampler.h"
#include "sample_lines.h"

// The sample of tick `step` with `lines` lines of `per_line` processes each, ticks `seconds`
// apart; one line in seven is busy at each step, and every line's memory moves so that sorts
// reorder.
inline SampleMessage synthetic_sample(int step, int lines = 40, int per_line = 2, double seconds = 1.0) {
    std::vector<AppGroup> groups;
    for (int i = 0; i < lines; ++i) {
        std::vector<ProcessInfo> members;
        const bool busy = (i + step) % 7 == 0;
        for (int m = 0; m < per_line; ++m) {
            const auto pid = static_cast<uint32_t>(1000 + i * per_line + m);
            const uint64_t bytes = static_cast<uint64_t>(((i * 13 + step) % 97) + 4) << 20;
            ProcessInfo process = sample_process(fmt::format("program{}.exe", i), pid, busy ? 0.04f : 0.001f, bytes);
            process.io_bytes_per_sec = busy ? 80'000.0 : 0.0;
            members.push_back(std::move(process));
        }
        const AppKind kind = i % 3 == 0 ? AppKind::Apps : (i % 3 == 1 ? AppKind::Background : AppKind::Windows);
        groups.push_back(sample_line(fmt::format("line{:04}", i), fmt::format("Program {:04}", i), kind, std::move(members)));
    }
    SampleMessage message;
    message.snapshot = sample_snapshot(std::move(groups));
    Snapshot& snapshot = message.snapshot;
    snapshot.cpu_busy = 0.2f + static_cast<float>(step % 10) / 50.0f;
    snapshot.cpu_count = 8;
    snapshot.mem_total = 16ull << 30;
    snapshot.mem_used = (6ull << 30) + (static_cast<uint64_t>(step % 16) << 24);
    snapshot.io_per_sec = 2e6;
    snapshot.net_valid = true;
    snapshot.net_recv_per_sec = 40'000.0 + 1'000.0 * (step % 9);
    snapshot.net_sent_per_sec = 9'000.0;
    message.tick_start = static_cast<double>(step) * seconds;
    message.unix_time = 1'780'000'000ull + static_cast<uint64_t>(message.tick_start);
    message.not_first = step > 0;
    return message;
}
