#pragma once
// Small app lines and snapshots for the process list's tests and benchmark.

#include <cstdint>
#include <string>
#include <vector>

#include "processes/snapshot.h"

inline ProcessInfo sample_process(std::string name, uint32_t pid, float cpu = 0, uint64_t bytes = 0) {
    ProcessInfo process;
    // Built in place: GCC 12 at -O1 misreads a moved-in temporary here as a bounds overrun.
    process.detail = name;
    process.detail += " process";
    process.name = std::move(name);
    process.pid = pid;
    process.parent_pid = 1;
    process.start_time = 1000 + pid;
    process.cpu_share = cpu;
    process.private_bytes = bytes;
    return process;
}

// A line whose figures are its processes' sums and whose lead is its first process.
inline AppGroup sample_line(std::string key, std::string name, AppKind kind, std::vector<ProcessInfo> members) {
    AppGroup line;
    line.key = std::move(key);
    line.name = std::move(name);
    line.description = line.name + " line";
    line.kind = kind;
    line.members = std::move(members);
    line.lead_pid = line.members.empty() ? 0 : line.members.front().pid;
    for (const ProcessInfo& process : line.members) {
        line.cpu_share += process.cpu_share;
        line.private_bytes += process.private_bytes;
        line.io_bytes_per_sec += process.io_bytes_per_sec;
    }
    return line;
}

inline Snapshot sample_snapshot(std::vector<AppGroup> lines) {
    Snapshot snapshot;
    snapshot.apps = std::move(lines);
    for (const AppGroup& line : snapshot.apps) snapshot.process_count += line.members.size();
    return snapshot;
}
