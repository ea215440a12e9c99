#pragma once
// GPU use per process: how busy each engine of the PC's graphics adapters is and which
// processes keep it busy. The collector finds the adapters and engines once; every pass updates
// each cached process's engine shares, probing processes without statistics only now and then;
// the PC's GPU load and, when asked, the per-engine and per-program lists follow from the shares.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "processes/processes.h"
#include "sys/gpu.h"

// One adapter the collector keeps.
struct GpuAdapter {
    uint32_t luid_low = 0;
    int32_t luid_high = 0;
    uint32_t node_count = 0;  // its engines, 1 to 256
    GpuLuid luid() const { return {luid_low, luid_high}; }
};

// One engine: its adapter's index in the adapter list and its node index there.
struct GpuEngine {
    uint32_t adapter = 0;
    uint32_t node = 0;
};

// The names shown in the GPU lists, per adapter.
struct GpuAdapterNames {
    std::string adapter_name;
    std::vector<std::string> engine_names;  // one per node
};

// The collector's GPU state. The adapter and engine lists are fixed for the collector's life;
// engines are numbered from 0 in adapter order, then node order.
struct CollectorGpu {
    std::vector<GpuAdapter> gpu_adapters;
    std::vector<GpuEngine> gpu_engines;          // at most 65,535
    std::vector<uint16_t> adapter_first_engine;  // per adapter
    uint64_t gpu_pass = 0;                       // 1 on the first pass
    // Built the first time the GPU lists are asked for, then kept.
    std::optional<std::vector<GpuAdapterNames>> gpu_names;
    std::vector<std::vector<bool>> segment_apertures;  // per adapter, per segment (at most 64)
};

// The time between this pass and the previous one, as the GPU step uses it.
struct PassElapsed {
    bool valid = false;
    double seconds = 0;
};

// Where the GPU readings come from: the system, or a test's or benchmark's fake adapters.
// An empty source has no adapters.
struct GpuSource {
    std::function<std::vector<GpuAdapterReading>()> adapters;
    std::function<GpuAdapterInfo(GpuLuid, uint32_t node_count)> adapter_info;
    std::function<std::optional<GpuAdapterStatistics>(GpuLuid)> adapter_statistics;
    std::function<std::optional<uint32_t>(GpuLuid, uint32_t segment)> segment_aperture;
    std::function<GpuProcessOpen(uint32_t pid, uint64_t start_time)> open_process;
    std::function<std::optional<int64_t>(const GpuProcess&, GpuLuid, uint32_t node)> process_node_time;
    std::function<std::optional<uint64_t>(const GpuProcess&, GpuLuid, uint32_t segment)> process_segment_bytes;
};

GpuSource system_gpu_source();

// ---- The lists of the expert view ----

struct GpuEngineRow {
    std::string adapter;  // the adapter's name
    std::string engine;   // the engine's name
    float busy = 0;       // all processes' shares of the engine, 0..1
};

struct EngineShare {
    std::string name;
    float share = 0;
};

// One process that uses the GPU.
struct GpuProgramRow {
    std::vector<std::string> adapters;  // names of the adapters it uses
    std::vector<EngineShare> engines;   // highest share first
    uint64_t dedicated_bytes = 0;       // committed in the adapters' own memory
    uint64_t shared_bytes = 0;          // committed in system memory reached through the aperture
    uint32_t pid = 0;
};

struct GpuDetail {
    std::vector<GpuEngineRow> engines;    // in engine order
    std::vector<GpuProgramRow> programs;  // by first share, dedicated bytes, pid
    uint64_t refused = 0;                 // processes whose statistics Windows refused
};

// ---- Adapters and engines ----

// The adapters to keep: a hardware adapter (or one whose type is unknown) whose statistics
// answered with 1 to 256 engines.
std::vector<GpuAdapter> usable_gpu_adapters(const std::vector<GpuAdapterReading>& readings);

// The GPU state of a new collector over these adapters: the engine list in adapter order, then
// node order, stopping at 65,535 engines.
CollectorGpu collector_gpu(std::vector<GpuAdapter> adapters);

// ---- Per process ----

struct GpuReading {
    uint16_t engine = 0;
    uint64_t running = 0;  // 100 ns units
};

// One pass's GPU update of a cache entry: read the engines of a process with statistics (all of
// them when a full probe is due, else the ones it has used), or, now and then, try to open a
// process without. Does nothing on a PC without engines.
void gpu_update_process(ProcessEntry& entry, const CollectorGpu& gpu, const PassElapsed& elapsed,
                        const GpuSource& source);

// The running times Windows gives for the engines asked for: every engine, or `used` in its
// order. Failed queries and negative times are left out.
std::vector<GpuReading> gpu_engine_readings(const CollectorGpu& gpu, const GpuProcess& process, bool all,
                                            std::span<const uint16_t> used, const GpuSource& source);

// Brings the entry's running times, used engines and shares to the readings. Shares need a
// valid elapsed time and a stored time below the new one; they are at most 1.
void gpu_apply_readings(ProcessEntry& entry, const std::vector<GpuReading>& readings, bool valid, double elapsed);

// The entry's GPU figures in its sample: known when the PC has engines and Windows did not
// refuse the process; the share of its busiest engine; its engine shares.
void set_sample_gpu(ProcessSample& sample, const ProcessEntry& entry, bool pc_has_engines);

// ---- The PC ----

struct GpuLoad {
    bool valid = false;  // the PC has a GPU engine
    float load = 0;      // the busiest engine's share summed over all processes, 0..1
    uint64_t refused = 0;
};

GpuLoad gpu_load(const CollectorGpu& gpu, const ProcessCache& cache);

// The names of one adapter from what it told about itself: "Graphics adapter" and "Engine <n>"
// where it told nothing.
GpuAdapterNames gpu_adapter_names(const GpuAdapterInfo& info, uint32_t node_count);

// The name of an engine kind ("3D", "Video decode", ...); "Engine <node>" for an unknown kind.
std::string gpu_engine_type_name(uint32_t engine_type, uint32_t node);

// The per-engine and per-program lists. Builds the names and segment kinds the first time.
GpuDetail build_gpu_detail(CollectorGpu& gpu, const ProcessCache& cache, const GpuSource& source);
