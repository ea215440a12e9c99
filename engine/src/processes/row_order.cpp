#include "processes/row_order.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/unicode.h"
#include "base/wording.h"

namespace {

// A double's place in the IEEE total order.
int64_t total_key(double value) {
    const auto bits = std::bit_cast<int64_t>(value);
    return bits < 0 ? bits ^ std::numeric_limits<int64_t>::max() : bits;
}

// -1, 0 or 1 as the first figure is smaller, equal or larger in the total order.
int compare_figures(double a, double b) {
    const int64_t x = total_key(a);
    const int64_t y = total_key(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool figure_decides(double a, double b, bool descending, bool& before) {
    const int order = compare_figures(a, b);
    if (order == 0) return false;
    before = descending ? order > 0 : order < 0;
    return true;
}

bool is_idle(const HistoryLineFigures& f) {
    const bool gpu_idle = !f.gpu_known || static_cast<double>(f.gpu_share) * 100 < 0.05;
    return static_cast<double>(f.cpu_share) * 100 < 0.05 && f.disk / 1'048'576 < 0.05 && gpu_idle;
}

bool lower_names_before(std::string_view a, std::string_view b) { return unicode_lower(a) < unicode_lower(b); }

}  // namespace

std::string_view line_shown_name(const AppGroup& line) { return line.subtitle ? *line.subtitle : line.name; }

std::string_view line_mention_name(const AppGroup& line) {
    return line.subtitle && !line.subtitle->empty() && line.kind != AppKind::Apps ? *line.subtitle : line.name;
}

double line_sort_figure(const AppGroup& line, SortColumn column) {
    switch (column) {
    case SortColumn::Processor: return line.cpu_share;
    case SortColumn::Memory: return static_cast<double>(line.private_bytes);
    case SortColumn::Disk: return line.io_bytes_per_sec;
    case SortColumn::Gpu: return line.gpu_share ? static_cast<double>(*line.gpu_share) : -1.0;
    case SortColumn::None: break;
    }
    return 0;
}

double member_sort_figure(const ProcessInfo& process, SortColumn column) {
    switch (column) {
    case SortColumn::Processor: return process.cpu_share;
    case SortColumn::Memory: return static_cast<double>(process.private_bytes);
    case SortColumn::Disk: return process.io_bytes_per_sec;
    case SortColumn::Gpu: return process.gpu_known ? static_cast<double>(process.gpu_share) : -1.0;
    case SortColumn::None: break;
    }
    return 0;
}

bool line_comes_before(const AppGroup& a, const AppGroup& b, SortColumn column, bool descending) {
    bool before = false;
    if (figure_decides(line_sort_figure(a, column), line_sort_figure(b, column), descending, before)) return before;
    if (const int names = compare_folded(line_shown_name(a), line_shown_name(b)); names != 0) return names < 0;
    return a.key < b.key;
}

bool member_comes_before(const ProcessInfo& a, const ProcessInfo& b, SortColumn column, bool descending) {
    bool before = false;
    if (figure_decides(member_sort_figure(a, column), member_sort_figure(b, column), descending, before))
        return before;
    if (const int names = compare_folded(a.name, b.name); names != 0) return names < 0;
    return a.pid < b.pid;
}

void sort_lines_by_disk(std::vector<const AppGroup*>& lines) {
    struct Ranked {
        const AppGroup* line;
        std::string lowered;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(lines.size());
    for (const AppGroup* line : lines) ranked.push_back({line, unicode_lower(line_shown_name(*line))});
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (const int order = compare_figures(a.line->io_bytes_per_sec, b.line->io_bytes_per_sec); order != 0)
            return order > 0;
        return a.lowered < b.lowered;
    });
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = ranked[i].line;
}

bool order_history_lines(const HistoryLineFigures& a, const HistoryLineFigures& b) {
    const bool a_idle = is_idle(a);
    if (a_idle != is_idle(b)) return !a_idle;
    bool before = false;
    if (figure_decides(a.cpu_share, b.cpu_share, true, before)) return before;
    if (figure_decides(a.disk, b.disk, true, before)) return before;
    const double a_gpu = a.gpu_known ? a.gpu_share : 0.0;
    const double b_gpu = b.gpu_known ? b.gpu_share : 0.0;
    if (figure_decides(a_gpu, b_gpu, true, before)) return before;
    if (a.memory != b.memory) return a.memory > b.memory;
    return a.position < b.position;
}

bool order_activity_rows(const ActivityRowFigures& a, const ActivityRowFigures& b) {
    bool before = false;
    if (figure_decides(a.first + a.second, b.first + b.second, true, before)) return before;
    if (a.count != b.count) return a.count > b.count;
    if (!a.line || !b.line) return false;
    return lower_names_before(line_shown_name(*a.line), line_shown_name(*b.line));
}

bool order_rule_apps(const RuleAppEntry& a, const RuleAppEntry& b) {
    if (a.category != b.category) return a.category < b.category;
    return lower_names_before(a.name, b.name);
}
