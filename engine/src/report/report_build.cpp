/*
 * Assembles the troubleshooting report text from a request and a set of injected sources, then
 * writes it out and words a failed save. build_report turns the current file time into Unix
 * seconds and loads the recorded history for the span. It fills ReportInputs with pointers to its
 * own locals, hands them to report_sections, and appends the expert detail when asked.
 * system_report_sources binds the real system readers, and a caller may pass other sources
 * instead. run_report_build is the worker body: it builds the text and posts it with its
 * generation.
 */
#include "report/report_build.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <chrono>
#include <thread>

#include "base/numbers.h"
#include "base/program_version.h"
#include "base/sizes.h"
#include "expert/whole_pc.h"
#include "hardware/inventory_collect.h"
#include "startup/startup_list.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/localtime.h"
#include "sys/startup.h"
#include "sys/thread_name.h"

namespace {

// The three counter sets opened and collected twice, 300 ms apart, as the expert view reads them.
std::optional<MemoryFigures> counter_memory_figures(std::optional<uint64_t> compressed) {
    // The three true flags open the three sets named above. When they cannot be opened, the result
    // is no figures rather than an error.
    std::optional<ExpertCounters> counters = open_expert_counters(true, true, true);
    if (!counters) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A set that did not open stays empty and is skipped; read_memory_figures still receives the
    // whole counters object.
    for (auto* set : {&counters->processor, &counters->memory, &counters->disk})
        if (*set) collect_pdh_query(**set);
    return read_memory_figures(&*counters, compressed);
}

// The recorder's buffered records written out, then its folder read; an unusable recorder gives
// an empty history.
LoadedHistory recorded_history(SharedHistoryRecorder& shared, HistoryKind kind, uint64_t start, uint64_t now) {
    std::string folder;
    {
        // The lock is held only to flush and to copy the folder name. The slower file read below
        // runs without it, so others waiting on the lock are not held up by it.
        const std::lock_guard held(shared.lock);
        if (!shared.usable) return {};
        // Flushing first moves the records still held in memory into files, so the loaded history
        // reaches up to the present.
        flush_history(shared.recorder);
        folder = shared.recorder.folder;
    }
    return load_history(folder, kind, start, now);
}

}  // namespace

ReportSources system_report_sources() {
    ReportSources sources;
    sources.now = file_time_now;
    sources.clock = system_local_clock();
    sources.startup_items = [](const StartupKeys& keys) { return list_startup_items(keys, {}); };
    sources.startup_lists_present = startup_lists_present();
    // Seven days, matching the crash section's heading.
    sources.problems = [] { return system_problem_events(7); };
    // Only the first member of the collected pair is kept.
    sources.hardware = [] { return collect_hardware_info().first; };
    sources.memory_figures = counter_memory_figures;
    return sources;
}

std::string build_report(uint32_t minutes, ReportRequest request, const ReportSources& sources) {
    const uint64_t now_ft = sources.now();
    // File time counts ten million ticks per second from its own epoch. A time before the Unix
    // epoch is clamped to 0 rather than wrapping. Example: unix_epoch_file_time plus
    // 15,000,000,000 gives 1,500 seconds.
    const uint64_t now = now_ft < unix_epoch_file_time ? 0 : (now_ft - unix_epoch_file_time) / 10'000'000;
    // Widened before multiplying so a large minute count cannot overflow 32 bits. Example: 30
    // minutes gives a span of 1,800 and a start of now − 1,800, clamped at 0 when that would fall
    // before the epoch.
    const uint64_t span = uint64_t{minutes} * 60;
    const uint64_t start = now > span ? now - span : 0;
    // Example: 60 minutes reads fine records, while 120 reads per-minute ones.
    const HistoryKind kind = minutes <= 60 ? HistoryKind::Fine : HistoryKind::Minute;
    LoadedHistory history;
    // A running recorder wins over a bare folder. With neither, the history stays empty and the
    // span section says nothing was recorded.
    if (request.recorder)
        history = recorded_history(*request.recorder, kind, start, now);
    else if (request.history_folder)
        history = load_history(*request.history_folder, kind, start, now);
    std::optional<HardwareInfo> hardware = std::move(request.hardware);
    // The inventory the app already holds is reused. A fresh one is collected only when none was
    // given and a hardware source exists.
    if (!hardware && sources.hardware) hardware = sources.hardware();
    const std::vector<StartupItem> startup = sources.startup_items(request.startup_keys);
    const RecentProblems problems = sources.problems ? sources.problems() : RecentProblems{};

    // inputs holds pointers into history, problems, hardware and request, all locals of this call,
    // so it must not be kept past it.
    ReportInputs inputs;
    inputs.history = &history;
    inputs.problems = problems.events;
    inputs.problems_failure = problems.failure ? &*problems.failure : nullptr;
    inputs.problems_absent = problems.absent;
    inputs.startup_items = startup;
    inputs.startup_lists_present = sources.startup_lists_present;
    inputs.log_entries = request.log_entries;
    inputs.log_read_error = request.log_read_error;
    inputs.clock = &sources.clock;
    inputs.version = std::string(program_version());
    inputs.span_start = start;
    inputs.span_end = now;
    inputs.snapshot = request.snapshot ? &*request.snapshot : nullptr;
    inputs.hardware = hardware ? &*hardware : nullptr;
    // Without a local-time function, or when it yields nothing, made_at stays a default LocalTime.
    if (sources.clock.local_time) inputs.made_at = sources.clock.local_time(now_ft).value_or(LocalTime{});
    inputs.span_minutes = minutes;

    std::string text = report_sections(inputs);
    if (request.expert) {
        std::optional<MemoryFigures> memory;
        if (sources.memory_figures) {
            // The memory compression process, when the snapshot has one, supplies the compressed
            // figure through its private bytes.
            const ProcessInfo* compression = inputs.snapshot ? find_memory_compression(inputs.snapshot->apps) : nullptr;
            memory = sources.memory_figures(compression ? std::optional(compression->private_bytes) : std::nullopt);
        }
        text += expert_detail_text(inputs.snapshot, memory ? &*memory : nullptr);
    }
    return text;
}

size_t report_line_count(std::string_view text) {
    const size_t breaks = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // Example: "a\nb" has one break plus an unterminated last line, giving 2; "a\n" gives 1; ""
    // gives 0.
    return breaks + (text.empty() || text.back() == '\n' ? 0 : 1);
}

Result<void> join_crlf(const std::string& path, std::string_view text) {
    std::string bytes = "\xEF\xBB\xBF";
    // Each LF gains a CR, so the size is the mark's 3 bytes, plus the text, plus one byte per LF.
    // For instance, "a\nb" becomes the mark followed by a, CR, LF, b.
    bytes.reserve(3 + text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return write_file_within_user_rights(path, bytes);
}

std::string windows_save_error_sentence(uint32_t windows_error) {
    switch (windows_error) {
    case 2:  // file not found
    case 3:  // path not found
        return "That folder is not there.";
    case 39:   // handle disk full
    case 112:  // disk full
        return "The drive is full.";
    case 5:  // access denied
        return "Windows did not allow writing there.";
    case 32:  // sharing violation
    case 33:  // lock violation
        return "Another program has that file open.";
    default: return "Windows could not write the file there.";
    }
}

std::string posix_save_error_sentence(int error_number) {
    switch (error_number) {
    case ENOENT: return "That folder is not there.";
    case EACCES:
    case EPERM: return "The system did not allow writing there.";
    case ENOSPC: return "The drive is full.";
    default: return "The system could not write the file there.";
    }
}

std::string save_error_sentence(const Error& error) {
#ifdef _WIN32
    return windows_save_error_sentence(error.code);
#else
    return posix_save_error_sentence(static_cast<int>(error.code));
#endif
}

void run_report_build(uint32_t minutes, ReportRequest request, uint64_t generation, const ReportPost& post,
                      const ReportSources& sources) {
    // The thread is named before building, so the whole build runs under that name.
    set_thread_name("report");
    post(ReportResult{build_report(minutes, std::move(request), sources), generation});
}
