/*
 * Reads and writes the speed test's result lines, each a Unix time followed by key=value words.
 * parse_speed_line fills a SpeedResult from the keys it knows and ignores the rest;
 * format_speed_line writes the same keys back in a fixed order. The file helpers from result_file
 * use these two as the line codec for reading, appending and rewriting. Place names swap spaces
 * for underscores, so a line can still be split on white space.
 */
#include "benchmarks/speedtest_results.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"
#include "benchmarks/result_file.h"
#include "benchmarks/speedtest_services.h"
#include "sys/files.h"

namespace {

// Unlike split_white_space, this keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty piece. The loop ends once find reports npos, after the remainder is pushed.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

// A missing or malformed number counts as 0, so a bad used= or link= word does not drop the whole
// line.
uint64_t whole_or_zero(std::string_view value) { return parse_whole_number<uint64_t>(value).value_or(0); }

// Each line is made valid UTF-8 before parsing, and lines that do not parse are skipped.
// keep_last_results then trims what is left.
std::vector<SpeedResult> results_of(const std::vector<std::string>& lines) {
    std::vector<SpeedResult> results;
    for (const std::string& line : lines) {
        if (auto r = parse_speed_line(valid_utf8(line))) results.push_back(std::move(*r));
    }
    keep_last_results(results);
    return results;
}

}  // namespace

// The first word must be a whole number, the time, or the line is rejected. Later words without
// '=' and unknown keys are skipped, so a line with extra keys still parses. For a repeated key,
// the last one wins.
std::optional<SpeedResult> parse_speed_line(std::string_view line) {
    const std::vector<std::string_view> words = split_white_space(line);
    if (words.empty()) return std::nullopt;
    const std::optional<uint64_t> time = parse_whole_number<uint64_t>(words[0]);
    if (!time) return std::nullopt;
    SpeedResult r;
    r.time = *time;
    struct Figure {
        std::string_view key;
        std::optional<double> SpeedResult::*field;
    };
    // Each entry stores parse_figure's optional directly. An unparsable value therefore resets
    // that figure to none rather than keeping an earlier value.
    static constexpr Figure figures[] = {
        {"down", &SpeedResult::down},         {"up", &SpeedResult::up},
        {"delay", &SpeedResult::delay},       {"jitter", &SpeedResult::jitter},
        {"down_low", &SpeedResult::down_low}, {"down_high", &SpeedResult::down_high},
        {"up_low", &SpeedResult::up_low},     {"up_high", &SpeedResult::up_high},
        {"delay_low", &SpeedResult::delay_low}, {"delay_high", &SpeedResult::delay_high},
    };
    for (size_t i = 1; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = words[i].substr(0, eq);
        const std::string_view value = words[i].substr(eq + 1);
        bool known = false;
        for (const Figure& f : figures) {
            if (f.key == key) {
                r.*f.field = parse_figure(value);
                known = true;
            }
        }
        if (known) continue;
        // Pieces that fail to parse are dropped. For example, "down_s=12.5,x,30" gives {12500000,
        // 30000000}.
        if (key == "down_s" || key == "up_s") {
            std::vector<double>& list = key == "down_s" ? r.down_s : r.up_s;
            list.clear();
            for (std::string_view piece : split_at(value, ',')) {
                if (auto v = parse_figure(piece)) list.push_back(*v * 1'000'000);
            }
        } else if (key == "places") {
            r.places.clear();
            for (std::string_view piece : split_at(value, ',')) {
                if (piece.empty()) continue;
                std::string place(piece);
                // This undoes the underscore joining done by format_speed_line.
                for (char& c : place) c = c == '_' ? ' ' : c;
                r.places.push_back(std::move(place));
            }
        } else if (key == "down_from") {
            // Any other value leaves down_from unset, which SpeedResult reads as the given host.
            // up_from accepts only "fast".
            if (value == "fast" || hetzner_location_name(value)) r.down_from = std::string(value);
        } else if (key == "up_from") {
            if (value == "fast") r.up_from = std::string(value);
        } else if (key == "used") {
            r.used = whole_or_zero(value);
        } else if (key == "link") {
            r.link = whole_or_zero(value);
        } else if (key == "wifi") {
            // Only the exact value "1" sets wifi.
            r.wifi = value == "1";
        }
    }
    // A line with neither down nor up is dropped.
    if (!r.down && !r.up) return std::nullopt;
    return r;
}

// Absent figures are left out. Speeds are written with no decimals and delays with one. used is
// always written, link only when nonzero and wifi only when set. down_cut_s and up_cut_s are never
// written. Example: time 5 with down 1e8 gives "5 down=100000000 used=0".
std::string format_speed_line(const SpeedResult& r) {
    std::string line = fmt::format("{}", r.time);
    auto add = [&line](std::string_view key, const std::optional<double>& v, int decimals) {
        if (v) line += fmt::format(" {}={:.{}f}", key, *v, decimals);
    };
    add("down", r.down, 0);
    add("up", r.up, 0);
    add("delay", r.delay, 1);
    add("jitter", r.jitter, 1);
    add("down_low", r.down_low, 0);
    add("down_high", r.down_high, 0);
    add("up_low", r.up_low, 0);
    add("up_high", r.up_high, 0);
    add("delay_low", r.delay_low, 1);
    add("delay_high", r.delay_high, 1);
    auto add_list = [&line](std::string_view key, const std::vector<double>& list) {
        if (list.empty()) return;
        line += fmt::format(" {}=", key);
        // Values are written divided by a million with one decimal. For example, 12345678 becomes
        // "12.3" and reads back as 12300000.
        for (size_t i = 0; i < list.size(); ++i) line += fmt::format("{}{:.1f}", i ? "," : "", list[i] / 1'000'000);
    };
    add_list("down_s", r.down_s);
    add_list("up_s", r.up_s);
    if (r.down_from) line += fmt::format(" down_from={}", *r.down_from);
    if (r.up_from) line += fmt::format(" up_from={}", *r.up_from);
    if (!r.places.empty()) {
        line += " places=";
        for (size_t i = 0; i < r.places.size(); ++i) {
            std::string joined;
            // Runs of white space collapse to one underscore. A place that is only white space
            // becomes an empty piece, which parsing skips.
            for (std::string_view word : split_white_space(r.places[i])) {
                if (!joined.empty()) joined += '_';
                joined += word;
            }
            line += (i ? "," : "") + joined;
        }
    }
    line += fmt::format(" used={}", r.used);
    if (r.link != 0) line += fmt::format(" link={}", r.link);
    if (r.wifi) line += " wifi=1";
    return line;
}

std::vector<SpeedResult> read_speed_results(const std::string& path, std::string* unread) {
    return results_of(read_result_lines(path, unread));
}

// The parser here applies valid_utf8 just as results_of does, so appended and read lines are
// judged alike.
Result<std::vector<SpeedResult>> append_speed_result(const std::string& path, const SpeedResult& result) {
    return append_test_result(
        path, result, [](const std::string& line) { return parse_speed_line(valid_utf8(line)); }, format_speed_line);
}
