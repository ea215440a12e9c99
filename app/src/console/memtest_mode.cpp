/*
 * Runs the memory speed test from a console and keeps its result. run_memtest checks the arguments
 * and hands memtest the real sources. memtest prints the plan and runs the test with a printer
 * that announces each new phase. It then prints the rates and, when memory sticks are known, a
 * peak estimate and advice. Finally it appends the result to memorytests.txt in the data folder.
 * Sources and the print function are parameters, so memtest can run on others.
 */
#include "console/memtest_mode.h"

#include <fmt/format.h>

#include <cstdio>

#include "base/times.h"
#include "benchmarks/memory_results.h"
#include "benchmarks/result_file.h"
#include "console/arguments.h"
#include "console/console_output.h"
#include "hardware/inventory_collect.h"
#include "hardware/part_sections.h"
#include "settings/data_folder.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/system.h"

namespace {

std::string rate_text(const std::optional<double>& rate) {
    if (!rate) return "not measured";
    const GbpsText text = format_gbps(*rate);
    return text.number + " " + text.unit;
}

}  // namespace

void MemtestProgressPrinter::operator()(const MemoryProgress& progress) {
    // A repeated report of the same phase prints nothing; only a change of phase prints its name.
    if (phase_ == progress.phase) return;
    phase_ = progress.phase;
    static constexpr const char* names[] = {"Reading memory", "Writing memory", "Copying memory"};
    // Phases above 2 are clamped to the last name, so an unexpected phase prints "Copying memory"
    // instead of reading past the array.
    print_(fmt::format("{}.\n", names[std::min<uint8_t>(progress.phase, 2)]));
}

MemtestSources system_memtest_sources() {
    MemtestSources sources;
    sources.run = [](const std::function<void(const MemoryProgress&)>& progress) {
        // The console never cancels the test, so a flag that stays false is passed; being static,
        // it outlives every run.
        static const std::atomic<bool> never{false};
        return run_memory_test(never, progress);
    };
    sources.logical_processors = processor_count();
    sources.sticks = collect_hardware_info().first.memory_sticks;
    // File time is converted to Unix seconds, and negative values clamp to 0 before the unsigned
    // cast.
    sources.now_unix = [] { return static_cast<uint64_t>(std::max<int64_t>(file_time_to_unix_seconds(file_time_now()), 0)); };
    return sources;
}

int memtest(const std::vector<std::string>& args, const MemtestSources& sources,
            const std::function<void(std::string_view)>& print) {
    const MemoryWorkerPlan plan = memory_worker_plan(sources.logical_processors);
    print(fmt::format("Memory speed test: {} threads and half as many, a {} MB block, {} s of passes for each kind.\n",
                      plan.workers, 512, 2));
    const double start = monotonic_seconds();
    const MemoryOutcome outcome = sources.run(MemtestProgressPrinter(print));
    // A test that did not finish prints its notice, or a default line when the notice is empty,
    // and returns 1 without saving.
    if (outcome.end != MemoryTestEnd::Done) {
        const std::string notice = memory_test_notice(outcome.end);
        print(fmt::format("{}\n", notice.empty() ? "Stopped. Nothing was kept." : notice));
        return 1;
    }
    std::optional<MemoryEstimate> estimate;
    std::vector<BenchNote> advice;
    // Without stick data there is no estimate and no advice, and "The most: not known" is printed.
    if (sources.sticks) {
        const ChannelGuess channels = memory_channel_guess(*sources.sticks);
        estimate = memory_peak_estimate(*sources.sticks, channels);
        advice = memory_test_advice(*sources.sticks, channels);
    }
    const MemoryResult result = memory_result(outcome.rates, estimate, sources.now_unix());
    print(fmt::format("\nRead:  {}\nWrite: {}\nCopy:  {} (reading and writing at once)\n", rate_text(result.read),
                      rate_text(result.write), rate_text(result.copy)));
    if (estimate)
        print(fmt::format("The most: {} ({})\n", rate_text(estimate->peak), memory_summary_line(*estimate)));
    else
        print("The most: not known\n");
    print(fmt::format("The test took {:.1f} s.\n", monotonic_seconds() - start));
    for (const BenchNote& note : advice) print(fmt::format("  {}\n", note.text));
    const DataFolder data = run_data_folder(args);
    const std::string& folder = data.path;
    const DataFolderHold hold(data);
    // A refused hold is printed but does not stop the run; the append is still tried.
    if (hold.refused()) print(*hold.refused() + "\n");
    const std::string path = join_path(folder, "memorytests.txt");
    const Result<std::vector<MemoryResult>> kept = append_memory_result(path, result);
    if (!kept) {
        print(fmt::format("Not kept: {}.\n", result_error_text(kept.error())));
        return 1;
    }
    print(fmt::format("Kept in {}.\n", path));
    return 0;
}

int run_memtest(const std::vector<std::string>& args) {
    if (data_dir_without_folder(args) || !only_known_arguments(args, {"--memtest"}))
        return refuse_with_usage("--memtest [--data-dir <folder>]");
    return memtest(args, system_memtest_sources(), print_out);
}
