#pragma once
// The "--nerd-check <pid>" console mode: what the expert view shows about one running process.

#include <map>
#include <string>
#include <vector>

#include "processes/snapshot.h"
#include "sys/process_deep.h"

// The process id after "--nerd-check": decimal digits with an optional leading "+", fitting
// 32 bits; none when it is missing or malformed.
std::optional<uint32_t> process_check_pid(const std::vector<std::string>& args);

// Where the process sits, who started it and its parents, each line ended by a line feed;
// none when no member of the snapshot's lines has the pid.
std::optional<std::string> process_check_text(const Snapshot& snapshot, uint32_t pid, uint32_t own_pid);

// What the check reads of the process beyond the snapshot.
struct ProcessCheckReads {
    ProcessDeepDetails deep;
    std::map<uint32_t, uint64_t> start_addresses;
    ModuleListing modules;
    std::optional<std::map<uint32_t, std::string>> service_tags;  // read when it hosts services
};

// Its user, integrity, kind and working folder; then, with the snapshot's detail of it, its
// first 10 threads, its module count and how many service tags were read.
std::string process_check_details_text(const ProcessCheckReads& reads, const ProcessDetail* detail);

// Takes two samples 500 ms apart, asking for the process's detail, and prints its check.
// Gives 0, 1 when the process is not running (or output fails), 2 for a missing or malformed
// id (printing nothing). "--handles" adds the process's open handles.
int run_process_check(const std::vector<std::string>& args);
