#pragma once
// What a kernel trace counts per process: bytes read and written per file, bytes sent and
// received per remote address; the record the trace's consumer counts into, and the drained
// result.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/socket_address.h"

// A file name shared by the name maps and the counts.
using SharedText = std::shared_ptr<const std::string>;

// Hashes and compares shared texts by their bytes.
struct SharedTextHash {
    size_t operator()(const SharedText& text) const { return std::hash<std::string>()(*text); }
};
struct SharedTextEqual {
    bool operator()(const SharedText& a, const SharedText& b) const { return a == b || *a == *b; }
};

struct FileIo {
    uint64_t read = 0;
    uint64_t written = 0;
    bool operator==(const FileIo&) const = default;
};

struct EndpointIo {
    uint64_t sent = 0;
    uint64_t received = 0;
    bool operator==(const EndpointIo&) const = default;
};

struct NetIo {
    uint64_t sent = 0;
    uint64_t received = 0;
    std::map<SocketAddress, EndpointIo> endpoints;
    bool operator==(const NetIo&) const = default;
};

// Per process, per kernel path (\Device\...; the empty path for files whose name was never
// seen).
using FileCounts = std::unordered_map<SharedText, FileIo, SharedTextHash, SharedTextEqual>;
using TraceFiles = std::unordered_map<uint32_t, FileCounts>;
using TraceNetwork = std::unordered_map<uint32_t, NetIo>;

struct TraceCounts {
    TraceFiles files;
    TraceNetwork network;
    uint64_t events = 0;  // events counted since the previous drain
};

inline constexpr size_t trace_name_cap = 50000;
inline constexpr size_t trace_path_cap = 2000;
inline constexpr size_t trace_endpoint_cap = 500;

struct TraceState {
    std::unordered_map<uint64_t, SharedText> names_by_object;
    std::unordered_map<uint64_t, SharedText> names_by_key;
    TraceFiles files;
    TraceNetwork network;
    uint64_t events = 0;
    SharedText unknown_name = std::make_shared<const std::string>();
    std::optional<std::unordered_set<uint32_t>> pid_filter;  // absent: every process counts
};

// A TraceState behind its lock, shared by a session's owner and its consumer thread.
struct LockedTraceState {
    std::mutex lock;
    TraceState state;
};
using SharedTraceState = std::shared_ptr<LockedTraceState>;

std::unordered_set<uint32_t> collect_pid_set(std::span<const uint32_t> ids);

// Empty counts; the filter holds the listed ids when a list is given, even an empty one.
TraceState new_trace_state(const std::optional<std::vector<uint32_t>>& pids);
SharedTraceState new_shared_trace_state(const std::optional<std::vector<uint32_t>>& pids);

// The operations the consumer performs for an event (the caller holds the lock).
void remember_file_name(std::unordered_map<uint64_t, SharedText>& names, uint64_t key, std::string name);
void forget_file_key(TraceState& state, uint64_t key);
void count_file_io(TraceState& state, uint32_t pid, uint64_t file_object, uint64_t file_key, uint64_t bytes,
                   bool is_write);
void count_network_io(TraceState& state, uint32_t pid, uint64_t bytes, const SocketAddress& remote, bool is_send);

// Moves the counts out (the names and the filter stay), under the lock.
TraceCounts take_trace_counts(LockedTraceState& shared);
TraceCounts take_trace_counts(TraceState& state);
// Replaces whom the state counts, under the lock.
void set_trace_pid_filter(LockedTraceState& shared, const std::optional<std::vector<uint32_t>>& pids);

// Adds a batch into running totals; 64-bit additions that wrap, no caps.
void add_trace_counts(TraceCounts& totals, TraceCounts&& batch);
