/*
 * Keeps the per-pid process cache in step with each pass's process list. update_process_cache
 * matches each reading to its entry by pid and start time and refreshes the figures and rates of
 * known processes. For new ones it builds entries through a FactsSource and the shared
 * VersionCache, and it drops entries that were not listed this pass. Rates are counter deltas over
 * the PassTiming that pass_timing builds from monotonic times. process_sample and label_sample
 * turn entries into samples, and track_process_detail keeps one process's thread counters in a
 * ThreadTrack between passes to derive per-thread rates.
 */
#include "processes/processes.h"

#include <fmt/format.h>

#include <algorithm>
#include <compare>

#include "base/numbers.h"
#include "base/unicode.h"
#include "processes/services.h"
#include "sys/process_facts.h"

namespace {

// Overwrites the previous pass's counters and stamps seen_pass, so any rate must be computed
// before this runs.
void store_figures(ProcessEntry& entry, const ProcessReading& r, uint64_t pass) {
    entry.cpu_time = r.cpu_time;
    entry.io_bytes = r.io_bytes;
    entry.write_bytes = r.write_bytes;
    entry.io_known = r.io_known;
    entry.private_bytes = r.private_bytes;
    entry.memory_known = r.memory_known;
    entry.parent_pid = r.parent_pid;
    entry.suspended = r.suspended;
    entry.suspended_known = r.suspended_known;
    entry.priority_class = priority_class_from_base(r.base_priority);
    entry.threads = r.threads;
    entry.handles = r.handles;
    entry.session_id = r.session_id;
    entry.seen_pass = pass;
}

void update_entry(ProcessEntry& entry, const ProcessReading& r, const PassTiming& timing) {
    // Without a valid elapsed time, the previous pass's rates are kept rather than zeroed.
    if (timing.elapsed_valid) {
        // E.g. 5,000,000 units (0.5 s) used over 1 s on 4 processors gives a share of 0.125.
        entry.cpu_share = processor_share(counter_delta(r.cpu_time, entry.cpu_time), timing.elapsed, timing.cpu_count);
        // Counters read after a pass that could not read them would give the whole life's bytes
        // as one pass's.
        const bool io_rates = entry.io_known && r.io_known;
        entry.io_bytes_per_sec = io_rates ? per_second(counter_delta(r.io_bytes, entry.io_bytes), timing.elapsed) : 0;
        entry.write_bytes_per_sec =
            io_rates ? per_second(counter_delta(r.write_bytes, entry.write_bytes), timing.elapsed) : 0;
    }
    // Called after the rates, because the rates are deltas against the counters still held in the
    // entry.
    store_figures(entry, r, timing.pass);
}

ProcessEntry new_entry(const ProcessReading& r, VersionCache& versions, const FactsSource& source,
                       const CardLibrary& cards, uint64_t pass) {
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = r.name ? *r.name : fallback_process_name(r.pid);
    // The start time lets the source refuse a pid that now belongs to another process, which
    // leaves the path, command line and critical flag absent.
    OpenedFacts opened = source.open_process(r.pid, r.start_time);
    facts->image_path = std::move(opened.image_path);
    facts->critical = opened.critical;
    if (opened.command_line) facts->command_line = cut_at_char_boundary(std::move(*opened.command_line), command_line_limit);
    if (facts->image_path) {
        // Keyed by lower-cased path, so paths that differ only in case share one read; a miss
        // reads the file once and keeps the result, even when it holds nothing.
        const std::string key = unicode_lower(*facts->image_path);
        auto found = versions.find(key);
        if (found == versions.end()) found = versions.emplace(key, source.version_strings(*facts->image_path)).first;
        facts->description = found->second.description;
        facts->company = found->second.company;
    }

    ProcessEntry entry;
    entry.pid = r.pid;
    entry.facts = std::move(facts);
    entry.start_time = r.start_time;
    // The label is computed from the facts alone, once per process; later passes reuse it.
    entry.label = process_label(label_sample(entry.facts, entry.pid), cards);
    // No rates are set here, so a process seen for the first time shows 0 until its next pass.
    store_figures(entry, r, pass);
    return entry;
}

void set_thread_rates(ThreadRow& row, const ThreadTrack& track, const PassTiming& timing) {
    const auto before = track.threads.find(row.tid);
    // The reader's rates are left on the row when there is no valid interval or the thread was not
    // tracked last pass, as with a new thread.
    if (!timing.elapsed_valid || before == track.threads.end()) return;
    const uint64_t cpu_time = saturating_add(row.kernel_time, row.user_time);
    row.cpu_share = processor_share(counter_delta(cpu_time, before->second.cpu_time), timing.elapsed, timing.cpu_count);
    row.switches_per_sec = per_second(counter_delta(row.context_switches, before->second.context_switches), timing.elapsed);
}

}  // namespace

PriorityClass priority_class_from_base(int32_t base_priority) {
    if (base_priority < 5) return PriorityClass::Idle;
    if (base_priority < 7) return PriorityClass::BelowNormal;
    if (base_priority < 9) return PriorityClass::Normal;
    if (base_priority < 11) return PriorityClass::AboveNormal;
    if (base_priority < 16) return PriorityClass::High;
    return PriorityClass::Realtime;
}

PassTiming pass_timing(uint64_t pass, std::optional<double> previous_pass_at, double now, uint32_t cpu_count) {
    PassTiming timing;
    timing.pass = pass;
    // Kept at 1 or more so that a reported 0 processors does not zero out the available time.
    timing.cpu_count = std::max<uint32_t>(cpu_count, 1);
    if (previous_pass_at && now >= *previous_pass_at) timing.elapsed = now - *previous_pass_at;
    // An interval under 1 ms counts as none, so a back-to-back pass does not turn small deltas
    // into huge rates.
    timing.elapsed_valid = timing.elapsed > 0.001;
    return timing;
}

// A counter that reset gives 0 rather than a huge unsigned difference.
uint64_t counter_delta(uint64_t now, uint64_t before) { return now > before ? now - before : 0; }

float processor_share(uint64_t cpu_time_delta, double elapsed, uint32_t cpu_count) {
    // Processor time is counted in 100 ns units, so one second on one processor is 10,000,000
    // units.
    const double available = 10'000'000.0 * elapsed * std::max<uint32_t>(cpu_count, 1);
    // The negated test also returns 0 for a NaN elapsed time.
    if (!(available > 0)) return 0;
    return static_cast<float>(std::clamp(static_cast<double>(cpu_time_delta) / available, 0.0, 1.0));
}

double per_second(uint64_t delta, double elapsed) { return elapsed > 0 ? static_cast<double>(delta) / elapsed : 0; }

FactsSource system_facts_source() {
    FactsSource source;
    source.open_process = [](uint32_t pid, uint64_t start_time) {
        OpenedFacts facts;
        const ProcessHandle process = open_process_for_query(pid);
        // A process that cannot be opened for query yields facts that are all absent.
        if (!process) return facts;
        // The pid may have passed to a newer process since the list was read; its facts would
        // then stay with the older process for as long as it runs.
        const auto started = process_start_time(process);
        // An unreadable start time is not treated as a mismatch; the reads go ahead.
        if (started && *started != start_time) return facts;
        facts.image_path = process_image_path(process);
        facts.critical = process_is_critical(process);
        facts.command_line = process_command_line(process);
        return facts;
    };
    source.version_strings = file_version_strings;
    return source;
}

std::string cut_at_char_boundary(std::string text, size_t max_bytes) {
    // E.g. cutting "aé" (bytes 61 C3 A9) at 2: text[2] is A9, a continuation byte, so end steps
    // back to 1 and "a" is kept.
    if (text.size() <= max_bytes) return text;
    size_t end = max_bytes;
    // Back off continuation bytes (10xxxxxx) to the start of the character cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string fallback_process_name(uint32_t pid) { return fmt::format("Process {}", pid); }

ProcessCacheUpdate update_process_cache(ProcessCache& cache, VersionCache& versions,
                                        const std::vector<ProcessReading>& listed, const PassTiming& timing,
                                        const FactsSource& source, const CardLibrary& cards) {
    ProcessCacheUpdate update;
    for (const ProcessReading& r : listed) {
        // Readings for pid 0 are skipped; never stamped with this pass, they get no entry.
        if (r.pid == 0) continue;
        auto known = cache.find(r.pid);
        // A process's identity is its pid plus its start time; a match only refreshes figures and
        // rates.
        if (known != cache.end() && known->second.start_time == r.start_time) {
            update_entry(known->second, r, timing);
            continue;
        }
        // New, or the pid now belongs to a newer process: the older entry goes.
        ProcessEntry entry = new_entry(r, versions, source, cards, timing.pass);
        if (is_service_host(entry.facts->name)) update.service_host_started = true;
        // Replacing destroys the older entry, and with it its gpu_handle.
        cache.insert_or_assign(r.pid, std::move(entry));
    }
    // Every listed entry was stamped with this pass above, so any other entry belongs to a process
    // that has ended; this sweep must come after the loop.
    std::erase_if(cache, [&](const auto& item) { return item.second.seen_pass != timing.pass; });
    return update;
}

ProcessSample process_sample(const ProcessEntry& entry) {
    ProcessSample s = label_sample(entry.facts, entry.pid);
    // The label pointer aims into the cache entry, so the sample is valid only while that entry
    // stays in the cache.
    s.label = &entry.label;
    s.start_time = entry.start_time;
    s.private_bytes = entry.private_bytes;
    s.memory_known = entry.memory_known;
    s.io_bytes_per_sec = entry.io_bytes_per_sec;
    s.write_bytes_per_sec = entry.write_bytes_per_sec;
    s.parent_pid = entry.parent_pid;
    s.cpu_share = entry.cpu_share;
    s.threads = entry.threads;
    s.handles = entry.handles;
    s.session_id = entry.session_id;
    s.suspended = entry.suspended;
    s.suspended_known = entry.suspended_known;
    s.priority_class = entry.priority_class;
    return s;
}

ProcessSample label_sample(const std::shared_ptr<const ProcessFacts>& facts, uint32_t pid) {
    ProcessSample s;
    // Holding the shared facts keeps the string views set below alive for as long as the sample
    // lives.
    s.facts = facts;
    s.name = facts->name;
    if (facts->image_path) s.image_path = *facts->image_path;
    if (facts->description) s.description = *facts->description;
    if (facts->company) s.company = *facts->company;
    if (facts->command_line) s.command_line = *facts->command_line;
    s.critical = facts->critical;
    s.pid = pid;
    return s;
}

std::optional<ProcessDetail> track_process_detail(ThreadTrack& track, std::optional<ProcessDetail> listed,
                                                  const PassTiming& timing) {
    // A pass with no detail drops the tracking, so a later pick starts fresh.
    if (!listed) {
        track.valid = false;
        track.threads.clear();
        return std::nullopt;
    }
    // A different process, or a reused pid, restarts tracking so that no thread's rate is taken
    // against another process's counters.
    if (!track.valid || track.pid != listed->pid || track.start_time != listed->start_time) {
        track.threads.clear();
        track.valid = true;
        track.pid = listed->pid;
        track.start_time = listed->start_time;
    }
    // Rates are computed first, against the previous pass's counters; then the track is replaced
    // with this pass's counters, so threads that ended drop out.
    for (ThreadRow& row : listed->threads) set_thread_rates(row, track, timing);
    track.threads.clear();
    for (const ThreadRow& row : listed->threads) {
        track.threads[row.tid] = {saturating_add(row.kernel_time, row.user_time), row.context_switches};
    }
    // strong_order ranks floats totally, NaN included, so the sort keeps a valid ordering; e.g.
    // shares 0.2, 0.5, 0.5 on thread ids 9, 3, 7 come out as 3, 7, 9.
    std::sort(listed->threads.begin(), listed->threads.end(), [](const ThreadRow& a, const ThreadRow& b) {
        const auto order = std::strong_order(b.cpu_share, a.cpu_share);
        return order != 0 ? order < 0 : a.tid < b.tid;
    });
    return listed;
}
