#include "expert/whole_pc.h"

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/unicode.h"
#include "sys/env.h"
#include "sys/folder_list.h"

std::string_view repair_question(uint8_t tool) {
    switch (tool) {
        case 0:
            return "Restart Explorer? The taskbar, the desktop and folder windows close and come back in a few "
                   "seconds. Programs keep running.";
        case 1:
            return "Restart the audio service? Sound stops for a moment, then comes back. It often fixes sound that "
                   "went quiet. Needs administrator rights.";
        default:
            return "Reset the graphics driver? The screen goes dark for a moment and Windows beeps. Programs keep "
                   "running. The keys Win+Ctrl+Shift+B do the same.";
    }
}

std::string_view repair_label(uint8_t tool) {
    switch (tool) {
        case 0: return "Restart Explorer";
        case 1: return "Restart audio";
        default: return "Reset graphics driver";
    }
}

namespace {

// The part of a question after its first "?", without the white space around it.
std::string after_question(std::string_view question) {
    const size_t mark = question.find('?');
    return std::string(trim_white_space(mark == std::string_view::npos ? question : question.substr(mark + 1)));
}

}  // namespace

ExpertTable whole_pc_card(const Snapshot& sample, const ExpertState& state, uint32_t own_pid, uint64_t search_filters,
                          bool repairs) {
    ExpertTable table;
    table.title = "This PC";
    if (state.frozen) table.lead = "The list is frozen.";
    auto fact = [&](std::string label, std::string value) { table.facts.push_back({std::move(label), std::move(value), 0}); };
    fact("Processes", thousands_text(sample.process_count));
    fact("Threads", thousands_text(sample.thread_total));
    fact("Handles", thousands_text(sample.handle_total));
    fact("Logical processors", std::to_string(sample.cpu_count));
    fact("Varnoke's process id", std::to_string(own_pid));
    fact("Filters in the search", search_filters == 0 ? std::string("None") : std::to_string(search_filters));
    fact("Search filters",
         "cpu>20, gpu>5 (percent), mem>500 (MB, or 1gb), disk>1 (MB a second), threads>100, handles>1000, "
         "name:chrome, path:temp, pid:1234, parent:1234. Mix them with words.");
    fact("Point at a window",
         "Press the button, drag onto any window and let go: its program's card opens with End ready.");
    fact("Freeze the list", "Stops the lines moving while you read. Figures stay as they were until you unfreeze.");
    if (!repairs) fact("Repairs", no_repairs_text);
    for (uint8_t tool = 0; repairs && tool < 3; ++tool)
        fact(std::string(repair_label(tool)), after_question(repair_question(tool)));

    if (repairs && state.pending_tool) {
        const uint8_t tool = *state.pending_tool;
        table.summary = repair_question(tool);
        table.buttons = {{std::string(repair_label(tool)), action_go_ahead, true}, {"Cancel", action_cancel, false}};
        return table;
    }
    table.summary = state.notice;
    table.buttons = {{state.frozen ? "Unfreeze the list" : "Freeze the list", action_freeze, state.frozen.has_value()}};
    for (uint8_t tool = 0; repairs && tool < 3; ++tool)
        table.buttons.push_back({std::string(repair_label(tool)), action_ask_repair + tool, false});
    table.idle = true;
    return table;
}

PickedWindowChoice identify_picked_window(ExpertState& state, const Snapshot* sample, uint64_t window, uint32_t pid,
                                          uint32_t own_pid, uint64_t main_window) {
    PickedWindowChoice choice;
    if (pid == own_pid || (main_window != 0 && window == main_window)) {
        state.notice = "That is Varnoke's own window.";
        choice.requests.rebuild = true;
        return choice;
    }
    if (!sample) return choice;
    for (const AppGroup& line : sample->apps)
        for (const ProcessInfo& p : line.members)
            if (p.pid == pid) {
                choice.line_key = line.key;
                if (line.members.size() >= 2) {
                    choice.expand = true;
                    choice.pid = pid;
                }
                return choice;
            }
    return choice;
}

const ProcessInfo* find_memory_compression(const std::vector<AppGroup>& lines) {
    for (const AppGroup& line : lines)
        for (const ProcessInfo& p : line.members)
            if (ascii_iequals(p.facts ? p.facts->name : p.name, "Memory Compression")) return &p;
    return nullptr;
}

namespace {

uint64_t file_size(const std::string& folder, std::string_view name) {
    const auto listing = list_folder(folder);
    if (!listing) return 0;
    for (const FolderEntry& e : *listing)
        if (!e.is_folder && e.name == name) return e.size;
    return 0;
}

}  // namespace

std::vector<DataFolderEntry> data_folder_sizes(const std::optional<std::string>& data_folder) {
    if (!data_folder) return {};
    const std::string& folder = *data_folder;
    uint64_t history = 0;
    if (const auto listing = list_folder(join_path(folder, "history")))
        for (const FolderEntry& e : *listing) history += e.size;
    return {{"History", history},
            {"Action log", file_size(folder, "actions.log")},
            {"Rules", file_size(folder, "rules.txt")},
            {"Settings", file_size(folder, "settings.txt")}};
}
