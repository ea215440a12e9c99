#include "activity/events.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/times.h"
#include "base/unicode.h"

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string decoded(std::string_view value, bool quotes) {
    std::string text(value);
    replace_all(text, "&lt;", "<");
    replace_all(text, "&gt;", ">");
    if (quotes) {
        replace_all(text, "&apos;", "'");
        replace_all(text, "&quot;", "\"");
    }
    replace_all(text, "&amp;", "&");
    return std::string(trim_white_space(text));
}

std::string data_value(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (ascii_iequals(n, name)) return v;
    return "";
}

// Year, month, day of a day number (days since 1970-01-01), proleptic Gregorian.
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

std::string utc_text(uint64_t seconds) {
    int64_t y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(static_cast<int64_t>(seconds / 86400), y, m, d);
    const uint64_t s = seconds % 86400;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.000Z", y, m, d, s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

std::string first_data_text(std::string_view xml) {
    const size_t start = xml.find("<Data");
    if (start == std::string_view::npos) return "";
    const size_t close = xml.find('>', start);
    if (close == std::string_view::npos || xml[close - 1] == '/') return "";
    const size_t end = xml.find("</Data>", close + 1);
    return decoded(xml.substr(close + 1, end == std::string_view::npos ? std::string_view::npos : end - close - 1), false);
}

std::vector<std::pair<std::string, std::string>> event_data_pairs(std::string_view xml) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t at = 0;
    while (true) {
        const size_t start = xml.find("<Data", at);
        if (start == std::string_view::npos) break;
        const size_t close = xml.find('>', start);
        if (close == std::string_view::npos) break;
        const std::string_view tag = xml.substr(start, close - start);
        std::string name;
        const size_t name_at = tag.find("Name=");
        if (name_at != std::string_view::npos && name_at + 5 < tag.size()) {
            const char quote = tag[name_at + 5];
            const size_t name_end = tag.find(quote, name_at + 6);
            if (name_end != std::string_view::npos) name = tag.substr(name_at + 6, name_end - name_at - 6);
        }
        if (xml[close - 1] == '/') {
            pairs.emplace_back(std::move(name), "");
            at = close + 1;
            continue;
        }
        const size_t end = std::min(xml.find("</Data>", close + 1), xml.size());
        pairs.emplace_back(std::move(name), decoded(xml.substr(close + 1, end - close - 1), true));
        at = end;
    }
    return pairs;
}

std::optional<std::string> event_provider(std::string_view xml) {
    constexpr std::string_view marker = "<Provider Name=";
    const size_t at = xml.find(marker);
    if (at == std::string_view::npos || at + marker.size() >= xml.size()) return std::nullopt;
    const char quote = xml[at + marker.size()];
    const size_t start = at + marker.size() + 1;
    const size_t end = xml.find(quote, start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(xml.substr(start, end - start));
}

uint64_t event_seconds(uint64_t file_time) {
    return file_time < unix_epoch_file_time ? 0 : (file_time - unix_epoch_file_time) / 10'000'000;
}

std::optional<SystemEvent> word_system_event(const RawEvent& event) {
    const auto pairs = event_data_pairs(event.xml);
    const auto provider = event_provider(event.xml);
    if (!provider) return std::nullopt;
    const auto data = [&](std::string_view name) { return data_value(pairs, name); };
    SystemEvent e;
    e.time = event_seconds(event.time);
    const auto set = [&](EventKind kind, std::string text) {
        e.kind = static_cast<uint8_t>(kind);
        e.text = std::move(text);
    };
    const uint16_t id = event.id;
    if (*provider == "Microsoft-Windows-Kernel-Power") {
        if (id == 41) set(EventKind::LostPower, "Windows stopped without shutting down.");
        else if (id == 42) set(EventKind::Sleep, "The PC went to sleep.");
        else set(EventKind::Woke, "The PC woke from sleep.");
    } else if (*provider == "Microsoft-Windows-Power-Troubleshooter") {
        const std::string source = data("WakeSourceText");
        set(EventKind::Woke, source.empty() ? "The PC woke." : "Woken by: " + source);
    } else if (*provider == "Microsoft-Windows-Kernel-General") {
        if (id == 12) set(EventKind::WindowsStarted, "Windows started.");
        else if (id == 13) set(EventKind::WindowsShutDown, "Windows shut down.");
        else set(EventKind::ClockChanged, "The clock was changed.");
    } else if (*provider == "Microsoft-Windows-WER-SystemErrorReporting") {
        set(EventKind::StopError, "Windows stopped with an error.");
    } else if (*provider == "Service Control Manager") {
        if (id == 7045) set(EventKind::Service, "Installed: " + data("ServiceName"));
        else set(EventKind::Service, fmt::format("{}: start changed from {} to {}", data("param1"), data("param2"), data("param3")));
    } else if (*provider == "Microsoft-Windows-WindowsUpdateClient") {
        set(EventKind::Update, (id == 19 ? "Installed: " : "Failed: ") + data("updateTitle"));
    } else if (*provider == "Microsoft-Windows-UserPnp") {
        std::string parts;
        for (const std::string_view name : {"DriverProvider", "DriverVersion", "DriverName"}) {
            const std::string v = data(name);
            if (v.empty()) continue;
            if (!parts.empty()) parts += ", ";
            parts += v;
        }
        set(EventKind::Driver, "Installed: " + parts);
    } else {
        return std::nullopt;
    }
    return e;
}

std::string event_time_filter(uint64_t from, uint64_t to) {
    return fmt::format("TimeCreated[@SystemTime>='{}' and @SystemTime<='{}']", utc_text(from), utc_text(to));
}

std::vector<SystemEvent> read_system_events(uint64_t from, uint64_t to, const EventQuery& query) {
    const std::string filter = event_time_filter(from, to);
    std::vector<SystemEvent> events;
    const std::string application = fmt::format(
        "*[System[Provider[@Name='Application Error' or @Name='Application Hang'] and (EventID=1000 or EventID=1002) and "
        "{}]]",
        filter);
    for (const RawEvent& r : query("Application", application, 300)) {
        const EventKind kind = r.id == 1002 ? EventKind::StoppedResponding : EventKind::Crashed;
        events.push_back({first_data_text(r.xml), event_seconds(r.time), static_cast<uint8_t>(kind)});
    }
    const std::string system = fmt::format(
        "*[System[((Provider[@Name='Microsoft-Windows-Kernel-Power'] and (EventID=41 or EventID=42 or EventID=107)) or "
        "(Provider[@Name='Microsoft-Windows-Power-Troubleshooter'] and EventID=1) or "
        "(Provider[@Name='Microsoft-Windows-Kernel-General'] and (EventID=1 or EventID=12 or EventID=13)) or "
        "(Provider[@Name='Microsoft-Windows-WER-SystemErrorReporting'] and EventID=1001) or "
        "(Provider[@Name='Service Control Manager'] and (EventID=7045 or EventID=7040)) or "
        "(Provider[@Name='Microsoft-Windows-WindowsUpdateClient'] and (EventID=19 or EventID=20)) or "
        "(Provider[@Name='Microsoft-Windows-UserPnp'] and (EventID=20001 or EventID=20003))) and {}]]",
        filter);
    for (const RawEvent& r : query("System", system, 300)) {
        if (auto e = word_system_event(r)) events.push_back(std::move(*e));
    }
    return events;
}

bool event_order(const SystemEvent& a, const SystemEvent& b) {
    if (a.time != b.time) return a.time > b.time;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.text < b.text;
}

std::vector<ProblemEvent> recent_problem_events(uint32_t days, const EventQuery& query) {
    // The window in milliseconds is a 32-bit number in the query: 49 days at most.
    const uint64_t ms = uint64_t{std::min<uint32_t>(days, 49)} * 86'400'000;
    std::vector<ProblemEvent> problems;
    const std::string application = fmt::format(
        "*[System[Provider[@Name='Application Error' or @Name='Application Hang'] and (EventID=1000 or EventID=1002) and "
        "TimeCreated[timediff(@SystemTime) <= {}]]]",
        ms);
    for (const RawEvent& r : query("Application", application, 40))
        problems.push_back({first_data_text(r.xml), r.time, r.id == 1002 ? ProblemKind::AppHung : ProblemKind::AppCrashed});
    const std::string system = fmt::format(
        "*[System[((Provider[@Name='Microsoft-Windows-Kernel-Power'] and EventID=41) or "
        "(Provider[@Name='Microsoft-Windows-WER-SystemErrorReporting'] and EventID=1001)) and "
        "TimeCreated[timediff(@SystemTime) <= {}]]]",
        ms);
    for (const RawEvent& r : query("System", system, 20))
        problems.push_back({"", r.time, r.id == 1001 ? ProblemKind::StopError : ProblemKind::LostPower});
    std::stable_sort(problems.begin(), problems.end(), [](const ProblemEvent& a, const ProblemEvent& b) { return a.time > b.time; });
    return problems;
}

uint64_t problems_of_program(const std::vector<ProblemEvent>& problems, std::string_view file_name) {
    if (file_name.empty()) return 0;
    return static_cast<uint64_t>(std::count_if(problems.begin(), problems.end(), [&](const ProblemEvent& p) {
        return ascii_iequals(p.text, file_name);
    }));
}
