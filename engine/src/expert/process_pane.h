#pragma once
// The expert view's process pane: a card of up to 33 facts about one process and its tables
// of threads, loaded files, handles, services and sibling processes.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "activity/handles.h"
#include "base/times.h"
#include "expert/expert_table.h"
#include "processes/snapshot.h"
#include "sys/env.h"
#include "sys/process_deep.h"

// ---- The pane's input ----

struct ProcessExit {
    uint32_t code = 0;
    uint64_t time = 0;  // file time
};

// What the process pane shows. The pointers are absent (null) until their read is done; the
// caller keeps what they point at alive while the pane is built.
struct ProcessPaneInput {
    std::optional<ProcessExit> exit;
    std::optional<uint64_t> crashes;  // problem events of the last 30 days
    const Snapshot* snapshot = nullptr;
    std::map<uint32_t, uint64_t> start_addresses;    // thread id to start address
    std::map<uint32_t, std::string> thread_services;  // thread id to service name
    std::string filter_text;
    std::string tab;  // the requested sub-tab's name
    std::function<std::optional<LocalTime>(uint64_t file_time)> local_time;
    std::optional<std::string> line_key;
    const ProcessDetail* measured = nullptr;  // read only when its pid is `pid`
    const ProcessDeepDetails* deep = nullptr;
    const ModuleListing* modules = nullptr;
    const HandlesAnswer* handles = nullptr;
    const GpuDetail* gpu = nullptr;
    uint32_t pid = 0;
    uint32_t own_pid = 0;
    OwnSystem system = own_system();  // whose facts the texts state: Linux has no sessions 0, pools or cycle counts
};

// Action codes of the pane's buttons.
inline constexpr int32_t action_read_again = 30;
inline constexpr int32_t action_whole_pc = 40;

ExpertTable build_process_pane(const ProcessPaneInput& input);

// The Process sub-tab's facts (or, for a process that is gone, the empty text and the "Ended"
// fact) of the table being built.
void build_process_facts(const ProcessPaneInput& input, ExpertTable& table);

// ---- The words of the facts ----

std::string elevation_text(uint8_t elevated, uint32_t elevation_type);
std::string integrity_text(std::optional<uint32_t> level);
std::string machine_text(std::optional<std::pair<uint16_t, uint16_t>> machine);
std::string protection_text(std::optional<uint8_t> protection);
std::string priority_text(const ProcessDeepDetails& deep);
std::string cores_text(uint64_t process_mask, uint64_t system_mask);

// "{}+0x{}" inside a loaded file, else "0x{}"; 0 gives the empty text.
std::string code_address_text(uint64_t address, const ModuleListing* modules);
