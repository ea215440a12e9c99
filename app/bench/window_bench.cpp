// The cost of one per-sample update of the process list: 1,000 rows of which 50 changed their
// figures, the rows built and the list model rewritten in place (not a test).
#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "../tests/window/sample_lines.h"
#include "window/process_list.h"
#include "window/record_list_model.h"

namespace {

constexpr int line_count = 997;  // with the three headings, 1,000 rows
constexpr int changed_per_sample = 50;
constexpr int samples = 200;

Snapshot bench_sample() {
    std::vector<AppGroup> lines;
    for (int i = 0; i < line_count; ++i) {
        const AppKind kind = i < 300 ? AppKind::Apps : (i < 800 ? AppKind::Background : AppKind::Windows);
        lines.push_back(sample_line(fmt::format("line{:04}", i), fmt::format("Program {:04}", i), kind,
                                    {sample_process(fmt::format("program{}.exe", i), static_cast<uint32_t>(100 + i),
                                                    0.001f, static_cast<uint64_t>(i + 1) << 20)}));
    }
    return sample_snapshot(std::move(lines));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Snapshot snapshot = bench_sample();
    ProcessListState state;
    ProcessListInputs in;
    in.snapshot = &snapshot;
    RecordListModel<ProcessRow> model;
    model.rewrite(build_process_list(state, in)->rows);
    const size_t rows = model.rows().size();

    QSignalSpy announced(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
        // 50 lines, spread over the list, take a new processor figure.
        for (int k = 0; k < changed_per_sample; ++k) {
            AppGroup& line = snapshot.apps[static_cast<size_t>((k * 19 + s) % line_count)];
            line.cpu_share = static_cast<float>((s + k) % 90 + 1) / 100.0f + static_cast<float>(s % 2) / 1000.0f;
        }
        announced.clear();
        const auto start = std::chrono::steady_clock::now();
        const std::optional<ProcessListPage> page = build_process_list(state, in);
        model.rewrite(page->rows);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", fmt::format("process list: {} rows, {} changed: {:.3f} ms per sample (median of {}), {} rows "
                                    "announced, {} resets",
                                    rows, changed_per_sample, times[times.size() / 2], times.size(),
                                    announced.count(), resets.count())
                            .c_str());
    return 0;
}
