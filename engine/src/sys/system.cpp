// The /proc text parsers of the Linux stand-in: plain logic, built in both trees.
#include "sys/system.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "sys/procfs.h"

std::optional<SystemTimes> parse_proc_stat_times(std::string_view stat_text) {
    // The text must open with "cpu " exactly, with a space, so a text that starts with a numbered
    // line such as "cpu0" reads as none.
    if (stat_text.substr(0, 4) != "cpu ") return std::nullopt;
    // Without a newline, find gives npos; npos - 4 is still huge, and substr stops at the text's
    // end, so a one-line text works.
    std::string_view rest = stat_text.substr(4, stat_text.find('\n') - 4);
    // user nice system idle iowait irq softirq steal
    std::array<uint64_t, 8> ticks{};
    // Exactly eight numbers are read and any later fields are ignored; a line that ends early
    // stops at the npos check below.
    for (uint64_t& value : ticks) {
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        // A minus sign, a letter or a value past uint64_t's range makes from_chars fail, and the
        // whole reading becomes none.
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc()) return std::nullopt;
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    }
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = ticks;
    SystemTimes times;
    times.user = user + nice;
    times.idle = idle + iowait;
    // Example: system 100, irq 5, softirq 5, steal 0, idle 800 and iowait 20 give idle 820 and
    // kernel 100+5+5+0+820 = 930.
    times.kernel = system + irq + softirq + steal + times.idle;
    return times;
}

std::optional<MemoryStatus> parse_meminfo(std::string_view meminfo_text) {
    const auto total = proc_field(meminfo_text, "MemTotal");
    const auto available = proc_field(meminfo_text, "MemAvailable");
    if (!total || !available) return std::nullopt;
    // meminfo gives kB, so MemTotal 16384 becomes 16777216 bytes.
    return MemoryStatus{*total * 1024, *available * 1024};
}

std::optional<std::string> parse_os_release_name(std::string_view text) {
    constexpr std::string_view key = "PRETTY_NAME=";
    for (size_t at = 0; at < text.size();) {
        // A last line without a newline gets npos from find, which min clamps to the text's size.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The key must begin the line, so indented or prefixed keys are skipped; the first
        // matching line decides the result.
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        // Quotes come off only as a matching pair: "\"Debian\"" gives Debian, while a lone leading
        // quote stays.
        if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front())
            line = line.substr(1, line.size() - 2);
        if (line.empty()) return std::nullopt;
        return std::string(line);
    }
    return std::nullopt;
}
