/*
 * FakeGpu keeps adapters and per-process figures in maps a test fills, and source() wraps them in
 * GpuSource callbacks that capture this, so the FakeGpu must outlive the source. Lookups go by
 * LUID and, for per-process figures, by the pid in the Process this fake opened; a missing entry
 * makes that query return nullopt. Counters of opens, node queries, info reads and live process
 * handles let tests check how often the code under test asks and whether it lets go.
 */
#pragma once
// Test helper: graphics adapters whose every statistic a test sets, behind a GpuSource.

#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "processes/gpu.h"

struct FakeGpu {
    struct Adapter {
        GpuLuid luid;
        std::optional<uint32_t> type = 1;  // render support, not software
        std::optional<GpuAdapterStatistics> statistics;
        GpuAdapterInfo info;
        std::vector<std::optional<uint32_t>> apertures;  // per segment; none: the query fails
    };
    std::vector<Adapter> adapters;
    std::map<uint32_t, uint32_t> open_errors;  // pid: the error its opening fails with
    // Running time (100 ns units) and committed bytes by pid, adapter LUID (low part) and node or
    // segment; a missing one fails its query.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int64_t> times;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint64_t> committed;
    int live_handles = 0;
    int opens = 0;
    int node_queries = 0;
    int info_reads = 0;

    // Raises the shared live count on creation and lowers it on destruction, so live_handles shows
    // how many opened processes are still held.
    struct Process final : GpuProcess {
        Process(uint32_t pid, int& live) : pid(pid), live(live) { ++live; }
        ~Process() override { --live; }
        uint32_t pid;
        int& live;
    };

    // An adapter with `nodes` engines and two segments, the second an aperture.
    void add_adapter(uint32_t luid_low, uint32_t nodes) {
        Adapter a;
        a.luid = {luid_low, 0};
        a.statistics = GpuAdapterStatistics{2, nodes};
        // Segment 0 answers 0 and segment 1 answers 1 to the aperture query.
        a.apertures = {0u, 1u};
        adapters.push_back(a);
    }

    const Adapter* find(GpuLuid luid) const {
        for (const Adapter& a : adapters) {
            if (a.luid == luid) return &a;
        }
        return nullptr;
    }

    GpuSource source() {
        GpuSource s;
        s.adapters = [this] {
            std::vector<GpuAdapterReading> readings;
            for (const Adapter& a : adapters) readings.push_back({a.luid, a.type, a.statistics});
            return readings;
        };
        s.adapter_info = [this](GpuLuid luid, uint32_t) {
            ++info_reads;
            const Adapter* a = find(luid);
            return a ? a->info : GpuAdapterInfo{};
        };
        s.adapter_statistics = [this](GpuLuid luid) {
            const Adapter* a = find(luid);
            return a ? a->statistics : std::nullopt;
        };
        s.segment_aperture = [this](GpuLuid luid, uint32_t segment) -> std::optional<uint32_t> {
            const Adapter* a = find(luid);
            // A segment past the list, or an unknown LUID, fails the query.
            return a && segment < a->apertures.size() ? a->apertures[segment] : std::nullopt;
        };
        s.open_process = [this](uint32_t pid, uint64_t) {
            ++opens;
            GpuProcessOpen opened;
            // A pid in open_errors gets only the error and no process; the open still counts.
            if (const auto error = open_errors.find(pid); error != open_errors.end()) {
                opened.error = error->second;
            } else {
                opened.process = std::make_unique<Process>(pid, live_handles);
            }
            return opened;
        };
        s.process_node_time = [this](const GpuProcess& p, GpuLuid luid, uint32_t node) -> std::optional<int64_t> {
            ++node_queries;
            // The cast relies on p having come from this source's open_process.
            const auto found = times.find({static_cast<const Process&>(p).pid, luid.low, node});
            return found == times.end() ? std::nullopt : std::optional(found->second);
        };
        s.process_segment_bytes = [this](const GpuProcess& p, GpuLuid luid,
                                         uint32_t segment) -> std::optional<uint64_t> {
            const auto found = committed.find({static_cast<const Process&>(p).pid, luid.low, segment});
            return found == committed.end() ? std::nullopt : std::optional(found->second);
        };
        return s;
    }
};
