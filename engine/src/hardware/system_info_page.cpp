/*
 * Builds the System info page record from its inputs in one pass. It decides which parts are
 * listed and which one is shown, and builds the sensor overview once. Each listed part becomes a
 * SystemPart that feeds both the navigation list and the summary tiles. The page then gets either
 * the summary rows with their graphs or the picked part's facts and sensor rows.
 */
#include "hardware/system_info_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "hardware/sensor_sections.h"
#include "hardware/windows_part.h"

namespace {

// Order of the navigation list and the tiles; Battery is dropped from it when the inventory has no
// battery.
constexpr PartKind listed_order[] = {PartKind::Summary, PartKind::Processor, PartKind::Graphics,
                                     PartKind::Memory,  PartKind::Drives,    PartKind::Board,
                                     PartKind::Network, PartKind::Battery,   PartKind::Windows};

// Four labels get a fixed sentence. Any other row reads as its label and its value cut before the
// first " (", so "512 GB (spare)" gives "Label: 512 GB". Without " (", find gives npos and the
// whole trimmed value is kept.
std::string warn_row_text(const PartRow& row) {
    if (row.label == "Speed") return "Runs below its rated speed";
    if (row.label == "Holds") return "The battery is worn";
    if (row.label == "Makers") return "Sticks from different makers";
    if (row.label == "Connection") return "Slower connection than it can use";
    const std::string_view value = std::string_view(row.value).substr(0, row.value.find(" ("));
    return fmt::format("{}: {}", row.label, trim_white_space(value));
}

// Memory figures read as 0 before the first sample; the warning text and level come from
// part_attention over this part's own sections and sensors.
SystemPart make_part(PartKind kind, const SystemInfoInputs& in, const SensorOverview& overview,
                     const SensorHistory& history, const PartSection* windows) {
    const HardwareInfo& info = *in.inventory;
    SystemPart part;
    part.kind = kind;
    part.key = part_key(kind);
    part.title = part_title(kind, in.system);
    part.name_line = part_name_text(info, kind, in.facts);
    part.status_line = part_status_line(kind, info, in.sample, in.facts);
    part.sections = part_sections_for(info, kind, windows, in.measured_drives);
    part.sensors = part_sensor_sections(overview, in.sample ? in.sample->mem_used : 0,
                                        in.sample ? in.sample->mem_total : 0, info.network_adapters, history, kind);
    PartAttention attention = part_attention(part.sections, part.sensors);
    part.attention = std::move(attention.text);
    part.level = attention.level;
    return part;
}

// Rounds half away from zero: 26 at scale 1.25 is 32.5 and gives 33.
int32_t pixels(double logical, double scale) { return static_cast<int32_t>(std::lround(logical * scale)); }

}  // namespace

// Returns a copy of the first match, not a reference into the lists.
std::optional<SystemPart> find_part_by_key(std::string_view key, const std::vector<SystemPart>& main,
                                           const std::vector<SystemPart>& second) {
    for (const std::vector<SystemPart>* list : {&main, &second})
        for (const SystemPart& part : *list)
            if (part.key == key) return part;
    return std::nullopt;
}

// Only meters at level 2 or above without a note count. The >= lets a later meter of equal level
// win, so of two hot meters the last is named, as "label reading, hot". Failing that, the first
// row with tone 2 gives level 2; otherwise text is empty and level 0.
PartAttention part_attention(const std::vector<PartSection>& sections, const std::vector<SensorSection>& sensors) {
    const SensorMeter* hottest = nullptr;
    for (const SensorSection& section : sensors)
        for (const SensorMeter& meter : section.meters)
            if (meter.level >= 2 && meter.note.empty() && (!hottest || meter.level >= hottest->level)) hottest = &meter;
    if (hottest)
        return {fmt::format("{} {}, {}", hottest->label, hottest->now, hottest->level >= 3 ? "hot" : "warm"),
                hottest->level};
    for (const PartSection& section : sections)
        for (const PartRow& row : section.rows)
            if (row.tone == 2) return {warn_row_text(row), 2};
    return {};
}

OverviewSection overview_section_row(const SensorSection& s) {
    OverviewSection row;
    row.action = static_cast<int32_t>(s.action);
    row.status = s.status.value_or("");
    row.action_note = s.action_note;
    row.action_label = s.action_label;
    for (const SensorMeter& m : s.meters) {
        OverviewMeter meter;
        meter.label = m.label;
        meter.now = m.now;
        meter.note = m.note;
        meter.level = m.level;
        meter.has_stats = m.stats.has_value();
        if (m.stats)
            meter.stats = {m.stats->lowest_text, m.stats->highest_text, m.stats->min_text, m.stats->max_text,
                           m.stats->now_pos,     m.stats->min_pos,      m.stats->max_pos,  m.stats->mark_pos};
        row.meters.push_back(std::move(meter));
    }
    row.title = s.title;
    row.subtitle = s.subtitle;
    row.busiest = s.busiest;
    row.note = s.note;
    for (const SensorCoreBar& c : s.cores) {
        CoreBar bar;
        bar.label = c.clock;
        // A bar carries at most two thread loads: the first, or 0 when there are none, and the
        // second only when at least two exist.
        bar.value = c.thread_loads.empty() ? 0 : c.thread_loads[0];
        bar.has_second_value = c.thread_loads.size() >= 2;
        bar.second_value = bar.has_second_value ? c.thread_loads[1] : 0;
        row.cores.push_back(std::move(bar));
    }
    return row;
}

SystemInfoPage build_system_summary(const SystemInfoInputs& in) {
    SystemInfoPage page;
    const bool has_battery = in.inventory && !in.inventory->batteries.empty();
    std::vector<PartKind> listed;
    for (PartKind kind : listed_order)
        if (kind != PartKind::Battery || has_battery) listed.push_back(kind);
    // A pick that is not listed, such as Battery on a PC without one, falls back to Summary.
    const bool picked_listed = std::find(listed.begin(), listed.end(), in.picked) != listed.end();
    const PartKind picked = picked_listed ? in.picked : PartKind::Summary;
    page.section = part_key(picked);
    page.reading_hardware = in.loading;
    page.part_detail_note = in.system == OwnSystem::Linux ? "This system tells Varnoke nothing more about this part."
                                                          : "Windows tells Varnoke nothing more about this part.";

    // Before the inventory is read only the title and status are set; the lists stay absent, so
    // the page keeps what it shows.
    if (!in.inventory) {
        page.section_title = part_title(picked, in.system);
        page.hardware_status = "Reading the hardware.";
        return page;
    }

    // A missing history reads as empty and a missing sample as a default one; in.sample == nullptr
    // goes in as no_sample, so the overview knows no reading has come.
    const SensorHistory empty_history;
    const SensorHistory& history = in.history ? *in.history : empty_history;
    const HardwareSample no_sample;
    const SensorOverview overview = build_sensor_overview(in.sample ? *in.sample : no_sample, *in.inventory, history,
                                                          in.install, in.elevated, in.modules, in.sample == nullptr,
                                                          in.system);
    page.sensors = SensorsHeadline{overview.headline, overview.sentence, static_cast<int32_t>(overview.level)};

    const LocalClock no_clock;  // without a clock the rows that need local time are left out
    std::optional<PartSection> windows;
    // Built once and handed to every part; without facts each part gets null.
    if (in.facts) windows = windows_part(*in.facts, in.now_file_time, in.clock ? *in.clock : no_clock);

    std::vector<SystemPart> hardware_parts;
    std::vector<SystemPart> windows_parts;
    // Summary leads the navigation at level 0. Windows parts are kept apart so find_part_by_key
    // searches the hardware first.
    std::vector<SummaryNavRow> nav{{"summary", "Summary", 0}};
    std::vector<SummaryPartRow> tiles;
    for (PartKind kind : listed) {
        if (kind == PartKind::Summary) continue;
        SystemPart part = make_part(kind, in, overview, history, windows ? &*windows : nullptr);
        nav.push_back({part.key, part.title, part.level});
        tiles.push_back({part.level, part.status_line, part.key, part.title, part.name_line, part.attention});
        (kind == PartKind::Windows ? windows_parts : hardware_parts).push_back(std::move(part));
    }
    page.part_list = std::move(nav);

    if (picked == PartKind::Summary) {
        page.section_title = part_name_text(*in.inventory, picked, in.facts);
        std::vector<SummaryRow> rows;
        // Floored at 0.5, so a 56 by 26 graph is never smaller than 28 by 13 pixels.
        const double scale = in.scale <= 0.5 ? 0.5 : in.scale;
        for (const OverviewTile& tile : overview.tiles) {
            rows.push_back({false, tile.part, "", tile.detail, tile.value});
            const auto ring = history.rings.find(tile.sensor_id);
            // A tile whose sensor has no ring still gets an empty entry, keeping summary_graphs
            // aligned with summary_rows.
            if (ring == history.rings.end())
                page.summary_graphs.emplace_back();
            else
                page.summary_graphs.push_back(TileGraph{ring_series(ring->second), pixels(56, scale), pixels(26, scale)});
        }
        page.summary_rows = std::move(rows);
        page.part_overview = std::move(tiles);
        // Empty, not absent, so rows left from a previously picked part are cleared.
        page.part_facts.emplace();
        page.part_sensors.emplace();
        return page;
    }

    const std::optional<SystemPart> part = find_part_by_key(part_key(picked), hardware_parts, windows_parts);
    if (!part) return page;
    page.section_title = part->name_line;
    if (picked != PartKind::Windows) page.hardware_status = part->status_line;
    page.part_facts = part->sections;
    std::vector<OverviewSection> sensors;
    for (const SensorSection& section : part->sensors) {
        sensors.push_back(overview_section_row(section));
        // One id list per sensor section, in the order of part_sensors, so each row can find its
        // meters' ids.
        std::vector<std::string>& ids = page.part_sensor_ids.emplace_back();
        for (const SensorMeter& meter : section.meters) ids.push_back(meter.id);
    }
    page.part_sensors = std::move(sensors);
    return page;
}
