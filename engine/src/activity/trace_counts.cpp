/*
 * Keeps the byte counts a trace's consumer adds to for each event and hands them out in drains.
 * File I/O is named first by file key, then by file object, and otherwise falls to the empty
 * unknown name. It is counted per process and path, while network I/O is counted per process and
 * remote endpoint. Every event bumps the event count before the optional process filter is
 * applied. Drains move the counts out but leave the name maps and the filter in place, and
 * add_trace_counts merges drained batches into running totals.
 */
#include "activity/trace_counts.h"

#include <utility>

namespace {

bool counts_pid(const TraceState& state, uint32_t pid) {
    // An absent filter counts every process, but a present and empty set counts none.
    return !state.pid_filter || state.pid_filter->contains(pid);
}

const SharedText* name_under(const std::unordered_map<uint64_t, SharedText>& names, uint64_t key) {
    const auto found = names.find(key);
    return found == names.end() ? nullptr : &found->second;
}

}  // namespace

std::unordered_set<uint32_t> collect_pid_set(std::span<const uint32_t> ids) {
    return std::unordered_set<uint32_t>(ids.begin(), ids.end());
}

TraceState new_trace_state(const std::optional<std::vector<uint32_t>>& pids) {
    TraceState state;
    if (pids) state.pid_filter = collect_pid_set(*pids);
    return state;
}

SharedTraceState new_shared_trace_state(const std::optional<std::vector<uint32_t>>& pids) {
    auto shared = std::make_shared<LockedTraceState>();
    shared->state = new_trace_state(pids);
    return shared;
}

void remember_file_name(std::unordered_map<uint64_t, SharedText>& names, uint64_t key, std::string name) {
    if (name.empty()) return;
    // At the cap the whole map is dropped, not a single entry, so I/O on files named earlier falls
    // to the unknown name until their names are seen again.
    if (names.size() >= trace_name_cap) names.clear();
    names[key] = std::make_shared<const std::string>(std::move(name));
}

void forget_file_key(TraceState& state, uint64_t key) { state.names_by_key.erase(key); }

void count_file_io(TraceState& state, uint32_t pid, uint64_t file_object, uint64_t file_key, uint64_t bytes,
                   bool is_write) {
    ++state.events;
    if (!counts_pid(state, pid)) return;
    const SharedText* name = name_under(state.names_by_key, file_key);
    if (!name) name = name_under(state.names_by_object, file_object);
    if (!name) name = &state.unknown_name;
    FileCounts& paths = state.files[pid];
    auto found = paths.find(*name);
    if (found == paths.end()) {
        // Once a process has trace_path_cap paths, any new path shares the unknown-name entry.
        // Example: with 2000 paths, a 2001st file's bytes go to the empty path, which then makes
        // 2001 entries.
        const SharedText& key = paths.size() >= trace_path_cap ? state.unknown_name : *name;
        found = paths.try_emplace(key).first;
    }
    (is_write ? found->second.written : found->second.read) += bytes;
}

void count_network_io(TraceState& state, uint32_t pid, uint64_t bytes, const SocketAddress& remote, bool is_send) {
    ++state.events;
    // Pid 0 is never counted, even when there is no filter.
    if (!counts_pid(state, pid) || pid == 0) return;
    NetIo& io = state.network[pid];
    (is_send ? io.sent : io.received) += bytes;
    auto found = io.endpoints.find(remote);
    if (found == io.endpoints.end()) {
        // The process totals above already include these bytes, so past trace_endpoint_cap only
        // the per-address split is lost.
        if (io.endpoints.size() >= trace_endpoint_cap) return;
        found = io.endpoints.try_emplace(remote).first;
    }
    (is_send ? found->second.sent : found->second.received) += bytes;
}

TraceCounts take_trace_counts(TraceState& state) {
    TraceCounts counts;
    counts.files = std::exchange(state.files, {});
    counts.network = std::exchange(state.network, {});
    counts.events = std::exchange(state.events, 0);
    return counts;
}

TraceCounts take_trace_counts(LockedTraceState& shared) {
    const std::lock_guard lock(shared.lock);
    return take_trace_counts(shared.state);
}

void set_trace_pid_filter(LockedTraceState& shared, const std::optional<std::vector<uint32_t>>& pids) {
    const std::lock_guard lock(shared.lock);
    if (pids) {
        shared.state.pid_filter = collect_pid_set(*pids);
    } else {
        shared.state.pid_filter.reset();
    }
}

// Paths and endpoints are merged by value, so equal names from different batches add into one
// entry; the batch is left empty afterwards.
void add_trace_counts(TraceCounts& totals, TraceCounts&& batch) {
    totals.events += batch.events;
    for (auto& [pid, paths] : batch.files) {
        FileCounts& into = totals.files[pid];
        for (auto& [path, io] : paths) {
            FileIo& sum = into[path];
            sum.read += io.read;
            sum.written += io.written;
        }
    }
    for (auto& [pid, io] : batch.network) {
        NetIo& into = totals.network[pid];
        into.sent += io.sent;
        into.received += io.received;
        for (const auto& [endpoint, pair] : io.endpoints) {
            EndpointIo& sum = into.endpoints[endpoint];
            sum.sent += pair.sent;
            sum.received += pair.received;
        }
    }
    batch = {};
}
