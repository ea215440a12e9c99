#pragma once
// The shared wording of process details: who started a process, why it ended, what a thread
// is doing, and a tally of names. Pure functions; the number forms are in base/numbers.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/env.h"

#include "processes/grouping.h"

// One process in the chain of parents.
struct AncestorEntry {
    std::string file_name;  // the name in its facts
    std::string line_name;  // the name of its app line
    std::vector<std::string> services;
    uint64_t start_time = 0;  // file time
    uint32_t pid = 0;
};

struct AncestorChain {
    std::vector<AncestorEntry> entries;  // the process itself first, then its parent, ...
    bool parent_ended = false;           // the last parent looked for is gone (or its pid reused)
    uint32_t missing_parent = 0;         // the pid of the parent looked for last
};

struct NameCount {
    std::string name;
    uint64_t count = 0;
    bool operator==(const NameCount&) const = default;
};

// The process `pid` and its parents in a snapshot's lines: at most 16 entries, never a pid
// twice, stopping at a parent that started after its child (a reused pid).
AncestorChain ancestor_chain(const std::vector<AppGroup>& lines, uint32_t pid);

// One sentence on who started the first process of the chain ("A scheduled task."). On Linux,
// whose stand-in gives the children of process 1 no parent (a process handed to it when the one
// that started it ended among them), a process without one was not started at boot.
std::string start_source_text(const std::vector<AncestorEntry>& entries, bool parent_ended, uint32_t missing_parent,
                              uint32_t own_pid, OwnSystem system);

// An exit code in words ("It crashed: it divided by zero (0xC0000094, integer divide by zero).").
std::string exit_reason_text(int32_t code);

// A thread's state and wait reason (Windows' numbering) in words: "Sleeping (DelayExecution)".
std::string thread_state_text(uint32_t state, uint32_t wait_reason);

// How often each distinct name (byte-equal) occurs, most frequent first, then by name in byte
// order.
std::vector<NameCount> tally_names(const std::vector<std::string_view>& names);

// The same over records with a `name` field.
template <class Record>
std::vector<NameCount> tally_names(const std::vector<Record>& records) {
    std::vector<std::string_view> names;
    names.reserve(records.size());
    for (const Record& r : records) names.push_back(r.name);
    return tally_names(names);
}
