#pragma once
// Which process the expert view's process pane shows, kept by identity across samples, and the
// one-shot reads started for it. Plain state that the window's view owns; what touches Windows
// (the kept process handle, the reader thread) comes in as functions.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "expert/process_pane.h"
#include "processes/snapshot.h"

struct ShownProcess {
    std::optional<std::string> key;  // its app line, when that line has two or more processes
    uint32_t pid = 0;
    uint64_t start = 0;  // file time; 0 when not known
};

// The kinds of one-shot read.
inline constexpr const char* read_deep = "deep";
inline constexpr const char* read_modules = "modules";
inline constexpr const char* read_handles = "handles";

struct ProcessPaneState {
    std::optional<ShownProcess> shown;
    std::optional<uint32_t> sticky;  // a row click in the pane, kept while the whole line is selected
    std::optional<ProcessExit> exit;
    std::optional<std::pair<uint32_t, ProcessDeepDetails>> deep;
    std::optional<std::pair<uint32_t, uint64_t>> crashes;
    std::optional<std::pair<uint32_t, ModuleListing>> modules;
    std::optional<std::pair<uint32_t, HandlesAnswer>> handles;
    std::set<std::pair<std::string, uint32_t>> pending_reads;
    std::map<uint32_t, uint64_t> start_addresses;
    std::map<uint32_t, std::string> thread_services;
    std::set<uint32_t> asked_threads;
};

// The process list's selection: a line and, when a process row is selected, its pid (else 0).
struct ProcessSelection {
    std::string line_key;
    uint32_t pid = 0;
};

// What the pane needs of Windows for the shown process.
struct ShownProcessAccess {
    // Opens and keeps the process (dropping any kept one); false when it cannot be kept.
    std::function<bool(uint32_t pid, uint64_t start)> keep;
    // The kept process's exit code as Windows gives it (259 while it runs); none when none is
    // kept or it cannot be read.
    std::function<std::optional<uint32_t>()> exit_code;
    std::function<void()> drop;
    std::function<uint64_t()> now;  // file time
};

// Starts one read on the reader thread; false when the thread could not be started.
using ReadStarter = std::function<bool(const std::string& kind, uint32_t pid)>;

// Follows the selection: picks the process to show, keeps it while it runs, keeps an ended one
// with its exit code, and starts its deep read when it becomes shown.
void follow_selection(ProcessPaneState& state, const std::optional<ProcessSelection>& selection,
                      const Snapshot& snapshot, const ShownProcessAccess& access, const ReadStarter& start_read);

// Starts a read unless its result for this pid is there or it is already under way.
void start_deep_read(ProcessPaneState& state, const std::string& kind, uint32_t pid, const ReadStarter& start_read);

// A read's result arrived: stored with its pid, the read no longer pending.
void deep_read_done(ProcessPaneState& state, const std::string& kind, uint32_t pid);

// The read-again action: the lists and thread start addresses are read anew.
void read_again(ProcessPaneState& state);

// Forgets the shown process and everything read for it.
void forget_shown(ProcessPaneState& state, const ShownProcessAccess& access);
