/*
 * Writes the plain-text troubleshooting report from ReportInputs into one string, section by
 * section. report_sections calls the section writers in a fixed order and leaves out sections
 * whose input is missing. The span and program sections share the history points that fall inside
 * the span, and their averages are weighted by each record's seconds. Times become local clock
 * text through the inputs' clock, giving empty text when there is none. name_cell and
 * right_aligned pad cells by character count so the columns line up.
 */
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
#include "hardware/driver_library.h"
#include "hardware/part_sections.h"
#include "processes/naming.h"
#include "startup/startup_list.h"
#include "startup/startup_page.h"

namespace {

// Cell widths are measured with char_count, not bytes: 40 for names, 6 for percentages, 9 for
// sizes.
constexpr size_t name_width = 40;
constexpr size_t percent_width = 6;
constexpr size_t size_width = 9;
// A program or line needs at least this share to be listed as busy.
constexpr float busy_share = 0.001f;
// Most rows shown in each Right now list, in the action log and in the crash list.
constexpr size_t right_now_rows = 5;
constexpr size_t log_rows = 30;
constexpr size_t crash_rows = 25;
// Seconds in a day, used to find the action log's cutoff.
constexpr uint64_t day_seconds = 86'400;

// Empty when the inputs carry no clock, or the clock has no local-time function.
std::optional<LocalTime> local_time_of(const ReportInputs& in, uint64_t file_time) {
    if (!in.clock || !in.clock->local_time) return std::nullopt;
    return in.clock->local_time(file_time);
}

std::string time_of_day(const ReportInputs& in, uint64_t file_time) {
    const std::optional<LocalTime> time = local_time_of(in, file_time);
    return time ? report_time_text(*time) : std::string();
}

void write_header(std::string& out, const ReportInputs& in) {
    out += "Varnoke troubleshooting report\n";
    out += fmt::format("Made on {} at {}, about {}.\n", report_date_text(in.made_at), report_time_text(in.made_at),
                       span_words(in.span_minutes));
    out += fmt::format("Made by Varnoke {} (Quembyware). Nothing in it was sent anywhere.\n", in.version);
    out += "\n";
}

// Most rows in the processor and memory rankings, then in the disk and GPU rankings, followed by
// the thresholds a disk average and a GPU peak must reach to be listed.
constexpr size_t program_rows = 8;
constexpr size_t disk_and_gpu_rows = 5;
constexpr double busy_disk = 102'400;
constexpr float busy_gpu = 0.05f;

std::string date_and_time(const ReportInputs& in, uint64_t file_time) {
    const std::optional<LocalTime> time = local_time_of(in, file_time);
    return time ? report_date_text(*time) + " " + report_time_text(*time) : std::string();
}

// The weighted average and the first peak of one figure over the records of the span.
class Figure {
public:
    // Strict > keeps the earliest time of a tied peak. Example: 10 with weight 5, then 30 with
    // weight 1, gives a sum of 80 and a peak of 30 at the second time; average(6) is about 13.3.
    void add(double value, double weight, uint64_t time) {
        sum_ += weight * value;
        if (!seen_ || value > peak_) {
            peak_ = value;
            peak_time_ = time;
            seen_ = true;
        }
    }
    // write_pc_over adds every record, with 0 where a figure is missing, so the total weight it
    // passes matches the sum.
    double average(double total_weight) const { return sum_ / total_weight; }
    double peak() const { return peak_; }
    uint64_t peak_time() const { return peak_time_; }

private:
    double sum_ = 0;
    double peak_ = 0;
    uint64_t peak_time_ = 0;
    bool seen_ = false;
};

double memory_share(const HistoryPoint& p) {
    // A record without a memory total counts as 0 in use.
    return p.memory_total == 0 ? 0 : static_cast<double>(p.memory_used) / static_cast<double>(p.memory_total);
}

// The weight is at least 1, so a zero-second record still counts and a non-empty span never has a
// total weight of 0.
double point_weight(const HistoryPoint& p) { return static_cast<double>(std::max<uint32_t>(p.seconds, 1)); }

std::vector<const HistoryPoint*> points_in_span(const ReportInputs& in) {
    std::vector<const HistoryPoint*> points;
    if (!in.history) return points;
    for (const HistoryPoint& p : in.history->points)
        if (p.time >= in.span_start && p.time <= in.span_end) points.push_back(&p);
    return points;
}

void write_pc_over(std::string& out, const ReportInputs& in, const std::vector<const HistoryPoint*>& points) {
    std::string heading = "THE PC OVER " + span_words(in.span_minutes);
    // Only ASCII a–z is raised, byte by byte, and every other byte passes unchanged; e.g. "THE PC
    // OVER THE LAST 2 HOURS".
    std::transform(heading.begin(), heading.end(), heading.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    out += heading + "\n";
    if (points.empty()) {
        // The two texts differ only in mentioning the Windows startup setting.
        if (in.system == OwnSystem::Linux) {
            out += "  Varnoke was not recording then. Keep it running, and the next report will say what\n";
            out += "  happened.\n";
        } else {
            out += "  Varnoke was not recording then. Keep it running, or turn on Start with Windows, and the\n";
            out += "  next report will say what happened.\n";
        }
        out += "\n";
        return;
    }
    Figure cpu, memory, disk, gpu, network;
    double total_weight = 0;
    bool any_gpu = false, any_network = false;
    for (const HistoryPoint* p : points) {
        const double w = point_weight(*p);
        total_weight += w;
        cpu.add(p->cpu, w, p->time);
        memory.add(memory_share(*p), w, p->time);
        disk.add(p->disk, w, p->time);
        // A missing GPU or network figure adds 0, so every figure divides by the same total
        // weight. Their lines show only when some record had the figure.
        gpu.add(p->gpu.value_or(0), w, p->time);
        network.add(p->net ? p->net_down + p->net_up : 0, w, p->time);
        any_gpu = any_gpu || p->gpu.has_value();
        any_network = any_network || p->net;
    }
    const auto share = [](double value) { return percent_text(static_cast<float>(value)); };
    // A peak's Unix time is turned back into file time for the clock.
    const auto at = [&](const Figure& f) { return time_of_day(in, report_file_time(f.peak_time())); };
    out += fmt::format("  Processor: {} on average, {} at the busiest ({}).\n", share(cpu.average(total_weight)),
                       share(cpu.peak()), at(cpu));
    out += fmt::format("  Memory: {} in use on average, {} at the most ({}), of {}.\n",
                       share(memory.average(total_weight)), share(memory.peak()), at(memory),
                       format_bytes(points.back()->memory_total));
    out += fmt::format("  Disk: {} on average, {} at the busiest ({}).\n", format_mb(disk.average(total_weight)),
                       format_mb(disk.peak()), at(disk));
    if (any_gpu)
        out += fmt::format("  GPU: {} on average, {} at the busiest ({}).\n", share(gpu.average(total_weight)),
                           share(gpu.peak()), at(gpu));
    if (any_network)
        out += fmt::format("  Network: {} on average, {} at the busiest ({}).\n",
                           format_kb_mb(network.average(total_weight)), format_kb_mb(network.peak()), at(network));
    const uint64_t first = points.front()->time, last = points.back()->time;
    // Coverage is measured in whole minutes between the first and last record, and being up to 2
    // minutes short passes. Example: a 30-minute span recorded over 10 minutes gives 12 < 30 and
    // the "only 10" line; 29 minutes gives 31 and no line.
    const uint64_t minutes = last > first ? (last - first) / 60 : 0;
    if (minutes + 2 < in.span_minutes) {
        out += minutes == 0 ? std::string("  Varnoke recorded less than a minute of that time.\n")
                            : fmt::format("  Varnoke recorded only {} of those minutes.\n", minutes);
    }
    out += "\n";
}

struct ProgramUse {
    std::string_view name;
    uint64_t most_memory = 0;
    double disk_average = 0;
    float processor_average = 0;
    float processor_peak = 0;
    float gpu_peak = 0;
};

std::vector<ProgramUse> program_uses(const LoadedHistory& history, const std::vector<const HistoryPoint*>& points) {
    struct Sums {
        double processor = 0;
        double disk = 0;
        uint64_t most_memory = 0;
        float processor_peak = 0;
        float gpu_peak = 0;
        bool met = false;
    };
    // One slot per program in history.apps, indexed by AppPoint::app; an index outside that range
    // is skipped.
    std::vector<Sums> sums(history.apps.size());
    double total_weight = 0;
    for (const HistoryPoint* p : points) {
        const double w = point_weight(*p);
        total_weight += w;
        for (const AppPoint& f : p->apps) {
            if (f.app >= sums.size()) continue;
            Sums& s = sums[f.app];
            s.met = true;
            s.processor += w * f.cpu;
            s.disk += w * f.disk;
            // Memory and both peaks keep the highest value seen, starting from 0.
            s.most_memory = std::max(s.most_memory, f.memory);
            s.processor_peak = std::max(s.processor_peak, f.cpu);
            s.gpu_peak = std::max(s.gpu_peak, f.gpu.value_or(0));
        }
    }
    std::vector<ProgramUse> uses;
    for (size_t i = 0; i < sums.size(); ++i) {
        const Sums& s = sums[i];
        // Only programs that appeared in some record are listed. Averages divide by the whole
        // span's weight, so a program at 40 for half of the span averages 20.
        if (!s.met) continue;
        uses.push_back({history.apps[i].name, s.most_memory, s.disk / total_weight,
                        static_cast<float>(s.processor / total_weight), s.processor_peak, s.gpu_peak});
    }
    return uses;
}

template <class Key>
std::vector<const ProgramUse*> highest_first(const std::vector<ProgramUse>& uses, Key key) {
    std::vector<const ProgramUse*> sorted;
    for (const ProgramUse& use : uses) sorted.push_back(&use);
    // The sort is stable, so equal keys keep the order of history.apps.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const ProgramUse* a, const ProgramUse* b) { return key(*a) > key(*b); });
    return sorted;
}

void write_programs(std::string& out, const LoadedHistory& history, const std::vector<const HistoryPoint*>& points) {
    const std::vector<ProgramUse> uses = program_uses(history, points);
    out += "PROGRAMS THAT USED THE MOST\n";

    out += "  By processor (average, busiest):\n";
    size_t rows = 0;
    // The list runs high to low and stops at program_rows; entries under busy_share are skipped
    // without taking a row.
    for (const ProgramUse* use : highest_first(uses, [](const ProgramUse& u) { return total_order_key(u.processor_average); })) {
        if (rows == program_rows) break;
        if (use->processor_average < busy_share) continue;
        out += fmt::format("    {} {} {}\n", name_cell(use->name), right_aligned(percent_text(use->processor_average), percent_width),
                           right_aligned(percent_text(use->processor_peak), percent_width));
        ++rows;
    }

    // The history keeps an unread figure as 0: only the programs with a figure are ranked.
    std::vector<const ProgramUse*> by_memory = highest_first(uses, [](const ProgramUse& u) { return u.most_memory; });
    std::erase_if(by_memory, [](const ProgramUse* u) { return u->most_memory == 0; });
    out += by_memory.empty() ? "  By memory (the most it held): not known for any program.\n"
                             : "  By memory (the most it held):\n";
    for (size_t i = 0; i < by_memory.size() && i < program_rows; ++i)
        out += fmt::format("    {} {}\n", name_cell(by_memory[i]->name),
                           right_aligned(format_bytes(by_memory[i]->most_memory), size_width));

    const auto busy_on_disk = [](const ProgramUse& u) { return u.disk_average >= busy_disk; };
    // The disk heading and list appear only when at least one program reaches busy_disk; the GPU
    // list below follows the same rule with busy_gpu.
    if (std::any_of(uses.begin(), uses.end(), busy_on_disk)) {
        out += "  By disk (average):\n";
        rows = 0;
        for (const ProgramUse* use : highest_first(uses, [](const ProgramUse& u) { return u.disk_average; })) {
            if (rows == disk_and_gpu_rows) break;
            if (!busy_on_disk(*use)) continue;
            out += fmt::format("    {} {}\n", name_cell(use->name), right_aligned(format_kb_mb(use->disk_average), size_width));
            ++rows;
        }
    }

    const auto busy_on_gpu = [](const ProgramUse& u) { return u.gpu_peak >= busy_gpu; };
    if (std::any_of(uses.begin(), uses.end(), busy_on_gpu)) {
        out += "  By GPU (busiest):\n";
        rows = 0;
        for (const ProgramUse* use : highest_first(uses, [](const ProgramUse& u) { return total_order_key(u.gpu_peak); })) {
            if (rows == disk_and_gpu_rows) break;
            if (!busy_on_gpu(*use)) continue;
            out += fmt::format("    {} {}\n", name_cell(use->name), right_aligned(percent_text(use->gpu_peak), percent_width));
            ++rows;
        }
    }
    out += "\n";
}

std::string_view processor_phrase(double p) {
    // p is a percentage and each bound is exclusive, so 38 reads as about half and 85 as flat out.
    if (p < 8) return "The processor is nearly idle";
    if (p < 20) return "The processor is lightly used";
    if (p < 38) return "About a quarter of the processor is in use";
    if (p < 62) return "About half of the processor is in use";
    if (p < 85) return "Most of the processor is in use";
    return "The processor is flat out";
}

std::string_view memory_phrase(double q) {
    // q is the percentage of memory in use; e.g. 70 reads as getting full.
    if (q < 40) return "plenty of memory free";
    if (q < 70) return "memory is comfortably free";
    if (q < 85) return "memory is getting full";
    return "memory is nearly full";
}

bool has_hung_member(const AppGroup& line) {
    // One member with a wait chain marks the whole line as not responding.
    return std::any_of(line.members.begin(), line.members.end(),
                       [](const ProcessInfo& p) { return p.wait_chain != nullptr; });
}

void write_right_now(std::string& out, const Snapshot& snap) {
    out += "RIGHT NOW\n";
    // cpu_busy is scaled by 100 to match the phrase bounds.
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
    // Sorted high to low by CPU share through total_order_key; ties keep the snapshot's order.
    std::stable_sort(by_cpu.begin(), by_cpu.end(), [](const AppGroup* a, const AppGroup* b) {
        return total_order_key(a->cpu_share) > total_order_key(b->cpu_share);
    });
    std::vector<const AppGroup*> busiest;
    for (const AppGroup* line : by_cpu) {
        if (busiest.size() == right_now_rows) break;
        // Lines under busy_share are passed over, and the list stops at five.
        if (line->cpu_share >= busy_share) busiest.push_back(line);
    }
    if (busiest.empty()) {
        out += "  Busiest: nothing is busy.\n";
    } else {
        out += "  Busiest:\n";
        for (const AppGroup* line : busiest) {
            out += fmt::format("    {} {} {}\n", name_cell(line->name),
                               right_aligned(percent_text(line->cpu_share), percent_width),
                               right_aligned(memory_text(shown_memory(*line)), size_width));
        }
    }

    // Only the lines whose memory the system gave are ranked.
    std::vector<const AppGroup*> by_memory;
    // Taken from the CPU order, so lines with equal private bytes stay in CPU order after the
    // stable sort below.
    for (const AppGroup* line : by_cpu)
        if (shown_memory(*line)) by_memory.push_back(line);
    std::stable_sort(by_memory.begin(), by_memory.end(),
                     [](const AppGroup* a, const AppGroup* b) { return a->private_bytes > b->private_bytes; });
    out += by_memory.empty() ? "  Holding the most memory: not known for any program.\n" : "  Holding the most memory:\n";
    for (size_t i = 0; i < by_memory.size() && i < right_now_rows; ++i) {
        out += fmt::format("    {} {}\n", name_cell(by_memory[i]->name),
                           right_aligned(memory_text(shown_memory(*by_memory[i])), size_width));
    }

    std::vector<std::string_view> hung;
    for (const AppGroup& line : snap.apps) {
        // Listed in snapshot order and joined with commas.
        if (has_hung_member(line)) hung.push_back(line.name);
    }
    if (!hung.empty()) out += fmt::format("  Not responding: {}.\n", fmt::join(hung, ", "));
    out += "\n";
}

void write_hardware(std::string& out, const HardwareInfo& info) {
    out += "HARDWARE\n";
    // The summary line appears only when it is not empty.
    if (const std::string summary = hardware_summary_line(info); !summary.empty()) out += fmt::format("  {}\n", summary);
    std::string sections;
    for (const PartSection& section : hardware_part_sections(info, driver_modules_built_in())) {
        sections += fmt::format("  {}: {}\n", section.title, section.subtitle);
        for (const PartRow& row : section.rows) sections += fmt::format("    {}: {}\n", row.label, row.value);
    }
    // A value may hold line breaks: each piece becomes a line of its own, without a CR.
    for (std::string_view rest = sections; !rest.empty();) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        out.append(line);
        out += '\n';
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    out += "\n";
}

void write_startup(std::string& out, const ReportInputs& in) {
    // Copied into a vector for group_startup_items. The groups hold StartupItem pointers, which
    // are read below while items is still alive.
    const std::vector<StartupItem> items(in.startup_items.begin(), in.startup_items.end());
    const StartupGroups groups = group_startup_items(items);
    out += "STARTS BY ITSELF\n";
    // Without the lists, the section gives one fixed sentence and no items.
    if (!in.startup_lists_present) {
        out += fmt::format("  {}\n\n", no_startup_lists_text);
        return;
    }
    // Programs come before services; Windows' own items are only counted.
    for (const auto* group : {&groups.programs, &groups.services}) {
        for (const StartupItem* item : *group) {
            // A company that is only white space is left out.
            const bool has_company = item->company && !trim_white_space(*item->company).empty();
            out += fmt::format("  {} {}{} ({})\n", item->on ? "On: " : "Off:", startup_display_name(item->name),
                               has_company ? ", " + *item->company : std::string(),
                               lowercase_first(startup_kind_caption(*item)));
        }
    }
    out += fmt::format("  And {} parts of Windows itself.\n", groups.windows_own.size());
    out += "\n";
}

std::string problem_words(const ProblemEvent& event) {
    switch (event.kind) {
        // Only crashes and hangs name the program, taken from the event's text.
        case ProblemKind::AppCrashed: return event.text + " stopped working.";
        case ProblemKind::AppHung: return event.text + " stopped responding and was closed.";
        case ProblemKind::StopError: return "Windows stopped with an error screen.";
        case ProblemKind::LostPower: return "Windows restarted without shutting down first.";
    }
    // A kind outside the switch gets no words.
    return {};
}

void write_crashes(std::string& out, const ReportInputs& in) {
    if (in.problems_absent) {
        out += "RECENT CRASHES (last 7 days)\n  This system keeps no crash records that Varnoke reads.\n\n";
        return;
    }
    out += "RECENT CRASHES (Windows' own records, last 7 days)\n";
    // A read failure is reported, yet the events that were read still follow; "None recorded."
    // shows only when there was no failure.
    if (in.problems_failure)
        out += fmt::format("  Not all were read: {} (error {})\n", in.problems_failure->message, in.problems_failure->code);
    else if (in.problems.empty())
        out += "  None recorded.\n";
    // At most 25 events are listed, in the order the source gave them.
    for (size_t i = 0; i < in.problems.size() && i < crash_rows; ++i)
        out += fmt::format("  {}  {}\n", date_and_time(in, in.problems[i].time), problem_words(in.problems[i]));
    out += "\n";
}

void write_log(std::string& out, const ReportInputs& in) {
    // One day before the span's end, clamped at 0, and converted to file time to match the
    // entries' when.
    const uint64_t cutoff = report_file_time(in.span_end >= day_seconds ? in.span_end - day_seconds : 0);
    std::vector<const LogEntry*> day;
    for (const LogEntry& entry : in.log_entries) {
        if (entry.when >= cutoff) day.push_back(&entry);
    }
    out += "WHAT VARNOKE DID (last day)\n";
    // A read error replaces "Nothing.", but any entries still follow.
    if (!in.log_read_error.empty()) out += fmt::format("  {}\n", in.log_read_error);
    else if (day.empty()) out += "  Nothing.\n";
    for (size_t i = 0; i < day.size() && i < log_rows; ++i) {
        // The log is kept oldest first, so walking from the back lists up to the newest 30, newest
        // first.
        const LogEntry& entry = *day[day.size() - 1 - i];
        out += fmt::format("  {}  {}\n", time_of_day(in, entry.when), entry.text);
    }
    out += "\n";
}

}  // namespace

std::string span_words(uint32_t minutes) {
    // Whole days win over hours, and hours over minutes: 2,880 gives "the last 2 days", 1,440 "the
    // last day", 120 "the last 2 hours", and 90 "the last 90 minutes".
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
    // The day is not padded, and the month is spelled out by month_name.
    return fmt::format("{} {} {}", time.day, month_name(time.month), time.year);
}

std::string report_time_text(const LocalTime& time) { return fmt::format("{:02}:{:02}", time.hour, time.minute); }

std::string name_cell(std::string_view name) {
    // Counted in characters: a 45-character name keeps 39 and gains an ellipsis, while a shorter
    // one is padded with spaces to 40.
    std::string cell = char_count(name) > name_width ? truncate_chars(name, name_width - 1) + "\u2026" : std::string(name);
    cell.append(name_width - std::min(name_width, char_count(cell)), ' ');
    return cell;
}

std::string right_aligned(std::string_view text, size_t width) {
    const size_t count = char_count(text);
    // A text at least as wide as the cell gets no padding and is not cut.
    std::string out(width > count ? width - count : 0, ' ');
    out.append(text);
    return out;
}

uint64_t report_file_time(uint64_t unix_seconds) {
    constexpr uint64_t ticks = 10'000'000;
    // A time whose file time would pass the 64-bit limit gives UINT64_MAX instead of wrapping.
    // Otherwise the result is seconds times ten million, plus the file-time epoch.
    if (unix_seconds > (UINT64_MAX - unix_epoch_file_time) / ticks) return UINT64_MAX;
    return unix_seconds * ticks + unix_epoch_file_time;
}

std::string report_sections(const ReportInputs& in) {
    std::string out;
    write_header(out, in);
    const std::vector<const HistoryPoint*> points = points_in_span(in);
    write_pc_over(out, in, points);
    // The program rankings follow only when the span has records. Right now needs a snapshot, and
    // Hardware needs an inventory.
    if (!points.empty()) write_programs(out, *in.history, points);
    if (in.snapshot) write_right_now(out, *in.snapshot);
    if (in.hardware) write_hardware(out, *in.hardware);
    // Startup shows when there are items or when the lists are absent, so an empty list on a
    // system that has the lists leaves the section out.
    if (!in.startup_items.empty() || !in.startup_lists_present) write_startup(out, in);
    // The crash and action-log sections always appear, and each says so when it has nothing to
    // list.
    write_crashes(out, in);
    write_log(out, in);
    out += "End of the report.\n";
    return out;
}
