/*
 * Splits the kernel's per-disk text into lines of counters and turns two readings of one disk into
 * per-second figures. parse_diskstats cuts the text at each newline, takes the first fourteen
 * words of a line through line_words, and keeps the line only when every word but the name reads
 * as a whole number. disk_rates then works on the differences, taken through since, so a counter
 * that fell gives zero.
 */
#include "sys/disk_stats.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/text.h"

namespace {

// Newline is not a blank here because parse_diskstats has already cut the text at each one; a
// carriage return is, so CRLF text still splits.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The first `count` blank-separated words of a line; fewer when the line has fewer.
std::vector<std::string_view> line_words(std::string_view line, size_t count) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (words.size() < count) {
        while (at < line.size() && is_blank(line[at])) ++at;
        // Only trailing blanks were left, so the loop stops short of count words rather than
        // adding an empty one.
        if (at == line.size()) break;
        const size_t start = at;
        while (at < line.size() && !is_blank(line[at])) ++at;
        words.push_back(line.substr(start, at - start));
    }
    return words;
}

// Keeps the unsigned subtraction from wrapping: 5 before and 3 now gives 0, not a number near
// 2^64.
uint64_t since(uint64_t before, uint64_t now) { return now > before ? now - before : 0; }

}  // namespace

std::vector<DiskStatLine> parse_diskstats(std::string_view text) {
    std::vector<DiskStatLine> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line needs no trailing newline, and an empty line gives no words and fails the
        // count check below.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // major minor name, then reads, merged, sectors, ms; writes, merged, sectors, ms; under
        // way, ms busy, weighted ms.
        const std::vector<std::string_view> words = line_words(line, 14);
        if (words.size() < 14) continue;
        std::array<uint64_t, 14> numbers{};
        bool whole = true;
        for (size_t i = 0; i < words.size() && whole; ++i) {
            // Word 2 is the device name and stays text.
            if (i == 2) continue;
            const std::optional<uint64_t> number = parse_whole_number<uint64_t>(words[i]);
            // A leading plus sign is refused whatever the number parser makes of it.
            whole = number.has_value() && !words[i].starts_with('+');
            numbers[i] = number.value_or(0);
        }
        if (!whole) continue;
        // Indices follow the field order above: 3 reads, 6 read ms, 7 writes, 10 write ms, 11
        // under way, 12 ms busy; merged counts, sectors and weighted time are dropped.
        lines.push_back({std::string(words[2]), numbers[3], numbers[6], numbers[7], numbers[10], numbers[11], numbers[12]});
    }
    return lines;
}

DiskRates disk_rates(const DiskStatLine& before, const DiskStatLine& now, double seconds) {
    DiskRates rates;
    rates.queue = static_cast<double>(now.in_flight);
    // Written as a negated test so that NaN, zero and negative intervals all leave the rates at
    // their defaults, with only the queue set.
    if (!(seconds > 0)) return rates;
    const uint64_t reads = since(before.reads, now.reads);
    const uint64_t writes = since(before.writes, now.writes);
    rates.reads = static_cast<double>(reads) / seconds;
    rates.writes = static_cast<double>(writes) / seconds;
    // Example: 200 more reads taking 500 ms give 0.5 s / 200 = 0.0025 s a read.
    if (reads > 0) rates.read_time = static_cast<double>(since(before.read_ms, now.read_ms)) / 1000 / static_cast<double>(reads);
    if (writes > 0)
        rates.write_time = static_cast<double>(since(before.write_ms, now.write_ms)) / 1000 / static_cast<double>(writes);
    const double busy = static_cast<double>(since(before.busy_ms, now.busy_ms)) / 1000 / seconds;
    // Busy time is clamped to the interval: 250 ms busy over 1 s gives 75 % idle, and 1500 ms busy
    // over 1 s counts as 0 % idle.
    rates.idle_percent = 100 * (1 - std::clamp(busy, 0.0, 1.0));
    return rates;
}
