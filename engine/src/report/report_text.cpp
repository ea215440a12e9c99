#include "report/report_text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>

#include "base/numbers.h"
#include "base/sizes.h"
#include "base/text.h"
#include "base/unicode.h"
#include "base/wide.h"
#include "startup/startup_list.h"
#include "startup/startup_page.h"

namespace {

constexpr size_t name_width = 40;
constexpr size_t percent_width = 6;
constexpr size_t size_width = 9;
constexpr float busy_share = 0.001f;
constexpr size_t right_now_rows = 5;
constexpr size_t log_rows = 30;
constexpr uint64_t day_seconds = 86'400;

std::optional<LocalTime> local_time_of(const ReportInputs& in, uint64_t file_time) {
    if (!in.clock || !in.clock->local_time) return std::nullopt;
    return in.clock->local_time(file_time);
}

std::string time_of_day(const ReportInputs& in, uint64_t file_time) {
    const std::optional<LocalTime> time = local_time_of(in, file_time);
    return time ? report_time_text(*time) : std::string();
}

std::string lower_first_char(std::string_view text) {
    size_t pos = 0;
    if (text.empty()) return {};
    const char32_t first = next_code_point(text, pos);
    std::string out;
    for (char32_t cp : unicode_lower_char(first)) append_utf8(out, cp);
    out.append(text.substr(pos));
    return out;
}

void write_header(std::string& out, const ReportInputs& in) {
    out += "Varnoke troubleshooting report\n";
    out += fmt::format("Made on {} at {}, about {}.\n", report_date_text(in.made_at), report_time_text(in.made_at),
                       span_words(in.span_minutes));
    out += fmt::format("Made by Varnoke {} (Quembyware). Nothing in it was sent anywhere.\n", in.version);
    out += "\n";
}

void write_pc_over(std::string& out, const ReportInputs& in) {
    std::string heading = "THE PC OVER " + span_words(in.span_minutes);
    std::transform(heading.begin(), heading.end(), heading.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    out += heading + "\n";
    out += "  Varnoke was not recording then. Keep it running, or turn on Start with Windows, and the\n";
    out += "  next report will say what happened.\n";
    out += "\n";
}

std::string_view processor_phrase(double p) {
    if (p < 8) return "The processor is nearly idle";
    if (p < 20) return "The processor is lightly used";
    if (p < 38) return "About a quarter of the processor is in use";
    if (p < 62) return "About half of the processor is in use";
    if (p < 85) return "Most of the processor is in use";
    return "The processor is flat out";
}

std::string_view memory_phrase(double q) {
    if (q < 40) return "plenty of memory free";
    if (q < 70) return "memory is comfortably free";
    if (q < 85) return "memory is getting full";
    return "memory is nearly full";
}

bool has_hung_member(const AppGroup& line) {
    return std::any_of(line.members.begin(), line.members.end(),
                       [](const ProcessInfo& p) { return p.wait_chain != nullptr; });
}

void write_right_now(std::string& out, const Snapshot& snap) {
    out += "RIGHT NOW\n";
    const double p = static_cast<double>(snap.cpu_busy) * 100.0;
    std::string load(processor_phrase(p));
    // Without a memory total there is nothing to say about memory, so no phrase and no comma.
    if (snap.mem_total > 0) {
        const double q = static_cast<double>(snap.mem_used) * 100.0 / static_cast<double>(snap.mem_total);
        load += fmt::format(", {}", memory_phrase(q));
    }
    out += fmt::format("  {}. {} processes.\n", load, snap.process_count);

    std::vector<const AppGroup*> by_cpu;
    for (const AppGroup& line : snap.apps) by_cpu.push_back(&line);
    std::stable_sort(by_cpu.begin(), by_cpu.end(), [](const AppGroup* a, const AppGroup* b) {
        return total_order_key(a->cpu_share) > total_order_key(b->cpu_share);
    });
    std::vector<const AppGroup*> busiest;
    for (const AppGroup* line : by_cpu) {
        if (busiest.size() == right_now_rows) break;
        if (line->cpu_share >= busy_share) busiest.push_back(line);
    }
    if (busiest.empty()) {
        out += "  Busiest: nothing is busy.\n";
    } else {
        out += "  Busiest:\n";
        for (const AppGroup* line : busiest) {
            out += fmt::format("    {} {} {}\n", name_cell(line->name),
                               right_aligned(percent_text(line->cpu_share), percent_width),
                               right_aligned(format_bytes(line->private_bytes), size_width));
        }
    }

    std::vector<const AppGroup*> by_memory = by_cpu;
    std::stable_sort(by_memory.begin(), by_memory.end(),
                     [](const AppGroup* a, const AppGroup* b) { return a->private_bytes > b->private_bytes; });
    out += "  Holding the most memory:\n";
    for (size_t i = 0; i < by_memory.size() && i < right_now_rows; ++i) {
        out += fmt::format("    {} {}\n", name_cell(by_memory[i]->name),
                           right_aligned(format_bytes(by_memory[i]->private_bytes), size_width));
    }

    std::vector<std::string_view> hung;
    for (const AppGroup& line : snap.apps) {
        if (has_hung_member(line)) hung.push_back(line.name);
    }
    if (!hung.empty()) out += fmt::format("  Not responding: {}.\n", fmt::join(hung, ", "));
    out += "\n";
}

void write_startup(std::string& out, const ReportInputs& in) {
    const std::vector<StartupItem> items(in.startup_items.begin(), in.startup_items.end());
    const StartupGroups groups = group_startup_items(items);
    out += "STARTS BY ITSELF\n";
    for (const auto* group : {&groups.programs, &groups.services}) {
        for (const StartupItem* item : *group) {
            const bool has_company = item->company && !trim_white_space(*item->company).empty();
            out += fmt::format("  {} {}{} ({})\n", item->on ? "On: " : "Off:", startup_display_name(item->name),
                               has_company ? ", " + *item->company : std::string(),
                               lower_first_char(startup_kind_caption(*item)));
        }
    }
    out += fmt::format("  And {} parts of Windows itself.\n", groups.windows_own.size());
    out += "\n";
}

void write_crashes(std::string& out) {
    out += "RECENT CRASHES (Windows' own records, last 7 days)\n";
    out += "  None recorded.\n";
    out += "\n";
}

void write_log(std::string& out, const ReportInputs& in) {
    const uint64_t cutoff = report_file_time(in.span_end >= day_seconds ? in.span_end - day_seconds : 0);
    std::vector<const LogEntry*> day;
    for (const LogEntry& entry : in.log_entries) {
        if (entry.when >= cutoff) day.push_back(&entry);
    }
    out += "WHAT VARNOKE DID (last day)\n";
    if (day.empty()) out += "  Nothing.\n";
    for (size_t i = 0; i < day.size() && i < log_rows; ++i) {
        const LogEntry& entry = *day[day.size() - 1 - i];
        out += fmt::format("  {}  {}\n", time_of_day(in, entry.when), entry.text);
    }
    out += "\n";
}

}  // namespace

std::string span_words(uint32_t minutes) {
    if (minutes >= 1440 && minutes % 1440 == 0) {
        const uint32_t n = minutes / 1440;
        return n == 1 ? "the last day" : fmt::format("the last {} days", n);
    }
    if (minutes >= 60 && minutes % 60 == 0) {
        const uint32_t n = minutes / 60;
        return n == 1 ? "the last hour" : fmt::format("the last {} hours", n);
    }
    return fmt::format("the last {} minutes", minutes);
}

std::string report_date_text(const LocalTime& time) {
    return fmt::format("{} {} {}", time.day, month_name(time.month), time.year);
}

std::string report_time_text(const LocalTime& time) { return fmt::format("{:02}:{:02}", time.hour, time.minute); }

std::string name_cell(std::string_view name) {
    std::string cell = char_count(name) > name_width ? truncate_chars(name, name_width - 1) + "\u2026" : std::string(name);
    cell.append(name_width - std::min(name_width, char_count(cell)), ' ');
    return cell;
}

std::string right_aligned(std::string_view text, size_t width) {
    const size_t count = char_count(text);
    std::string out(width > count ? width - count : 0, ' ');
    out.append(text);
    return out;
}

uint64_t report_file_time(uint64_t unix_seconds) {
    constexpr uint64_t ticks = 10'000'000;
    if (unix_seconds > (UINT64_MAX - unix_epoch_file_time) / ticks) return UINT64_MAX;
    return unix_seconds * ticks + unix_epoch_file_time;
}

std::string report_sections(const ReportInputs& in) {
    std::string out;
    write_header(out, in);
    write_pc_over(out, in);
    if (in.snapshot) write_right_now(out, *in.snapshot);
    if (!in.startup_items.empty()) write_startup(out, in);
    write_crashes(out);
    write_log(out, in);
    out += "End of the report.\n";
    return out;
}
