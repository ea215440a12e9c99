#pragma once
// The snapshot collector: one pass over the PC gives its totals and the grouped app lines.
// Every rate is the difference to the previous pass of the same collector, so the collector
// keeps the previous readings and a cache of what it learned about each running process.
// A collector is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "processes/gpu.h"
#include "processes/grouping.h"
#include "processes/network_totals.h"
#include "processes/processes.h"
#include "processes/program_windows.h"
#include "processes/services.h"
#include "processes/waitchain.h"
#include "sys/process_list.h"
#include "sys/system.h"

// One pass over the whole PC.
struct Snapshot {
    bool net_valid = false;  // the two network rates were measured
    double net_recv_per_sec = 0;
    double net_sent_per_sec = 0;
    bool gpu_valid = false;  // the PC has a GPU engine; gpu_load is meaningful
    float gpu_load = 0;      // the busiest GPU engine's share, 0..1
    uint64_t mem_used = 0;   // bytes of physical memory in use
    uint64_t mem_total = 0;  // bytes installed
    double io_per_sec = 0;   // all processes' I/O, bytes per second
    uint64_t process_count = 0;
    uint64_t gpu_refused = 0;  // processes whose GPU use Windows hid
    double write_per_sec = 0;
    uint64_t thread_total = 0;
    uint64_t handle_total = 0;
    float cpu_busy = 0;  // share of all processor time that was not idle, 0..1
    uint32_t cpu_count = 1;
    std::vector<AppGroup> apps;
    // Present when the collector was asked for it and the process was listed.
    std::optional<ProcessDetail> process_detail;
    // Present when the collector was asked for the GPU lists and the PC has a GPU engine.
    std::optional<GpuDetail> gpu_detail;
};

// Where a collector's readings come from: the system, or a test's or benchmark's stand-ins.
struct SnapshotSource {
    std::function<double()> clock;  // monotonic seconds
    std::function<ProcessList(ProcessListBuffer&, std::optional<uint32_t> details_pid)> process_list;
    FactsSource facts;
    std::function<void(ServiceMap&, uint32_t& service_age, bool& services_needed)> services;
    std::function<WindowWalk()> windows;
    std::function<WaitChainRead(uint32_t tid)> wait_chain;
    std::function<std::optional<SystemTimes>()> system_times;
    std::function<std::optional<MemoryStatus>()> memory;
    std::function<std::optional<NetworkTotals>(NetInterfaceState&)> network_totals;
    GpuSource gpu;         // an empty one gives a PC without GPU engines
    uint32_t own_pid = 0;  // this program's process
};

SnapshotSource system_snapshot_source();

// The network reading of the previous pass.
struct NetworkPrevious {
    bool valid = false;
    double at = 0;  // seconds since the collector was created
    uint64_t received = 0;
    uint64_t sent = 0;
};

struct Collector {
    std::optional<SystemTimes> prev_system_times;
    PassElapsed pass_elapsed;  // written each pass for the GPU step
    CollectorGpu gpu;          // adapters and engines, found once; the GPU pass and names
    NetworkPrevious net_prev;
    ThreadTrack thread_track;
    std::string windows_dir;  // empty on Linux, which has no Windows lines
    ProcessListBuffer process_buffer;
    NetInterfaceState net_interfaces;
    double created_at = 0;
    std::optional<double> prev_pass_at;
    std::shared_ptr<const CardLibrary> cards;
    ProcessCache processes;
    VersionCache version_cache;
    ServiceMap service_map;
    HangMap hang_map;
    uint64_t pass = 0;  // passes taken; the first is 1
    // Options, written by the caller before a pass: the expert detail of one process and the
    // per-engine and per-program GPU lists.
    bool details_wanted = false;
    uint32_t details_pid = 0;
    bool gpu_details_wanted = false;
    uint32_t cpu_count = 1;
    uint32_t service_age = 0;
    bool services_needed = true;
    SnapshotSource source;
};

// A collector over the card library, reading the system (or `source`); it finds the GPU
// adapters and engines once. Never fails: an unreadable Windows folder gives "C:\Windows", an
// unreadable GPU no engines.
Collector collector_new(std::shared_ptr<const CardLibrary> cards, SnapshotSource source = system_snapshot_source());

// A collector over a freshly loaded built-in card library.
Collector new_collector_with_cards();

// One pass. The first pass of a collector, and a pass 1 ms or less after the previous one,
// give no new rates. Never fails: what cannot be read is left out or zero.
Snapshot take_snapshot(Collector& collector);

// The GPU step of a pass: counts the GPU pass, keeps the pass's elapsed time and updates every
// cached process's engine shares.
void update_gpu_use(Collector& collector, const PassTiming& timing);

// The samples of a pass: every cached process with its services, the titles of its program
// windows (moved out of `walk`) and its wait chain; and whether this program's own process is
// among them, with its session.
struct PassSamples {
    std::vector<ProcessSample> samples;
    bool own_found = false;
    uint32_t own_session = 0;
};
PassSamples pass_samples(const Collector& collector, WindowWalk& walk);

// ---- The arithmetic of the totals ----

// The share of processor time that was not idle between `previous` and `now`, 0 without a
// previous reading; `previous` becomes `now`. A failed reading gives 0 and forgets the
// previous one.
float cpu_busy_share(std::optional<SystemTimes>& previous, const std::optional<SystemTimes>& now);

// Memory in use: total less available, 0 when more is available than installed.
uint64_t memory_used(const MemoryStatus& memory);

// Seconds from `since` to `now`, 0 when the clock reads earlier.
double seconds_since(double since, double now);

struct NetworkRates {
    bool valid = false;
    double received_per_sec = 0;
    double sent_per_sec = 0;
};

// The rates since the previous reading, taken `t` seconds after the collector was created.
// Totals that went down (an adapter removed) or less than a millisecond give no rates and
// become the new baseline; no totals leave the previous reading as it was.
NetworkRates network_rates(NetworkPrevious& previous, const std::optional<NetworkTotals>& totals, double t);
