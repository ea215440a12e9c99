/*
 * Turns the launch's argument list into StartOptions. Each option is looked up by its word, and
 * its value is taken as written, trimmed, or trimmed and lowercased. Small helpers then parse it
 * into the field's type and give none for anything they do not accept. Named choices become small
 * numbers by their position in a list, with 0 or another default standing for none given. The
 * first page comes from first_page, which combines --page and --tab, and a --locked path then
 * overrides it.
 */
#include "console/start_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "base/option_value.h"
#include "base/unicode.h"
#include "console/arguments.h"
#include "settings/instance.h"

namespace {

// Passes the value on exactly as given, spaces and case included; absent when option_value finds
// none.
std::optional<std::string> unchanged(const std::vector<std::string>& args, std::string_view word) {
    const std::string* value = option_value(args, word);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<std::string> trimmed(const std::vector<std::string>& args, std::string_view word) {
    const std::string* value = option_value(args, word);
    return value ? std::optional(std::string(trim_white_space(*value))) : std::nullopt;
}

// Trimmed, then lowercased, so " History " matches the lowercase names it is compared with later.
std::optional<std::string> trimmed_lower(const std::vector<std::string>& args, std::string_view word) {
    const std::string* value = option_value(args, word);
    return value ? std::optional(unicode_lower(trim_white_space(*value))) : std::nullopt;
}

// Absent also when the value is blank.
std::optional<std::string> unless_blank(std::optional<std::string> value) {
    // A value of only spaces counts as not given, so the field's default stays in force.
    if (value && trim_white_space(*value).empty()) return std::nullopt;
    return value;
}

template <class T>
std::optional<T> whole_number(std::string_view text) {
    T value{};
    // Only the whole text as a number of T is accepted: "12x" stops early and "99999999999" is out
    // of range for uint32_t, and both give none.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> fraction(std::string_view text) {
    double value = 0;
    // Fixed notation only, so "1e3" stops at the "e" and is refused; a finite result is then
    // clamped, "1.5" becoming 1 and "-0.2" becoming 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0, 1.0);
}

// The position of `value` among `choices`, counted from `first`; none when it is not one.
template <size_t N>
std::optional<uint8_t> choice(const std::optional<std::string>& value, const std::string_view (&choices)[N],
                              uint8_t first) {
    if (!value) return std::nullopt;
    for (size_t i = 0; i < N; ++i) {
        // The match is exact and case-sensitive; with first 1, "week" among day, week, month gives
        // 2.
        if (*value == choices[i]) return static_cast<uint8_t>(first + i);
    }
    return std::nullopt;
}

std::optional<uint8_t> metric(const std::optional<std::string>& value) {
    // "cpu" is a second name for the processor, sharing 0 with "processor" at the list's first
    // place.
    if (value == "cpu") return 0;
    constexpr std::string_view metrics[] = {"processor", "memory", "disk", "gpu", "network"};
    return choice(value, metrics, 0);
}

std::vector<std::string> expand_list(const std::string* value) {
    std::vector<std::string> pieces;
    if (!value) return pieces;
    std::string_view rest = *value;
    // Splits on commas, trims each piece and drops empty ones, so " CPU, ,Disk" gives cpu and
    // disk; when find gives npos, the rest is taken as the last piece.
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view piece = trim_white_space(rest.substr(0, comma));
        if (!piece.empty()) pieces.push_back(unicode_lower(piece));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return pieces;
}

}  // namespace

StartOptions read_start_options(const std::vector<std::string>& args) {
    StartOptions o;
    o.started_at_sign_in = has_flag(args, "--startup");
    o.data_dir = unchanged(args, "--data-dir");
    o.asked_admin = has_flag(args, "--asked-admin");
    o.no_admin = has_flag(args, "--no-admin");
    o.update_feed = unless_blank(unchanged(args, "--update-feed"));
    o.update_root = unchanged(args, "--update-root");

    constexpr std::string_view themes[] = {"light", "dark"};
    // Matched case-sensitively against light and dark; any other word, or none, gives 2.
    o.theme = choice(unchanged(args, "--theme"), themes, 0).value_or(2);
    o.expand = expand_list(option_value(args, "--expand"));
    o.select = trimmed_lower(args, "--select");
    // The pid is kept only when the trimmed text is a whole uint32_t; otherwise select_pid stays
    // none.
    if (const auto pid = trimmed(args, "--select-pid")) o.select_pid = whole_number<uint32_t>(*pid);
    if (const auto strip = trimmed(args, "--strip")) o.strip = parse_action_name(*strip);
    o.again = has_flag(args, "--again");
    o.confirm = has_flag(args, "--confirm");
    o.history_app = trimmed_lower(args, "--history-app");
    if (const auto scrub = trimmed(args, "--scrub")) o.scrub = fraction(*scrub);
    o.nerd_tab = unchanged(args, "--nerd-tab");
    o.nerd_filter = unchanged(args, "--nerd-filter");
    o.point_window = unchanged(args, "--point-window");
    o.notices = has_flag(args, "--notices");
    o.search = unchanged(args, "--search");
    const FirstPage first = first_page(trimmed_lower(args, "--page"), trimmed_lower(args, "--tab"));
    o.page = first.page;
    o.part = first.part;
    o.metric = metric(trimmed_lower(args, "--metric"));

    constexpr std::string_view columns[] = {"processor", "memory", "disk", "gpu"};
    // Sort columns count from 1, so an absent or unknown column stays none rather than 0.
    o.sort = choice(unchanged(args, "--sort"), columns, 1);
    constexpr std::string_view ranges[] = {"day", "week", "month"};
    // Here an unknown or missing range falls back to 0, below the 1..3 of the named ranges.
    o.history_range = choice(unchanged(args, "--history-range"), ranges, 1).value_or(0);
    constexpr std::string_view traffic_tabs[] = {"network", "month"};
    o.traffic_tab = choice(unchanged(args, "--traffic-tab"), traffic_tabs, 1).value_or(0);
    o.traffic_app = trimmed_lower(args, "--traffic-app");

    // The default Run key path is replaced only when the option is given.
    if (const auto key = unchanged(args, "--autostart-key")) o.autostart_key = *key;
    o.explorer_root = unchanged(args, "--explorer-root");
    o.taskmgr_root = unchanged(args, "--taskmgr-root");
    o.no_tray = has_flag(args, "--no-tray");
    o.startup_root = unchanged(args, "--startup-root");
    o.show_hidden = has_flag(args, "--show-hidden");
    o.pick_window = unchanged(args, "--pick-window");
    o.locked = unchanged(args, "--locked");
    // Started from File Explorer's menu: the path is checked first, whatever --page says.
    if (o.locked) o.page = PageId::LockedFiles;

    constexpr std::string_view spans[] = {"120", "1440"};
    // The spans are matched as text: "120" gives 1, "1440" gives 2, and "60" gives 0.
    o.report_span = choice(unchanged(args, "--report-span"), spans, 1).value_or(0);
    o.report_to = unchanged(args, "--report-to");
    o.accent_default = has_flag(args, "--accent-default");
    o.speedtest_host = unless_blank(unchanged(args, "--speedtest-host"));
    o.nerd = has_flag(args, "--nerd");
    o.traffic_demo = has_flag(args, "--traffic-demo");
    return o;
}

uint8_t parse_part_name(std::string_view text) {
    static constexpr std::pair<std::string_view, uint8_t> parts[] = {
        {"summary", 0}, {"cpu", 1},   {"processor", 1}, {"gpu", 2},    {"graphics", 2},
        {"graphics card", 2}, {"ram", 3}, {"memory", 3}, {"disks", 4}, {"drive", 4},
        {"drives", 4},  {"board", 5}, {"network", 6},   {"battery", 7}, {"windows", 8},
    };
    // Trimmed and lowercased here as well, so " Graphics Card " finds part 2.
    const std::string name = unicode_lower(trim_white_space(text));
    for (const auto& [known, part] : parts)
        if (name == known) return part;
    return 255;
}

FirstPage first_page(const std::optional<std::string>& page_value, const std::optional<std::string>& tab) {
    FirstPage first;
    // A page name that page_id_from_name does not know counts as no page, which lets the tab alone
    // decide below.
    const std::optional<PageId> page = page_value ? page_id_from_name(*page_value) : std::nullopt;
    std::optional<PageId> monitor_tab;
    std::optional<uint8_t> part;
    if (tab) {
        if (*tab == "now") monitor_tab = PageId::Now;
        else if (*tab == "history") monitor_tab = PageId::History;
        else if (*tab == "traffic" || *tab == "disk") monitor_tab = PageId::DiskAndNetwork;
        else if (*tab == "processes") monitor_tab = PageId::Monitor;
        else if (const uint8_t kind = parse_part_name(*tab); kind != 255) part = kind;
    }
    if (page) {
        first.page = page;
        // The tab only refines the literal page "monitor": --page monitor --tab history opens
        // History, while any other page keeps its own.
        if (monitor_tab && *page_value == "monitor") first.page = monitor_tab;
        if (part && *page == PageId::SystemInfo) first.part = part;
    } else if (monitor_tab) {
        first.page = monitor_tab;
    } else if (part) {
        // A part name alone, as in --tab gpu, opens System info at part 2.
        first.page = PageId::SystemInfo;
        first.part = part;
    }
    return first;
}

bool asks_for_admin(const StartOptions& options) {
    // Any one of the three flags is enough to skip the request.
    return !options.started_at_sign_in && !options.no_admin && !options.asked_admin;
}
