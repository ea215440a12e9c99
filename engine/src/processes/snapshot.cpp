/*
 * Connects a collector to its readings and takes one pass over the PC. system_snapshot_source
 * binds the system readers, and collector_new reads the fixed facts once: Windows folder,
 * processor count and GPU adapters. take_snapshot runs a pass in a set order: timing, process
 * cache, GPU shares, detail, services and hang chains, samples grouped into app lines, then the
 * system totals. Every rate depends on readings the Collector keeps between passes, which the
 * arithmetic helpers at the end update in place.
 */
#include "processes/snapshot.h"

#include <algorithm>
#include <utility>

#include "sys/clock.h"
#include "sys/env.h"

SnapshotSource system_snapshot_source() {
    SnapshotSource source;
    source.clock = monotonic_seconds;
    source.process_list = read_process_list;
    source.facts = system_facts_source();
    source.services = read_services;
    source.windows = walk_windows;
    source.wait_chain = read_wait_chain;
    source.system_times = read_system_times;
    source.memory = read_memory_status;
    source.network_totals = read_network_totals;
    source.gpu = system_gpu_source();
    source.own_pid = current_process_id();
    return source;
}

Collector collector_new(std::shared_ptr<const CardLibrary> cards, SnapshotSource source) {
    Collector c;
    if (own_system() == OwnSystem::Windows) c.windows_dir = windows_folder();
    // This keeps the count handed to pass_timing and the snapshot at least 1, even when
    // processor_count reports 0.
    c.cpu_count = std::max<uint32_t>(processor_count(), 1);
    // A source without an adapters function leaves the collector with no GPU engines, so every
    // later GPU step sees an empty engine list.
    if (source.gpu.adapters) c.gpu = collector_gpu(usable_gpu_adapters(source.gpu.adapters()));
    // This is the zero point of the network timeline: each pass's network reading is timed as
    // seconds since this moment.
    c.created_at = source.clock();
    c.cards = std::move(cards);
    c.source = std::move(source);
    return c;
}

Collector new_collector_with_cards() { return collector_new(load_card_library()); }

Snapshot take_snapshot(Collector& c) {
    const SnapshotSource& source = c.source;
    Snapshot snapshot;

    // The pass's timing: rates only after more than a millisecond since the previous pass.
    const double now = source.clock();
    // On the first pass prev_pass_at is still empty, so pass_timing has no previous time and the
    // pass gives no rates.
    const PassTiming timing = pass_timing(c.pass + 1, c.prev_pass_at, now, c.cpu_count);
    c.prev_pass_at = now;
    c.pass = timing.pass;

    // The process list into the cache: facts and labels are read once, for new processes.
    ProcessList list =
        source.process_list(c.process_buffer, c.details_wanted ? std::optional(c.details_pid) : std::nullopt);
    // Returns whether a new service host appeared, which the services step below uses to read the
    // service list in this same pass.
    const ProcessCacheUpdate update =
        update_process_cache(c.processes, c.version_cache, list.processes, timing, source.facts, *c.cards);

    // GPU use: every entry's engine shares (the entries of ended processes are gone already,
    // with their handles).
    update_gpu_use(c, timing);

    snapshot.process_detail = track_process_detail(c.thread_track, std::move(list.detail), timing);
    // The GPU lists are built only when asked for, and only on a PC that has at least one GPU
    // engine.
    if (c.gpu_details_wanted && !c.gpu.gpu_engines.empty()) {
        snapshot.gpu_detail = build_gpu_detail(c.gpu, c.processes, source.gpu);
    }

    // Services, windows and the wait chains of hung windows.
    if (services_due(c.service_age, update.service_host_started, c.services_needed)) {
        source.services(c.service_map, c.service_age, c.services_needed);
    }
    WindowWalk walk = source.windows();
    update_wait_chains(c.hang_map, walk.hung, c.pass, source.clock(), file_time_now(), source.wait_chain);

    // Samples in cache order, grouped into the app lines.
    PassSamples pass = pass_samples(c, walk);
    // pass_samples has moved the window titles out of walk, so walk's titles are empty from here
    // on.
    snapshot.apps = group_apps(pass.samples, *c.cards, c.windows_dir, pass.own_found, pass.own_session);
    for (const ProcessSample& s : pass.samples) {
        snapshot.io_per_sec += s.io_bytes_per_sec;
        snapshot.write_per_sec += s.write_bytes_per_sec;
    }
    snapshot.process_count = pass.samples.size();
    pass.samples.clear();  // releases the samples' wait chains

    // This call reads the system times and replaces the previous reading kept in the collector.
    snapshot.cpu_busy = cpu_busy_share(c.prev_system_times, source.system_times());
    if (const auto memory = source.memory()) {
        snapshot.mem_total = memory->total;
        snapshot.mem_used = memory_used(*memory);
    }
    const GpuLoad load = gpu_load(c.gpu, c.processes);
    snapshot.gpu_valid = load.valid;
    snapshot.gpu_load = load.load;
    snapshot.gpu_refused = load.refused;

    const std::optional<NetworkTotals> totals = source.network_totals(c.net_interfaces);
    const NetworkRates rates = network_rates(c.net_prev, totals, seconds_since(c.created_at, source.clock()));
    snapshot.net_valid = rates.valid;
    snapshot.net_recv_per_sec = rates.received_per_sec;
    snapshot.net_sent_per_sec = rates.sent_per_sec;

    // The thread and handle totals are summed from the cache entries, because the samples were
    // cleared above.
    for (const auto& [pid, entry] : c.processes) {
        snapshot.thread_total += entry.threads;
        snapshot.handle_total += entry.handles;
    }
    snapshot.cpu_count = c.cpu_count;
    return snapshot;
}

void update_gpu_use(Collector& c, const PassTiming& timing) {
    ++c.gpu.gpu_pass;
    c.pass_elapsed = {timing.elapsed_valid, timing.elapsed};
    for (auto& [pid, entry] : c.processes) gpu_update_process(entry, c.gpu, c.pass_elapsed, c.source.gpu);
}

PassSamples pass_samples(const Collector& c, WindowWalk& walk) {
    PassSamples pass;
    pass.samples.reserve(c.processes.size());
    for (const auto& [pid, entry] : c.processes) {
        ProcessSample s = process_sample(entry);
        // The flag passes on whether the PC has any GPU engine at all.
        set_sample_gpu(s, entry, !c.gpu.gpu_engines.empty());
        if (const auto services = c.service_map.find(pid); services != c.service_map.end()) {
            s.services = services->second;
        }
        if (const auto titles = walk.titles.find(pid); titles != walk.titles.end()) {
            s.window_titles = std::move(titles->second);
        }
        if (const auto hang = c.hang_map.find(pid); hang != c.hang_map.end()) s.wait_chain = hang->second.chain;
        // The own process's session is passed on to group_apps together with whether the process
        // was found.
        if (pid == c.source.own_pid) {
            pass.own_found = true;
            pass.own_session = s.session_id;
        }
        pass.samples.push_back(std::move(s));
    }
    return pass;
}

float cpu_busy_share(std::optional<SystemTimes>& previous, const std::optional<SystemTimes>& now) {
    if (!now) {
        previous.reset();
        return 0;
    }
    float busy = 0;
    // Example: idle grew by 300 while kernel plus user grew by 1000, so busy is 1 - 0.3 = 0.7. The
    // clamp keeps the result between 0 and 1 even if idle grows by more than the total.
    if (previous) {
        const uint64_t idle = counter_delta(now->idle, previous->idle);
        const uint64_t total = counter_delta(now->kernel, previous->kernel) + counter_delta(now->user, previous->user);
        if (total > 0) {
            busy =
                static_cast<float>(std::clamp(1.0 - static_cast<double>(idle) / static_cast<double>(total), 0.0, 1.0));
        }
    }
    previous = now;
    return busy;
}

uint64_t memory_used(const MemoryStatus& memory) { return counter_delta(memory.total, memory.available); }

double seconds_since(double since, double now) { return now > since ? now - since : 0; }

NetworkRates network_rates(NetworkPrevious& previous, const std::optional<NetworkTotals>& totals, double t) {
    NetworkRates rates;
    if (!totals) return rates;
    const double span = t - previous.at;
    // Example: previous reading 1000 bytes received at 10 s, now 5000 bytes at 12 s, which gives
    // 2000 bytes per second. Whether or not the condition holds, the reading below becomes the new
    // baseline.
    if (previous.valid && totals->received >= previous.received && totals->sent >= previous.sent && span > 0.001) {
        rates.valid = true;
        rates.received_per_sec = static_cast<double>(totals->received - previous.received) / span;
        rates.sent_per_sec = static_cast<double>(totals->sent - previous.sent) / span;
    }
    previous = {true, t, totals->received, totals->sent};
    return rates;
}
