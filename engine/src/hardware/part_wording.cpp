/*
 * Turns raw inventory values into the short texts and rows that users read: sizes, clocks, speeds,
 * counts, maker names, lists joined with "and", drive health and the network link. Each function
 * is independent and pure over its arguments. near_whole_text backs the size and link wordings.
 * connected_adapter is the one choice of network adapter that network_link_text also builds on.
 * Part sections and sensor views call these directly, so a change to a wording shows wherever that
 * value appears.
 */
#include "hardware/part_wording.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/unicode.h"
#include "base/wide.h"

namespace {

// "{:.0} unit" when within 0.05 of a whole number (halves away from zero), else "{:.1} unit".
std::string near_whole_text(double value, std::string_view unit) {
    // std::round rounds halves away from zero, so 2.5 becomes 3. 1.96 is 0.04 from 2, so it prints
    // "2 TB"; 1.8 prints "1.8 TB".
    const double whole = std::round(value);
    if (std::fabs(whole - value) < 0.05) return fmt::format("{:.0f} {}", whole, unit);
    return fmt::format("{:.1f} {}", value, unit);
}

std::string pcie_generation_text(uint32_t generation) {
    static constexpr const char* names[] = {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0"};
    // Generation 0, or any generation above 6, prints "?". This happens only when the link is
    // shown as slower than it can be.
    if (generation >= 1 && generation <= 6) return names[generation - 1];
    return "?";
}

}  // namespace

std::string capacity_text(uint64_t bytes) {
    constexpr uint64_t gib = uint64_t{1} << 30;
    constexpr uint64_t tib = uint64_t{1} << 40;
    // Thresholds use binary units, so the unit switches at 1 GiB and 1 TiB. Below 1 GiB the MB
    // figure is cut down to a whole MiB count: 1,073,741,823 bytes is "1023 MB".
    if (bytes >= tib) return near_whole_text(static_cast<double>(bytes) / static_cast<double>(tib), "TB");
    if (bytes >= gib) return near_whole_text(static_cast<double>(bytes) / static_cast<double>(gib), "GB");
    return fmt::format("{} MB", bytes >> 20);
}

std::string clock_text(uint32_t mhz) {
    if (mhz < 1000) return fmt::format("{} MHz", mhz);
    // 3600 MHz prints "3.6 GHz". 1000 is the first value written in GHz, as "1.0 GHz".
    return fmt::format("{:.1f} GHz", mhz / 1000.0);
}

std::string grouped_count_text(uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits from its position to
        // the end. For 1234567 (7 digits) that is i = 1 and i = 4, giving "1,234,567".
        if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

bool is_placeholder(std::string_view text) {
    const std::string lower = unicode_lower(text);
    if (lower.empty()) return true;
    static constexpr std::string_view pieces[] = {"to be filled",        "default string",      "not specified",
                                                  "system product name", "system manufacturer", "unknown",
                                                  "o.e.m.",              "oem"};
    // This is a substring match on the lower-cased text. Any name that merely contains one of the
    // pieces, such as "oem", counts as filler. Empty text counts as filler too.
    for (std::string_view piece : pieces)
        if (lower.find(piece) != std::string::npos) return true;
    return false;
}

PartRow pcie_connection_row(const PcieLink& link, std::string_view noun) {
    PartRow row;
    row.label = "Connection";
    const std::string now = fmt::format("PCIe {}, {} lanes", pcie_generation_text(link.generation), link.lanes);
    // A link counts as full when either generation is unknown (0), or when both its generation and
    // its lane count reach the maximum. Example: PCIe 3.0 ×4 on a 4.0 ×16 slot gives "PCIe 3.0, 4
    // lanes (it can do PCIe 4.0, 16 lanes)" and a warning tone.
    const bool full = link.generation == 0 || link.max_generation == 0 ||
                      (link.generation >= link.max_generation && link.lanes >= link.max_lanes);
    if (full) {
        row.value = now;
        row.note = fmt::format("How fast {} talks to the processor. It runs at full speed.", noun);
        return row;
    }
    row.value = fmt::format("{} (it can do PCIe {}, {} lanes)", now, pcie_generation_text(link.max_generation),
                            link.max_lanes);
    row.note = fmt::format(
        "{} runs on a slower connection than it can use. The slot it sits in may be the slower kind, or share its "
        "lanes.",
        capitalize_first(noun));
    row.tone = 2;
    return row;
}

std::string format_drive_speed(double bytes_per_second) {
    // NaN and negative speeds become 0 and print "0.00". The value is capped before the integer
    // cast, so a huge input cannot overflow it. Example: 3,512,000,000 B/s becomes 3512, which is
    // given to thousands_text.
    const double v = std::max(std::isnan(bytes_per_second) ? 0.0 : bytes_per_second, 0.0) / 1e6;
    if (v >= 1000) return thousands_text(static_cast<uint64_t>(std::min(std::round(v), 1e18)));
    if (v >= 100) return fmt::format("{:.0f}", v);
    if (v >= 10) return fmt::format("{:.1f}", v);
    return fmt::format("{:.2f}", v);
}

std::string link_speed_text(uint64_t bits_per_second) {
    // Below 1 Gbps the Mbps figure is whole and truncated: 99,999,999 bps is "99 Mbps". From 1
    // Gbps up, 2.5e9 prints "2.5 Gbps".
    if (bits_per_second < 1'000'000'000) return fmt::format("{} Mbps", bits_per_second / 1'000'000);
    return near_whole_text(static_cast<double>(bits_per_second) / 1e9, "Gbps");
}

std::string card_memory_text(uint64_t bytes) {
    const double g = static_cast<double>(bytes) / static_cast<double>(uint64_t{1} << 30);
    const double r = std::round(g);
    // Rounds to whole GB when the count is within 4% of a whole number of GiB. For 7.8 GiB, r = 8
    // and 0.2/8 = 0.025, so it prints "8 GB". Under 0.5 GiB, r is 0 and the text falls back to
    // capacity_text.
    if (r >= 1 && std::fabs(r - g) / r < 0.04) return fmt::format("{:.0f} GB", r);
    return capacity_text(bytes);
}

std::string board_maker_name(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> makers[] = {
        {"asustek", "ASUS"}, {"micro-star", "MSI"}, {"gigabyte", "Gigabyte"}, {"asrock", "ASRock"},
        {"hewlett", "HP"},   {"dell", "Dell"},      {"lenovo", "Lenovo"},     {"biostar", "Biostar"},
    };
    const std::string lower = ascii_lower(text);
    // The first table entry whose key appears in the lower-cased text wins, so table order
    // decides. Names with no known key come back as given, only trimmed.
    for (const auto& [key, name] : makers)
        if (lower.find(key) != std::string::npos) return std::string(name);
    return std::string(trim_white_space(text));
}

std::string join_with_and(const std::vector<std::string>& texts) {
    if (texts.empty()) return {};
    std::string joined = texts.front();
    // Every joint but the last gets ", " and the last gets " and ", so three texts give "a, b and
    // c".
    for (size_t i = 1; i < texts.size(); ++i) joined += (i + 1 == texts.size() ? " and " : ", ") + texts[i];
    return joined;
}

std::string drive_list_text(const HardwareInfo& info, const std::vector<size_t>& positions) {
    std::vector<std::string> items;
    for (size_t i : positions) {
        // Positions past the end of the drive list are skipped. The trim removes the leading space
        // left when drive_maker gives nothing.
        if (i >= info.drives.size()) continue;
        const DriveInfo& drive = info.drives[i];
        const std::string item =
            fmt::format("{} {}", drive_maker(drive.model), decimal_size_text(drive.size_bytes));
        items.emplace_back(trim_white_space(item));
    }
    return join_with_and(items);
}

std::string drive_health_note(const std::vector<DriveInfo>& drives, const std::vector<size_t>& positions) {
    std::vector<size_t> listed;
    for (size_t i : positions)
        if (i < drives.size()) listed.push_back(i);
    std::vector<std::string> warning;
    bool unreported = false;
    // Warnings take precedence over missing reports: one warning drive is named even if another
    // drive has no report. Without any warning, a single unreported drive makes the note empty.
    for (size_t i : listed) {
        if (!drives[i].health) unreported = true;
        else if (drives[i].health->warning) warning.push_back(drive_label(drives, i));
    }
    if (!warning.empty()) {
        const std::string subject =
            listed.size() == 1 ? "The drive" : fmt::format("The {} drive", join_with_and(warning));
        return fmt::format("{} {} of a problem. Copy anything you care about to another drive soon.", subject,
                           warning.size() == 1 ? "warns" : "warn");
    }
    if (unreported) return {};
    const size_t d = listed.size();
    const std::string healthy = d == 1 ? "Healthy" : d == 2 ? "Both healthy" : fmt::format("All {} healthy", d);
    std::vector<std::string> wear;
    for (size_t i : listed)
        if (drives[i].health->percentage_used) wear.push_back(fmt::format("{}%", *drives[i].health->percentage_used));
    // Wear is added only when every listed drive gives a percentage. Two drives at 3% and 12% give
    // "Both healthy: 3% and 12% of their rated life used."
    if (!listed.empty() && wear.size() == listed.size())
        return fmt::format("{}: {} of {} rated life used.", healthy, join_with_and(wear), d == 1 ? "its" : "their");
    return healthy + ".";
}

const NetworkAdapter* connected_adapter(const std::vector<NetworkAdapter>& adapters) {
    const NetworkAdapter* first = nullptr;
    for (const NetworkAdapter& adapter : adapters) {
        if (!adapter.connected) continue;
        // An adapter with a known speed is returned at once. Otherwise the first connected adapter
        // seen is kept as the fallback.
        if (adapter.link_bits_per_second != 0) return &adapter;
        if (!first) first = &adapter;
    }
    return first;
}

std::string_view link_kind_word(const NetworkAdapter& adapter) {
    return adapter.kind == AdapterKind::Wired ? "Ethernet" : adapter.kind == AdapterKind::WiFi ? "Wi-Fi" : "Connected";
}

std::string network_link_text(const std::vector<NetworkAdapter>& adapters) {
    const NetworkAdapter* adapter = connected_adapter(adapters);
    if (!adapter || adapter->link_bits_per_second == 0) return {};
    const uint64_t b = adapter->link_bits_per_second;
    // Wired links of 100 Mbps or less get the remark about cables; Wi-Fi links never do.
    if (adapter->kind == AdapterKind::Wired && b <= 100'000'000)
        return fmt::format("{} at {}, slower than most cables can carry", link_kind_word(*adapter), link_speed_text(b));
    return fmt::format("{} at {}", link_kind_word(*adapter), link_speed_text(b));
}

std::string capitalize_first(std::string_view text) {
    if (text.empty()) return {};
    size_t pos = 0;
    // Only the first code point is changed. Its upper-case form may be several code points, and
    // each one is appended as UTF-8 before the untouched rest.
    const char32_t first = next_code_point(text, pos);
    std::string out;
    for (char32_t cp : unicode_upper_char(first)) append_utf8(out, cp);
    out += text.substr(pos);
    return out;
}

std::string memory_in_use_text(uint64_t used, uint64_t total) {
    constexpr double mib = 1 << 20;
    constexpr double gib = 1 << 30;
    // The unit is chosen by the total alone, so both figures share it. 512 MiB used of 8 GiB
    // prints "0.5 of 8.0 GB".
    if (total >= (uint64_t{1} << 30))
        return fmt::format("{:.1f} of {:.1f} GB", static_cast<double>(used) / gib, static_cast<double>(total) / gib);
    return fmt::format("{:.0f} of {:.0f} MB", static_cast<double>(used) / mib, static_cast<double>(total) / mib);
}
