/*
 * Shared helpers for expert-view tables: column widths, a cell parser and a stable row sort built
 * on it, the two-column split of card facts, and text forms for sizes, hex numbers, shares,
 * counts, dates and tri-state bytes. sort_expert_rows parses each cell once through
 * expert_cell_number. A cell form that the builders produce but the parser rejects therefore sorts
 * as text.
 */
#include "expert/expert_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "base/sizes.h"
#include "base/wording.h"

void set_columns(ExpertTable& table, std::vector<std::string> columns, const std::vector<float>& weights) {
    // When the sum is zero or negative, every width is set to 0 instead of dividing by it.
    const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
    table.columns = std::move(columns);
    table.widths.clear();
    for (float w : weights) table.widths.push_back(sum > 0 ? w / sum : 0);
}

std::optional<double> expert_cell_number(std::string_view cell) {
    // The 18-character limit allows at most 16 hex digits, so the value cannot overflow uint64.
    // For example, "0x1F" gives 31, and any character that is not a hex digit rejects the whole
    // cell.
    if (cell.starts_with("0x") && cell.size() > 2 && cell.size() <= 18) {
        uint64_t value = 0;
        for (char c : cell.substr(2)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(digit);
        }
        return static_cast<double>(value);
    }
    std::string number;  // the digits without their thousands commas
    size_t i = 0;
    // Commas are skipped only after the first digit. "1,234" gives 1234, but a leading comma stops
    // the scan with no digits.
    for (; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c >= '0' && c <= '9')
            number += c;
        else if (c != ',' || number.empty())
            break;
    }
    if (number.empty()) return std::nullopt;
    // A dot must be followed by at least one digit: "3." gives none, while "3.5 MB" keeps 3.5.
    if (i < cell.size() && cell[i] == '.') {
        number += '.';
        const size_t start = ++i;
        for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) number += cell[i];
        if (i == start) return std::nullopt;
    }
    double value = 0;
    (void)std::from_chars(number.data(), number.data() + number.size(), value);
    std::string_view unit = cell.substr(i);
    if (unit.empty()) return value;
    // "%" is accepted with or without a space, so "45%" and "45 %" both give 45 without scaling.
    if (unit == "%") return value;
    if (!unit.starts_with(' ')) return std::nullopt;
    unit.remove_prefix(1);
    if (unit == "%") return value;
    // A rate drops its "/s", so "2 MB/s" gives 2 × 1048576 = 2097152. A bare " /s" leaves an empty
    // unit, which matches nothing and gives none.
    if (unit.ends_with("/s")) unit.remove_suffix(2);
    static constexpr std::pair<std::string_view, double> units[] = {
        {"B", 1.0}, {"KB", 1024.0}, {"MB", 1048576.0}, {"GB", 1073741824.0}, {"TB", 1099511627776.0}};
    for (const auto& [name, bytes] : units)
        if (unit == name) return value * bytes;
    return std::nullopt;
}

void sort_expert_rows(std::vector<ExpertTableRow>& rows, size_t column, bool descending) {
    // The empty string is static so the cell lambda can return a reference for rows shorter than
    // the column.
    static const std::string none;
    const auto cell = [&](size_t i) -> const std::string& {
        return column < rows[i].cells.size() ? rows[i].cells[column] : none;
    };
    std::vector<std::optional<double>> numbers;
    // Each row is parsed once up front and indexed by its original position, because the sort
    // compares indices rather than rows.
    for (size_t i = 0; i < rows.size(); ++i) numbers.push_back(expert_cell_number(cell(i)));
    // Negative when row a comes first in ascending order.
    const auto compare = [&](size_t a, size_t b) {
        // In ascending order a numeric cell ranks before a text cell. Descending reverses compare,
        // so text rows then come before numbers.
        if (numbers[a] && numbers[b]) return *numbers[a] < *numbers[b] ? -1 : *numbers[b] < *numbers[a] ? 1 : 0;
        if (numbers[a] || numbers[b]) return numbers[a] ? -1 : 1;
        return compare_folded(cell(a), cell(b));
    };
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Empty cells are handled before compare and ignore `descending`, so they go last in both
        // directions. Two empty cells tie and keep their order.
        if (cell(a).empty() || cell(b).empty()) return !cell(a).empty() && cell(b).empty();
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    std::vector<ExpertTableRow> sorted;
    sorted.reserve(rows.size());
    // Rows are moved out in the sorted index order, and then the vector is replaced.
    for (size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

FactColumns split_facts(const std::vector<ExpertFact>& facts) {
    std::vector<uint64_t> heights;
    uint64_t total = 0;
    for (const ExpertFact& f : facts) {
        // For example, a 150-byte value with one line feed weighs 1 + 1 + 150 / 70 = 4.
        const uint64_t h = 1 + static_cast<uint64_t>(std::count(f.value.begin(), f.value.end(), '\n')) +
                           f.value.size() / 70;
        heights.push_back(h);
        total += h;
    }
    FactColumns columns;
    uint64_t left = 0;
    for (size_t i = 0; i < facts.size(); ++i) {
        // With weights 3, 1, 1, 1 the total is 6. The first fact goes left (0 × 2 < 6), left
        // becomes 3, and 3 × 2 ≥ 6 sends the rest right.
        if (!columns.right.empty() || left * 2 >= total) {
            columns.right.push_back(facts[i]);
        } else {
            columns.left.push_back(facts[i]);
            left += heights[i];
        }
    }
    return columns;
}

std::string kb_text(uint64_t bytes) {
    if (bytes > 1'048'575) return format_bytes(bytes);
    // Rounds up: 1 byte gives "1 KB", 0 gives "0 KB" and 1,048,575 gives "1024 KB".
    return fmt::format("{} KB", (bytes + 1023) / 1024);
}

std::string upper_hex_text(uint64_t value) { return fmt::format("0x{:X}", value); }

std::string lower_hex_text(uint64_t value) { return fmt::format("0x{:x}", value); }

double share_percent(double share) {
    // Written as !(share > 0) so that NaN also gives 0.
    if (!(share > 0)) return 0;
    return share * 100;
}

std::string share_percent_text(double share) {
    const double percent = share_percent(share);
    // Below 0.05 the one-decimal form would print "0.0%". From 9.95 it would print "10.0%", so
    // whole percents are used from there on.
    if (percent < 0.05) return "0%";
    if (percent < 9.95) return fmt::format("{:.1f}%", percent);
    return fmt::format("{:.0f}%", percent);
}

std::string counted_text(uint64_t count, std::string_view singular, std::string_view plural) {
    if (count == 1) return fmt::format("1 {}", singular);
    return fmt::format("{} {}", count, plural);
}

std::string date_time_text(const std::optional<LocalTime>& time) {
    if (!time) return {};
    // Month, day, hour and minute are zero-padded to two digits; the year is printed as it is.
    return fmt::format("{}-{:02}-{:02} {:02}:{:02}", time->year, time->month, time->day, time->hour, time->minute);
}

std::string_view tri_state_text(uint8_t value) {
    switch (value) {
        case 0: return "No";
        case 1: return "Yes";
        default: return "Not readable";
    }
}
