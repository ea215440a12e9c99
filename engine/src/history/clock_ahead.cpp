#include "history/clock_ahead.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

// The note is two short lines.
constexpr uint64_t largest_clock_ahead_file = 4096;

std::optional<uint64_t> clock_line_value(std::string_view line, std::string_view key) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') return std::nullopt;
    return parse_whole_number<uint64_t>(line.substr(key.size() + 1));
}

}  // namespace

std::string clock_ahead_text(const ClockAhead& ahead) { return fmt::format("ahead={}\nat={}\n", ahead.seconds, ahead.at); }

std::optional<ClockAhead> parse_clock_ahead(std::string_view text) {
    const size_t lf = text.find('\n');
    if (lf == std::string_view::npos || !text.ends_with('\n')) return std::nullopt;
    const std::optional<uint64_t> seconds = clock_line_value(text.substr(0, lf), "ahead");
    const std::optional<uint64_t> at = clock_line_value(text.substr(lf + 1, text.size() - lf - 2), "at");
    if (!seconds || !at) return std::nullopt;
    return ClockAhead{*seconds, *at};
}

std::string clock_ahead_path(const std::string& history_folder) { return join_path(history_folder, "clock-ahead.txt"); }

std::optional<ClockAhead> load_clock_ahead(const std::string& history_folder) {
    const Result<std::optional<std::string>> bytes =
        read_file_if_present(clock_ahead_path(history_folder), largest_clock_ahead_file);
    if (!bytes || !*bytes) return std::nullopt;
    return parse_clock_ahead(**bytes);
}

void save_clock_ahead(const std::string& history_folder, const ClockAhead& ahead) {
    const std::string path = clock_ahead_path(history_folder);
    if (ahead.seconds == 0) {
        if (path_kind(path) == PathKind::File) (void)remove_file(path);
        return;
    }
    if (!create_folders(history_folder)) return;
    (void)write_file_atomically(path, clock_ahead_text(ahead));
}

uint64_t clock_ahead_at(const ClockAhead& ahead, uint64_t now) {
    if (now + 60 >= ahead.at) return ahead.seconds;
    return ahead.seconds - std::min(ahead.seconds, ahead.at - now);
}
