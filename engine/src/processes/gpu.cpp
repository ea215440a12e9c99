#include "processes/gpu.h"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <utility>

#include "base/numbers.h"

namespace {

constexpr uint32_t max_nodes_per_adapter = 256;
constexpr size_t max_engines = 65'535;
constexpr uint32_t max_segments_per_adapter = 64;

// Probes are spread over the passes by pid: 10 to 19 passes after a probe, 60 to 119 after the
// process could not be opened.
uint64_t next_probe_after_open(uint64_t pass, uint32_t pid) { return pass + (pid / 4) % 10 + 10; }
uint64_t next_probe_after_refusal(uint64_t pass, uint32_t pid) { return pass + (pid / 4) % 60 + 60; }

std::string numbered_engine(uint32_t node) { return fmt::format("Engine {}", node); }

const std::string& adapter_name_of(const std::vector<GpuAdapterNames>& names, uint32_t adapter) {
    static const std::string unnamed = "Graphics adapter";
    return adapter < names.size() ? names[adapter].adapter_name : unnamed;
}

std::string engine_name_of(const CollectorGpu& gpu, uint16_t engine) {
    if (engine >= gpu.gpu_engines.size()) return numbered_engine(engine);
    const GpuEngine& e = gpu.gpu_engines[engine];
    if (gpu.gpu_names && e.adapter < gpu.gpu_names->size()) {
        const auto& engine_names = (*gpu.gpu_names)[e.adapter].engine_names;
        if (e.node < engine_names.size()) return engine_names[e.node];
    }
    return numbered_engine(e.node);
}

void build_names(CollectorGpu& gpu, const GpuSource& source) {
    std::vector<GpuAdapterNames> names;
    gpu.segment_apertures.clear();
    for (const GpuAdapter& adapter : gpu.gpu_adapters) {
        names.push_back(gpu_adapter_names(source.adapter_info(adapter.luid(), adapter.node_count), adapter.node_count));
        std::vector<bool> apertures;
        if (const auto statistics = source.adapter_statistics(adapter.luid())) {
            const uint32_t segments = std::min(statistics->segment_count, max_segments_per_adapter);
            for (uint32_t s = 0; s < segments; ++s) {
                const auto aperture = source.segment_aperture(adapter.luid(), s);
                apertures.push_back(aperture && *aperture != 0);
            }
        }
        gpu.segment_apertures.push_back(std::move(apertures));
    }
    gpu.gpu_names = std::move(names);
}

// A process's committed GPU memory per adapter.
struct CommittedBytes {
    std::vector<uint64_t> dedicated;
    std::vector<uint64_t> shared;
};

CommittedBytes committed_bytes(const CollectorGpu& gpu, const ProcessEntry& entry, const GpuSource& source) {
    CommittedBytes bytes;
    bytes.dedicated.assign(gpu.gpu_adapters.size(), 0);
    bytes.shared.assign(gpu.gpu_adapters.size(), 0);
    if (!entry.gpu_handle) return bytes;
    for (size_t a = 0; a < gpu.gpu_adapters.size() && a < gpu.segment_apertures.size(); ++a) {
        const std::vector<bool>& apertures = gpu.segment_apertures[a];
        for (uint32_t s = 0; s < apertures.size(); ++s) {
            const auto committed = source.process_segment_bytes(*entry.gpu_handle, gpu.gpu_adapters[a].luid(), s);
            if (!committed) continue;
            uint64_t& sum = apertures[s] ? bytes.shared[a] : bytes.dedicated[a];
            sum = saturating_add(sum, *committed);
        }
    }
    return bytes;
}

std::optional<GpuProgramRow> program_row(const CollectorGpu& gpu, const ProcessEntry& entry,
                                         const GpuSource& source) {
    const CommittedBytes bytes = committed_bytes(gpu, entry, source);
    GpuProgramRow row;
    const std::vector<GpuAdapterNames>& names = *gpu.gpu_names;
    for (size_t a = 0; a < gpu.gpu_adapters.size(); ++a) {
        if (bytes.dedicated[a] == 0 && bytes.shared[a] == 0) continue;
        row.adapters.push_back(adapter_name_of(names, static_cast<uint32_t>(a)));
        row.dedicated_bytes = saturating_add(row.dedicated_bytes, bytes.dedicated[a]);
        row.shared_bytes = saturating_add(row.shared_bytes, bytes.shared[a]);
    }
    if (entry.gpu_shares.empty() && row.adapters.empty()) return std::nullopt;

    for (const auto& [engine, share] : entry.gpu_shares) {
        if (engine < gpu.gpu_engines.size()) {
            const std::string& name = adapter_name_of(names, gpu.gpu_engines[engine].adapter);
            if (!name.empty() && std::find(row.adapters.begin(), row.adapters.end(), name) == row.adapters.end()) {
                row.adapters.push_back(name);
            }
        }
        row.engines.push_back({engine_name_of(gpu, engine), share});
    }
    std::stable_sort(row.engines.begin(), row.engines.end(), [](const EngineShare& a, const EngineShare& b) {
        return std::strong_order(b.share, a.share) < 0;
    });
    row.pid = entry.pid;
    return row;
}

// The shares of every entry summed per engine.
std::vector<float> engine_sums(const CollectorGpu& gpu, const ProcessCache& cache) {
    std::vector<float> sums(gpu.gpu_engines.size(), 0.0f);
    for (const auto& [pid, entry] : cache) {
        for (const auto& [engine, share] : entry.gpu_shares) {
            if (engine < sums.size()) sums[engine] += share;
        }
    }
    return sums;
}

float clamped_share(float share) { return share > 1.0f ? 1.0f : (share > 0.0f ? share : 0.0f); }

uint64_t refused_count(const ProcessCache& cache) {
    return static_cast<uint64_t>(
        std::count_if(cache.begin(), cache.end(), [](const auto& item) { return item.second.gpu_refused; }));
}

}  // namespace

GpuSource system_gpu_source() {
    GpuSource source;
    source.adapters = read_gpu_adapters;
    source.adapter_info = read_gpu_adapter_info;
    source.adapter_statistics = query_gpu_adapter_statistics;
    source.segment_aperture = query_gpu_segment_aperture;
    source.open_process = open_process_for_gpu;
    source.process_node_time = query_gpu_process_node_time;
    source.process_segment_bytes = query_gpu_process_segment_bytes;
    return source;
}

std::vector<GpuAdapter> usable_gpu_adapters(const std::vector<GpuAdapterReading>& readings) {
    std::vector<GpuAdapter> adapters;
    for (const GpuAdapterReading& r : readings) {
        const bool software = r.adapter_type && (*r.adapter_type & gpu_software_device_flag) != 0;
        if (software || !r.statistics) continue;
        const uint32_t nodes = r.statistics->node_count;
        if (nodes < 1 || nodes > max_nodes_per_adapter) continue;
        adapters.push_back({r.luid.low, r.luid.high, nodes});
    }
    return adapters;
}

CollectorGpu collector_gpu(std::vector<GpuAdapter> adapters) {
    CollectorGpu gpu;
    for (const GpuAdapter& adapter : adapters) {
        if (gpu.gpu_engines.size() + adapter.node_count > max_engines) break;
        const auto adapter_index = static_cast<uint32_t>(gpu.gpu_adapters.size());
        gpu.adapter_first_engine.push_back(static_cast<uint16_t>(gpu.gpu_engines.size()));
        for (uint32_t node = 0; node < adapter.node_count; ++node) gpu.gpu_engines.push_back({adapter_index, node});
        gpu.gpu_adapters.push_back(adapter);
    }
    return gpu;
}

void gpu_update_process(ProcessEntry& entry, const CollectorGpu& gpu, const PassElapsed& elapsed,
                        const GpuSource& source) {
    if (gpu.gpu_engines.empty()) return;
    if (entry.gpu_handle) {
        const bool full = gpu.gpu_pass >= entry.gpu_next_probe;
        const auto readings = gpu_engine_readings(gpu, *entry.gpu_handle, full, entry.gpu_used_engines, source);
        if (full) entry.gpu_next_probe = next_probe_after_open(gpu.gpu_pass, entry.pid);
        gpu_apply_readings(entry, readings, elapsed.valid, elapsed.seconds);
        return;
    }

    entry.gpu_shares.clear();
    if (gpu.gpu_pass < entry.gpu_next_probe) return;
    GpuProcessOpen opened = source.open_process(entry.pid, entry.start_time);
    if (!opened.process) {
        entry.gpu_refused = opened.error == gpu_access_denied;
        entry.gpu_next_probe = next_probe_after_refusal(gpu.gpu_pass, entry.pid);
        return;
    }
    entry.gpu_refused = false;
    entry.gpu_next_probe = next_probe_after_open(gpu.gpu_pass, entry.pid);
    for (size_t a = 0; a < gpu.gpu_adapters.size(); ++a) {
        const GpuEngine& first = gpu.gpu_engines[gpu.adapter_first_engine[a]];
        const auto running = source.process_node_time(*opened.process, gpu.gpu_adapters[a].luid(), first.node);
        if (!running || *running < 0) continue;
        // The process has statistics: keep it open. This first reading only records its times.
        entry.gpu_handle = std::move(opened.process);
        entry.gpu_running.clear();
        entry.gpu_used_engines.clear();
        gpu_apply_readings(entry, gpu_engine_readings(gpu, *entry.gpu_handle, true, {}, source), false, 0);
        return;
    }
    // No adapter has statistics for it: the handle closes here.
}

std::vector<GpuReading> gpu_engine_readings(const CollectorGpu& gpu, const GpuProcess& process, bool all,
                                            std::span<const uint16_t> used, const GpuSource& source) {
    std::vector<GpuReading> readings;
    auto read = [&](uint16_t engine) {
        if (engine >= gpu.gpu_engines.size()) return;
        const GpuEngine& e = gpu.gpu_engines[engine];
        const auto running = source.process_node_time(process, gpu.gpu_adapters[e.adapter].luid(), e.node);
        if (running && *running >= 0) readings.push_back({engine, static_cast<uint64_t>(*running)});
    };
    if (all) {
        for (size_t engine = 0; engine < gpu.gpu_engines.size(); ++engine) read(static_cast<uint16_t>(engine));
    } else {
        for (uint16_t engine : used) read(engine);
    }
    return readings;
}

void gpu_apply_readings(ProcessEntry& entry, const std::vector<GpuReading>& readings, bool valid, double elapsed) {
    entry.gpu_shares.clear();
    for (const GpuReading& r : readings) {
        auto& used = entry.gpu_used_engines;
        if (r.running != 0 && std::find(used.begin(), used.end(), r.engine) == used.end()) used.push_back(r.engine);

        auto stored = std::find_if(entry.gpu_running.begin(), entry.gpu_running.end(),
                                   [&](const auto& item) { return item.first == r.engine; });
        if (stored == entry.gpu_running.end()) {
            entry.gpu_running.emplace_back(r.engine, r.running);
            continue;
        }
        if (valid && elapsed > 0 && stored->second < r.running) {
            const double share =
                std::min(1.0, static_cast<double>(r.running - stored->second) / (10'000'000.0 * elapsed));
            if (share > 0) entry.gpu_shares.emplace_back(r.engine, static_cast<float>(share));
        }
        stored->second = r.running;
    }
}

void set_sample_gpu(ProcessSample& sample, const ProcessEntry& entry, bool pc_has_engines) {
    sample.gpu_known = pc_has_engines && !entry.gpu_refused;
    sample.gpu_share = 0;
    for (const auto& [engine, share] : entry.gpu_shares) sample.gpu_share = std::max(sample.gpu_share, share);
    sample.gpu_engines = entry.gpu_shares;
}

GpuLoad gpu_load(const CollectorGpu& gpu, const ProcessCache& cache) {
    GpuLoad load;
    if (gpu.gpu_engines.empty()) return load;
    load.valid = true;
    for (float sum : engine_sums(gpu, cache)) {
        if (sum == sum && sum > load.load) load.load = sum;  // a not-a-number sum is ignored
    }
    load.load = clamped_share(load.load);
    load.refused = refused_count(cache);
    return load;
}

std::string gpu_engine_type_name(uint32_t engine_type, uint32_t node) {
    switch (engine_type) {
    case 1:
        return "3D";
    case 2:
        return "Video decode";
    case 3:
        return "Video encode";
    case 4:
        return "Video processing";
    case 5:
        return "Scene assembly";
    case 6:
        return "Copy";
    case 7:
        return "Overlay";
    case 8:
        return "Crypto";
    default:
        return numbered_engine(node);
    }
}

GpuAdapterNames gpu_adapter_names(const GpuAdapterInfo& info, uint32_t node_count) {
    GpuAdapterNames names;
    names.adapter_name =
        info.opened && info.adapter_name && !info.adapter_name->empty() ? *info.adapter_name : "Graphics adapter";
    for (uint32_t node = 0; node < node_count; ++node) {
        const std::optional<GpuNodeMetadata> metadata =
            info.opened && node < info.nodes.size() ? info.nodes[node] : std::nullopt;
        if (!metadata) {
            names.engine_names.push_back(numbered_engine(node));
        } else if (!metadata->friendly_name.empty()) {
            names.engine_names.push_back(metadata->friendly_name);
        } else {
            names.engine_names.push_back(gpu_engine_type_name(metadata->engine_type, node));
        }
    }
    return names;
}

GpuDetail build_gpu_detail(CollectorGpu& gpu, const ProcessCache& cache, const GpuSource& source) {
    if (!gpu.gpu_names) build_names(gpu, source);
    GpuDetail detail;
    const std::vector<float> sums = engine_sums(gpu, cache);
    for (size_t engine = 0; engine < gpu.gpu_engines.size(); ++engine) {
        detail.engines.push_back({adapter_name_of(*gpu.gpu_names, gpu.gpu_engines[engine].adapter),
                                  engine_name_of(gpu, static_cast<uint16_t>(engine)), clamped_share(sums[engine])});
    }
    for (const auto& [pid, entry] : cache) {
        if (auto row = program_row(gpu, entry, source)) detail.programs.push_back(std::move(*row));
    }
    std::sort(detail.programs.begin(), detail.programs.end(), [](const GpuProgramRow& a, const GpuProgramRow& b) {
        const float share_a = a.engines.empty() ? 0.0f : a.engines.front().share;
        const float share_b = b.engines.empty() ? 0.0f : b.engines.front().share;
        if (const auto order = std::strong_order(share_b, share_a); order != 0) return order < 0;
        if (a.dedicated_bytes != b.dedicated_bytes) return a.dedicated_bytes > b.dedicated_bytes;
        return a.pid < b.pid;
    });
    detail.refused = refused_count(cache);
    return detail;
}
