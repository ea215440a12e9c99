#pragma once
// The card the Monitor and Now pages show while no process is shown, the window picker's
// decision, and the small look-ups other panes use (the Memory Compression process, the data
// folder's sizes).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expert/controller.h"
#include "expert/costs_pane.h"
#include "expert/expert_table.h"
#include "processes/snapshot.h"

// The three repairs' questions: 0 Explorer, 1 the audio service, 2 the graphics driver.
std::string_view repair_question(uint8_t tool);

// The repairs' button labels.
std::string_view repair_label(uint8_t tool);

// The PC's totals, the search filters, the picker, freezing and the three repairs with their
// confirmation. `search_filters` is the number of resource filters in the parsed search box.
// Without `repairs` (the system has no Explorer, audio service or graphics driver of Windows'
// to mend) no repair is offered, and one fact says why.
ExpertTable whole_pc_card(const Snapshot& sample, const ExpertState& state, uint32_t own_pid, uint64_t search_filters,
                          bool repairs);

// The fact that stands for the repairs where the system has none of them.
constexpr const char* no_repairs_text =
    "Restarting Explorer or the audio service and resetting the graphics driver mend parts of Windows, which this "
    "system does not have.";

// What the window picker's answer leads to. With `line_key` set, the caller switches to page 0,
// expands the line when `expand` says so and selects it (with `pid`, or the line alone when 0)
// at detail tab 1.
struct PickedWindowChoice {
    ExpertRequests requests;
    std::optional<std::string> line_key;
    uint32_t pid = 0;
    bool expand = false;
};

// The program's own window (by pid, or the main window's handle) only sets the notice; another
// program's is looked up in the sample's lines; a pid in no line leads nowhere.
PickedWindowChoice identify_picked_window(ExpertState& state, const Snapshot* sample, uint64_t window, uint32_t pid,
                                          uint32_t own_pid, uint64_t main_window);

// The first process, by line and then member order, whose file name is "Memory Compression"
// in any ASCII case.
const ProcessInfo* find_memory_compression(const std::vector<AppGroup>& lines);

// "History" (the entries directly in the history folder), "Action log", "Rules", "Settings";
// empty when there is no data folder. What cannot be read counts 0.
std::vector<DataFolderEntry> data_folder_sizes(const std::optional<std::string>& data_folder);
