#pragma once
// Per-process figures and the process cache: each pass's process list brought into the
// collector's cache with its rates, the unchanging facts of a process read once when it is
// first seen, the samples handed to grouping, and the expert detail of one chosen process.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cards/cards.h"
#include "processes/naming.h"
#include "processes/process_sample.h"
#include "sys/file_version.h"
#include "sys/gpu.h"
#include "sys/process_list.h"

// The class of a process's base priority: below 5 Idle, 5-6 BelowNormal, 7-8 Normal,
// 9-10 AboveNormal, 11-15 High, 16 and above Realtime.
PriorityClass priority_class_from_base(int32_t base_priority);

// The cache entry of one running process, keyed by pid.
struct ProcessEntry {
    uint32_t pid = 0;
    // GPU use (processes/gpu.h). The handle stays open while the process has GPU statistics
    // and closes with the entry.
    std::unique_ptr<GpuProcess> gpu_handle;
    std::vector<std::pair<uint16_t, uint64_t>> gpu_running;  // engine, last running time (100 ns)
    std::vector<uint16_t> gpu_used_engines;                   // engines it ran on, first seen first
    std::vector<std::pair<uint16_t, float>> gpu_shares;       // engine, share above 0, this pass
    uint64_t gpu_next_probe = 0;                              // the GPU pass of the next full probe
    bool gpu_refused = false;  // the last attempt to open it was refused with access denied
    ProcessLabel label;  // computed once, when the process is first seen
    std::shared_ptr<const ProcessFacts> facts;
    uint64_t start_time = 0;   // file time; with the pid, the process's identity
    uint64_t cpu_time = 0;     // kernel + user at the last pass, 100 ns units
    uint64_t io_bytes = 0;     // read + written bytes at the last pass
    uint64_t write_bytes = 0;  // written bytes at the last pass
    bool io_known = false;     // the two above were read at the last pass
    uint64_t seen_pass = 0;    // the last pass that listed the process
    uint64_t private_bytes = 0;
    bool memory_known = true;  // private_bytes was read (see ProcessReading)
    double io_bytes_per_sec = 0;
    double write_bytes_per_sec = 0;
    uint32_t threads = 0;
    uint32_t handles = 0;
    uint32_t session_id = 0;
    uint32_t parent_pid = 0;
    float cpu_share = 0;  // of the whole PC's processor time, 0..1
    bool suspended = false;
    bool suspended_known = true;  // as the reading's
    PriorityClass priority_class = PriorityClass::Normal;
};

using ProcessCache = std::unordered_map<uint32_t, ProcessEntry>;

// Version strings per lower-case program path; absences are kept too. Only grows.
using VersionCache = std::unordered_map<std::string, VersionStrings>;

// The thread counters of the process whose expert detail was last built.
struct ThreadCounters {
    uint64_t cpu_time = 0;
    uint32_t context_switches = 0;
};
struct ThreadTrack {
    bool valid = false;
    uint32_t pid = 0;
    uint64_t start_time = 0;
    std::unordered_map<uint32_t, ThreadCounters> threads;  // by thread id, latest pass only
};

// ---- Rates ----

// The timing of one pass as the rates need it.
struct PassTiming {
    uint64_t pass = 0;           // number of this pass, the first is 1
    bool elapsed_valid = false;  // a previous pass exists and more than 1 ms has passed
    double elapsed = 0;          // seconds since the previous pass
    uint32_t cpu_count = 1;      // logical processors
};

// The timing of pass number `pass` read at monotonic time `now`. No previous pass, or a clock
// that reads earlier than it, gives an elapsed time of 0.
PassTiming pass_timing(uint64_t pass, std::optional<double> previous_pass_at, double now, uint32_t cpu_count);

// now - before, or 0 for a counter that went backwards.
uint64_t counter_delta(uint64_t now, uint64_t before);

// Processor time used (100 ns units) as a share 0..1 of all processors over `elapsed` seconds.
float processor_share(uint64_t cpu_time_delta, double elapsed, uint32_t cpu_count);

double per_second(uint64_t delta, double elapsed);

// ---- Facts ----

// What an opened process tells about itself.
struct OpenedFacts {
    std::optional<std::string> image_path;
    std::optional<std::string> command_line;
    bool critical = false;
};

// The slow reads of a new process's facts. Tests pass their own to count the calls.
struct FactsSource {
    // Opens the process and reads its path, command line and critical flag; all absent when
    // it cannot be opened or is no longer the process that started at `start_time`.
    std::function<OpenedFacts(uint32_t pid, uint64_t start_time)> open_process;
    std::function<VersionStrings(const std::string& path)> version_strings;
};

// The real reads, through the sys layer.
FactsSource system_facts_source();

constexpr size_t command_line_limit = 8192;

// The longest prefix of UTF-8 `text` of at most `max_bytes` that ends on a character boundary.
std::string cut_at_char_boundary(std::string text, size_t max_bytes);

// "Process 1234": the name of a process whose list record gives none.
std::string fallback_process_name(uint32_t pid);

// ---- The cache ----

struct ProcessCacheUpdate {
    bool service_host_started = false;  // a new "svchost.exe" appeared: read the services again
};

// Brings the cache to this pass's list: updates the figures and rates of known processes,
// creates entries (reading their facts and naming them once) for new ones and for reused pids,
// and removes the entries of processes no longer listed.
ProcessCacheUpdate update_process_cache(ProcessCache& cache, VersionCache& versions,
                                        const std::vector<ProcessReading>& listed, const PassTiming& timing,
                                        const FactsSource& source, const CardLibrary& cards);

// ---- Samples ----

// The entry's facts and figures as a sample; services, windows, wait chain and GPU use are
// left for the pass to add.
ProcessSample process_sample(const ProcessEntry& entry);

// The blank sample a new process's display label is computed from: only its facts and pid,
// every figure 0, priority Normal.
ProcessSample label_sample(const std::shared_ptr<const ProcessFacts>& facts, uint32_t pid);

// ---- Expert detail ----

// Sets the thread rates of this pass's detail of the chosen process (absent when it was not
// asked for or not listed) against the tracked counters, then tracks this pass's threads.
// The rows come ordered by processor share, highest first, ties by thread id.
std::optional<ProcessDetail> track_process_detail(ThreadTrack& track, std::optional<ProcessDetail> listed,
                                                  const PassTiming& timing);
