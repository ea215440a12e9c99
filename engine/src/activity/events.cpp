/*
 * Reads Windows event-log XML and words it in plain English. Small string scanners pull the Data
 * elements and the provider name out of an event. word_system_event then maps provider and id to a
 * kind and a sentence, and the query builders assemble XPath filters over a time window.
 * read_system_events and recent_problem_events run their queries through an injected EventQuery
 * and keep only the first failure through answered_events, so one refused log does not hide the
 * other's events. problems_of_program counts the recent problems that name one program file.
 */
#include "activity/events.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/times.h"
#include "base/unicode.h"

namespace {

// The search resumes after the inserted text, so a replacement is never rescanned. With "&amp;" →
// "&", the text "&amp;amp;" becomes "&amp;", not "&".
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Only event_data_pairs passes quotes as true; first_data_text leaves &apos; and &quot; as
// written.
std::string decoded(std::string_view value, bool quotes) {
    std::string text(value);
    replace_all(text, "&lt;", "<");
    replace_all(text, "&gt;", ">");
    if (quotes) {
        replace_all(text, "&apos;", "'");
        replace_all(text, "&quot;", "\"");
    }
    // &amp; goes last so that entities are decoded once: "&amp;lt;" becomes "&lt;", not "<".
    replace_all(text, "&amp;", "&");
    return std::string(trim_white_space(text));
}

// The first name that matches, ASCII case ignored, wins. A missing name yields an empty value,
// which then shows as an empty field in the worded text.
std::string data_value(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (ascii_iequals(n, name)) return v;
    return "";
}

// Year, month, day of a day number (days since 1970-01-01), proleptic Gregorian.
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Traced for day 0: z becomes 719468, era 4, doe 135080, yoe 369, y 1969, doy 306 and mp 10.
    // So d is 1 and m is 1, and the year steps to 1970 below, giving 1970-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March: 0 to 9 are March to December, and 10 and 11 are January and
    // February. Those two belong to the next year, so they raise y.
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

// Only whole seconds are kept, so the fraction is always .000. Example: 86400 gives
// "1970-01-02T00:00:00.000Z".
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
    // A self-closing first Data element, such as "<Data/>" or "<Data Name='x'/>", has no text and
    // gives the empty string. A missing "</Data>" takes the rest of the XML.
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
        // The character after "Name=" is read as the quote, so single and double quotes both work.
        // The bound check keeps that read inside the tag.
        if (name_at != std::string_view::npos && name_at + 5 < tag.size()) {
            const char quote = tag[name_at + 5];
            const size_t name_end = tag.find(quote, name_at + 6);
            if (name_end != std::string_view::npos) name = tag.substr(name_at + 6, name_end - name_at - 6);
        }
        // A self-closing element gives its name with an empty value, and the scan moves past its
        // '>'.
        if (xml[close - 1] == '/') {
            pairs.emplace_back(std::move(name), "");
            at = close + 1;
            continue;
        }
        // Without a closing tag the value runs to the end of the XML. The next search from there
        // finds nothing and ends the loop.
        const size_t end = std::min(xml.find("</Data>", close + 1), xml.size());
        pairs.emplace_back(std::move(name), decoded(xml.substr(close + 1, end - close - 1), true));
        at = end;
    }
    return pairs;
}

std::optional<std::string> event_provider(std::string_view xml) {
    constexpr std::string_view marker = "<Provider Name=";
    const size_t at = xml.find(marker);
    // The character after the marker is taken as the quote, so either quote kind works, and the
    // check keeps that read inside the text. Example: <Provider Name='Service Control Manager' …>
    // gives Service Control Manager.
    if (at == std::string_view::npos || at + marker.size() >= xml.size()) return std::nullopt;
    const char quote = xml[at + marker.size()];
    const size_t start = at + marker.size() + 1;
    const size_t end = xml.find(quote, start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(xml.substr(start, end - start));
}

uint64_t event_seconds(uint64_t file_time) {
    // A file time counts 100-nanosecond ticks. After subtracting the epoch, dividing by 10,000,000
    // gives seconds, and earlier times give 0 instead of wrapping round.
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
    // Inside a listed provider, the last branch takes every id not named before it. These pairings
    // follow system_providers: Kernel-Power's 107 reads as waking, Kernel-General's 1 as a clock
    // change, 7040 as a start change and update 20 as a failure.
    if (*provider == "Microsoft-Windows-Kernel-Power") {
        if (id == 41) set(EventKind::LostPower, "Windows stopped without shutting down.");
        else if (id == 42) set(EventKind::Sleep, "The PC went to sleep.");
        else set(EventKind::Woke, "The PC woke from sleep.");
    } else if (*provider == "Microsoft-Windows-Power-Troubleshooter") {
        // Without a wake source the sentence stays generic.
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
        // The non-empty fields are joined with ", ". When all three are empty, the text is just
        // "Installed: ".
        for (const std::string_view name : {"DriverProvider", "DriverVersion", "DriverName"}) {
            const std::string v = data(name);
            if (v.empty()) continue;
            if (!parts.empty()) parts += ", ";
            parts += v;
        }
        set(EventKind::Driver, "Installed: " + parts);
    } else {
        // A provider that is not listed gives no event, so read_system_events drops it.
        return std::nullopt;
    }
    return e;
}

// Both ends are inclusive. The comparison signs are escaped later, only where the filter goes into
// XML.
std::string event_time_filter(uint64_t from, uint64_t to) {
    return fmt::format("TimeCreated[@SystemTime>='{}' and @SystemTime<='{}']", utc_text(from), utc_text(to));
}

namespace {

struct ProviderEvents {
    std::string_view provider;
    std::vector<uint16_t> ids;
};

// The System log's providers and event ids that word_system_event words.
const std::vector<ProviderEvents>& system_providers() {
    // Built once, on first use. Each id listed here needs a branch in word_system_event, since an
    // unexpected id of a listed provider falls into that provider's last branch.
    static const std::vector<ProviderEvents> providers = {
        {"Microsoft-Windows-Kernel-Power", {41, 42, 107}},
        {"Microsoft-Windows-Power-Troubleshooter", {1}},
        {"Microsoft-Windows-Kernel-General", {1, 12, 13}},
        {"Microsoft-Windows-WER-SystemErrorReporting", {1001}},
        {"Service Control Manager", {7045, 7040}},
        {"Microsoft-Windows-WindowsUpdateClient", {19, 20}},
        {"Microsoft-Windows-UserPnp", {20001, 20003}},
    };
    return providers;
}

// Makes text fit inside an XML element: the time filter's ">=" and "<=" become "&gt;=" and
// "&lt;=". Quotes are left as they are.
std::string xml_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// Keeps the query's events when it was answered; otherwise keeps its failure (the first one).
std::vector<RawEvent> answered_events(Result<std::vector<RawEvent>> answer, std::optional<Error>& failure) {
    // The first failing channel's error is kept and a later one does not replace it. A failed
    // channel adds no events.
    if (answer) return std::move(*answer);
    if (!failure) failure = answer.error();
    return {};
}

}  // namespace

std::string system_events_query(std::string_view time_filter) {
    std::string query = "<QueryList><Query Id=\"0\" Path=\"System\">";
    for (const ProviderEvents& p : system_providers()) {
        std::string ids;
        // Example for Kernel-Power: "EventID=41 or EventID=42 or EventID=107".
        for (const uint16_t id : p.ids) ids += fmt::format("{}EventID={}", ids.empty() ? "" : " or ", id);
        // Each provider gets its own Select on the System path, so each XPath stays small.
        query += fmt::format("<Select Path=\"System\">{}</Select>",
                             xml_escaped(fmt::format("*[System[Provider[@Name='{}'] and ({}) and {}]]", p.provider,
                                                     ids, time_filter)));
    }
    return query + "</Query></QueryList>";
}

SystemEventsRead read_system_events(uint64_t from, uint64_t to, const EventQuery& query) {
    const std::string filter = event_time_filter(from, to);
    SystemEventsRead read;
    // The Application query is a plain XPath, not structured XML, so it needs no escaping.
    const std::string application = fmt::format(
        "*[System[Provider[@Name='Application Error' or @Name='Application Hang'] and (EventID=1000 or EventID=1002) and "
        "{}]]",
        filter);
    // Up to 300 events are read per channel. A refused Application log still lets the System log
    // be read.
    for (const RawEvent& r : answered_events(query("Application", application, 300), read.failure)) {
        // Id 1002 reads as stopped responding and any other id as a crash. The text is the first
        // Data element.
        const EventKind kind = r.id == 1002 ? EventKind::StoppedResponding : EventKind::Crashed;
        read.events.push_back({first_data_text(r.xml), event_seconds(r.time), static_cast<uint8_t>(kind)});
    }
    for (const RawEvent& r : answered_events(query("System", system_events_query(filter), 300), read.failure)) {
        if (auto e = word_system_event(r)) read.events.push_back(std::move(*e));
    }
    return read;
}

// Orders by descending time, then ascending kind, then text, which gives a strict order usable
// with std::sort.
bool event_order(const SystemEvent& a, const SystemEvent& b) {
    if (a.time != b.time) return a.time > b.time;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.text < b.text;
}

RecentProblems recent_problem_events(uint32_t days, const EventQuery& query) {
    // The window in milliseconds is a 32-bit number in the query: 49 days at most.
    const uint64_t ms = uint64_t{std::min<uint32_t>(days, 49)} * 86'400'000;
    RecentProblems read;
    std::vector<ProblemEvent>& problems = read.events;
    const std::string application = fmt::format(
        "*[System[Provider[@Name='Application Error' or @Name='Application Hang'] and (EventID=1000 or EventID=1002) and "
        "TimeCreated[timediff(@SystemTime) <= {}]]]",
        ms);
    // Times stay raw file times here, unlike in read_system_events. At most 40 program problems
    // and 20 Windows problems are read.
    for (const RawEvent& r : answered_events(query("Application", application, 40), read.failure))
        problems.push_back({first_data_text(r.xml), r.time, r.id == 1002 ? ProblemKind::AppHung : ProblemKind::AppCrashed});
    const std::string system = fmt::format(
        "*[System[((Provider[@Name='Microsoft-Windows-Kernel-Power'] and EventID=41) or "
        "(Provider[@Name='Microsoft-Windows-WER-SystemErrorReporting'] and EventID=1001)) and "
        "TimeCreated[timediff(@SystemTime) <= {}]]]",
        ms);
    for (const RawEvent& r : answered_events(query("System", system, 20), read.failure))
        problems.push_back({"", r.time, r.id == 1001 ? ProblemKind::StopError : ProblemKind::LostPower});
    // The sort is stable, so events with the same time keep program problems before Windows
    // problems.
    std::stable_sort(problems.begin(), problems.end(), [](const ProblemEvent& a, const ProblemEvent& b) { return a.time > b.time; });
    return read;
}

RecentProblems system_problem_events(uint32_t days) {
    // Without event logs no query runs, and the result is marked absent.
    if (!event_logs_present()) return RecentProblems{{}, std::nullopt, true};
    return recent_problem_events(days);
}

std::optional<uint64_t> problems_of_program(const RecentProblems& problems, std::string_view file_name) {
    if (problems.failure || problems.absent) return std::nullopt;
    // Returns 0 without scanning, so Windows problems, whose text is empty, are never counted for
    // a nameless program.
    if (file_name.empty()) return 0;
    // The whole text must equal the file name, ASCII case ignored; a substring does not count.
    return static_cast<uint64_t>(std::count_if(problems.events.begin(), problems.events.end(), [&](const ProblemEvent& p) {
        return ascii_iequals(p.text, file_name);
    }));
}
