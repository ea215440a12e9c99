#pragma once
// The orders rows are sorted in: the process list's columns, and the lists of the History,
// Disk and network and Rules pages. Each is a strict comes-before test for a stable sort;
// figures compare in the IEEE total order, names ignoring case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processes/grouping.h"

// The name a line is shown under: its second name when it has one, else its name.
std::string_view line_shown_name(const AppGroup& line);

// The name a line is mentioned by outside the list (the tray's tooltip, the live charts, another
// line's process):
// its second name when it has one and the line is not in the Apps category, else its name.
std::string_view line_mention_name(const AppGroup& line);

// The process list's sort column: 0 none, 1 processor, 2 memory, 3 disk, 4 GPU.
enum class SortColumn : uint8_t { None = 0, Processor = 1, Memory = 2, Disk = 3, Gpu = 4 };

// The figure a line or a process sorts by; -1 for GPU without a GPU figure.
double line_sort_figure(const AppGroup& line, SortColumn column);
double member_sort_figure(const ProcessInfo& process, SortColumn column);

// Lines by the column's figure (larger first when descending); equal figures by shown name,
// then by key, both ascending whatever the direction.
bool line_comes_before(const AppGroup& a, const AppGroup& b, SortColumn column, bool descending);
// Processes by the column's figure; equal figures by name, then by pid, ascending.
bool member_comes_before(const ProcessInfo& a, const ProcessInfo& b, SortColumn column, bool descending);

// The Disk and network page's line list: larger disk rate first, then lower-cased shown names
// (each lowered once); equal lines keep their order.
void sort_lines_by_disk(std::vector<const AppGroup*>& lines);

// One line's figures on the History page.
struct HistoryLineFigures {
    bool gpu_known = false;
    float gpu_share = 0;  // 0..1
    uint64_t memory = 0;  // bytes
    double disk = 0;      // bytes per second
    uint32_t position = 0;
    float cpu_share = 0;  // 0..1
};
// Busy before idle, then processor, disk, GPU and memory, larger first, then position.
bool order_history_lines(const HistoryLineFigures& a, const HistoryLineFigures& b);

// One activity row of the Disk and network page: its line, two amounts and a count.
struct ActivityRowFigures {
    const AppGroup* line = nullptr;
    double first = 0;
    double second = 0;
    uint64_t count = 0;
};
// The larger sum of the two amounts first, then the larger count, then lower-cased shown names.
bool order_activity_rows(const ActivityRowFigures& a, const ActivityRowFigures& b);

// One app of the rule editor's list.
struct RuleAppEntry {
    std::string name;  // the line's display name
    AppKind category = AppKind::Apps;
    std::string key;
};
// Apps, then background, then Windows; then lower-cased names.
bool order_rule_apps(const RuleAppEntry& a, const RuleAppEntry& b);
