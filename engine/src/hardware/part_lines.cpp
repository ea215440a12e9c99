/*
 * Turns the inventory and the latest sample into what the System info page shows for each part: a
 * name line and a status line for its tile, its detail sections and its live sensor sections.
 * part_name_text and part_status_line switch on PartKind and hand each kind to a helper, which
 * gathers pieces and joins the non-empty ones with commas. part_sections_for builds sections with
 * the part_sections builders, removes the rows the sensor sections show live, clears the heading
 * of a lone section and drops sections left empty. part_sensor_sections takes the overview's
 * sections whose title names the part, and for memory and network adds a meter from the histories.
 */
#include "hardware/part_lines.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/sizes.h"
#include "base/text.h"
#include "base/unicode.h"
#include "hardware/driver_library.h"
#include "hardware/part_sections.h"
#include "hardware/part_wording.h"
#include "hardware/windows_part.h"

namespace {

// From 256 MiB (268,435,456 bytes) of dedicated memory a card counts as having its own; shown_card
// and graphics_status test against this.
constexpr uint64_t mib = uint64_t{1} << 20;
constexpr uint64_t own_memory_bytes = 256 * mib;

// Empty pieces are skipped, so helpers may push texts that turn out empty; when every piece is
// empty the line is empty.
std::string join_pieces(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        if (!out.empty()) out += ", ";
        out += piece;
    }
    return out;
}

// No decimals, so 47.6 gives "48 °C".
std::string degrees(double celsius) { return fmt::format("{:.0f} °C", celsius); }

// Either a reported total or a stick list is enough for the memory section to have something to
// show.
bool memory_known(const HardwareInfo& info) { return info.total_memory != 0 || !info.memory_sticks.empty(); }

// The card a tile speaks of: the first with its own memory, else the first.
size_t shown_card(const std::vector<GraphicsCard>& cards) {
    // With cards of 128 MiB and 8 GiB of own memory this gives 1. An empty list also gives 0, so
    // callers check for cards first.
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].dedicated_bytes >= own_memory_bytes) return i;
    return 0;
}

std::string processor_status(const HardwareInfo& info, const HardwareSample* sample) {
    std::vector<std::string> pieces;
    // Load is a fraction: 0.234 becomes "23% in use", and a negative reading is held at 0%.
    if (sample && sample->cpu_load)
        pieces.push_back(fmt::format("{:.0f}% in use", std::max(0.0, double{*sample->cpu_load} * 100)));
    // Without a sampled clock, the inventory's base clock is used and is still labelled as the
    // average.
    std::optional<uint32_t> clock = sample ? sample->cpu_clock : std::nullopt;
    if (!clock && info.processor) clock = info.processor->base_mhz;
    if (clock) pieces.push_back(clock_text(*clock) + " average");
    if (sample && sample->cpu_temp) pieces.push_back(degrees(*sample->cpu_temp));
    return join_pieces(pieces);
}

std::string graphics_status(const HardwareInfo& info, const HardwareSample* sample) {
    if (info.graphics.empty()) return {};
    const size_t g = shown_card(info.graphics);
    const GraphicsCard& card = info.graphics[g];
    // The sample's GPU list is read at the same index as the inventory's cards. When that list is
    // shorter, only the inventory's figures are used.
    const GpuFigures* figures = sample && g < sample->gpus.size() ? &sample->gpus[g] : nullptr;
    std::vector<std::string> pieces;
    // Live figures win over the inventory's. Inventory memory is named only when the card has its
    // own.
    if (figures && figures->temperature)
        pieces.push_back(degrees(*figures->temperature));
    else if (card.temperature_c)
        pieces.push_back(degrees(*card.temperature_c));
    if (figures && figures->dedicated_used)
        pieces.push_back(fmt::format("{} of video memory in use",
                                     format_sensor_value(SensorUnit::Bytes, static_cast<double>(*figures->dedicated_used))));
    else if (card.dedicated_bytes >= own_memory_bytes)
        pieces.push_back(fmt::format("{} of its own memory", card_memory_text(card.dedicated_bytes)));
    return join_pieces(pieces);
}

std::string memory_status(const HardwareSample* sample) {
    // No sample, or a total of 0, gives an empty line.
    if (!sample || sample->mem_total == 0) return {};
    return memory_in_use_text(sample->mem_used, sample->mem_total) + " in use";
}

std::string drives_status(const HardwareInfo& info, const HardwareSample* sample) {
    if (info.drives.empty()) return {};
    uint64_t total = 0;
    for (const DriveInfo& drive : info.drives) total += drive.size_bytes;
    // The total adds up every drive's size; one drive takes the singular word, so two read "2
    // drives, <total> in all".
    std::vector<std::string> pieces{fmt::format("{} {}, {} in all", info.drives.size(),
                                                info.drives.size() == 1 ? "drive" : "drives", decimal_size_text(total))};
    std::optional<float> warmest;
    // Drives without a reading are skipped; with readings {none, 41, 38} the warmest is 41.
    if (sample)
        for (const std::optional<float>& t : sample->drive_temps)
            if (t && (!warmest || *t > *warmest)) warmest = t;
    if (warmest) pieces.push_back("the warmest at " + degrees(*warmest));
    return join_pieces(pieces);
}

std::string board_status(const HardwareInfo& info, const HardwareSample* sample) {
    // Only a reading keyed SYSTIN is used; without one, the firmware version fills the line.
    if (sample)
        for (const BoardReading& reading : sample->board_temps)
            if (reading.key == "SYSTIN") return degrees(reading.value) + " on the board";
    if (!info.firmware_version.empty()) return "Firmware " + info.firmware_version;
    return {};
}

std::string network_status(const HardwareInfo& info, const HardwareSample* sample) {
    const std::string link = network_link_text(info.network_adapters);
    // The rate is added only to a non-empty link text, so traffic is never shown without a link.
    if (link.empty() || !sample || !sample->net_rate) return link;
    return fmt::format("{}, {} now", link, format_kb_mb(*sample->net_rate));
}

std::string battery_status(const HardwareInfo& info) {
    if (info.batteries.empty()) return {};
    // Only the first battery counts. 42,000 mWh full of 50,000 designed rounds to 84, and the
    // clamp keeps any ratio within uint32_t before the cast.
    const BatteryInfo& battery = info.batteries.front();
    if (battery.full_capacity_mwh == 0 || battery.design_capacity_mwh == 0) return {};
    const double share = std::round(static_cast<double>(battery.full_capacity_mwh) /
                                    static_cast<double>(battery.design_capacity_mwh) * 100);
    const auto percent = static_cast<uint32_t>(std::min(share, double{std::numeric_limits<uint32_t>::max()}));
    return fmt::format("Holds {}% of what it was made for", percent);
}

std::string windows_status(const WindowsFacts* facts) {
    if (!facts) return {};
    std::vector<std::string> pieces{windows_build_text(*facts)};
    // An uptime of 0 adds no piece.
    if (facts->uptime_ms != 0) pieces.push_back("up for " + ascii_lower(time_span_text(facts->uptime_ms)));
    return join_pieces(pieces);
}

void drop_rows(std::vector<PartSection>& sections, std::initializer_list<std::string_view> labels) {
    // Rows are matched on their exact label in every section.
    for (PartSection& section : sections)
        std::erase_if(section.rows, [&](const PartRow& row) {
            return std::find(labels.begin(), labels.end(), row.label) != labels.end();
        });
}

void copy_titled(const std::vector<SensorSection>& from, std::string_view title, std::vector<SensorSection>& to) {
    for (const SensorSection& section : from)
        if (section.title == title) to.push_back(section);
}

}  // namespace

std::string_view part_key(PartKind kind) {
    static constexpr std::string_view keys[] = {"summary", "processor", "graphics", "memory", "drives",
                                                "board",   "network",   "battery",  "windows"};
    // Values past the table clamp to the last entry, so an out-of-range kind reads as "windows".
    return keys[std::min<size_t>(static_cast<size_t>(kind), std::size(keys) - 1)];
}

std::string_view part_title(PartKind kind, OwnSystem system) {
    // On Linux the Windows part takes the running system's name.
    if (kind == PartKind::Windows && system == OwnSystem::Linux) return "Linux";
    static constexpr std::string_view titles[] = {"Summary", "Processor", "Graphics card", "Memory", "Drives",
                                                  "Board",   "Network",   "Battery",       "Windows"};
    return titles[std::min<size_t>(static_cast<size_t>(kind), std::size(titles) - 1)];
}

std::vector<const NetworkAdapter*> adapters_to_show(const std::vector<NetworkAdapter>& adapters) {
    return shown_network_adapters(adapters);
}

std::string part_name_text(const HardwareInfo& info, PartKind kind, const WindowsFacts* facts) {
    switch (kind) {
    case PartKind::Summary: return "This PC";
    case PartKind::Processor: return info.processor ? info.processor->name : "Processor";
    case PartKind::Graphics: {
        std::vector<std::string> names;
        for (const GraphicsCard& card : info.graphics) names.push_back(card.name);
        // Several cards are joined with " and ".
        return names.empty() ? "No graphics card reported" : join_texts(names, " and ");
    }
    case PartKind::Memory: return memory_known(info) ? memory_section(info).subtitle : "Memory";
    case PartKind::Drives: {
        // Every drive index is passed, so the list names all drives in inventory order.
        std::vector<size_t> all(info.drives.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = i;
        std::string list = drive_list_text(info, all);
        return list.empty() ? "No drives reported" : list;
    }
    case PartKind::Board: {
        // A model made only of blanks counts as missing. In that case the board section's subtitle
        // names the part, and failing that a fixed text does.
        const std::string_view model = trim_white_space(info.board_model);
        if (!model.empty()) {
            const std::string maker = board_maker_name(info.board_maker);
            return maker.empty() ? std::string(model) : fmt::format("{} {}", maker, model);
        }
        const std::optional<PartSection> board = board_section(info);
        return board && !board->subtitle.empty() ? board->subtitle : "The board";
    }
    case PartKind::Network: {
        std::vector<std::string> names;
        // Only connected adapters among those shown are named, by description or else by alias.
        for (const NetworkAdapter* adapter : adapters_to_show(info.network_adapters))
            if (adapter->connected) names.push_back(adapter->description.empty() ? adapter->alias : adapter->description);
        return names.empty() ? "No network connected" : join_texts(names, " and ");
    }
    case PartKind::Battery:
        return !info.batteries.empty() && !info.batteries.front().name.empty() ? info.batteries.front().name : "Battery";
    case PartKind::Windows: return facts ? windows_name_text(*facts) : "Windows";
    }
    return {};
}

std::string part_status_line(PartKind kind, const HardwareInfo& info, const HardwareSample* sample,
                             const WindowsFacts* facts) {
    switch (kind) {
    case PartKind::Summary: return hardware_summary_line(info);
    case PartKind::Processor: return processor_status(info, sample);
    case PartKind::Graphics: return graphics_status(info, sample);
    case PartKind::Memory: return memory_status(sample);
    case PartKind::Drives: return drives_status(info, sample);
    case PartKind::Board: return board_status(info, sample);
    case PartKind::Network: return network_status(info, sample);
    case PartKind::Battery: return battery_status(info);
    case PartKind::Windows: return windows_status(facts);
    }
    return {};
}

namespace {

const MeasuredDrive* measured_on(const DriveInfo& drive, const std::vector<MeasuredDrive>& measured) {
    // A measurement matches when it was taken on one of the drive's volumes by a drive of the same
    // model. The loop does not stop at a match, so the last match in the list wins.
    const MeasuredDrive* found = nullptr;
    for (const MeasuredDrive& m : measured) {
        const bool own_volume = std::any_of(drive.volumes.begin(), drive.volumes.end(),
                                            [&](const VolumeInfo& v) { return v.name == m.volume; });
        if (own_volume && m.model == drive.model) found = &m;
    }
    return found;
}

}  // namespace

std::vector<PartSection> part_sections_for(const HardwareInfo& info, PartKind kind, const PartSection* windows,
                                           const std::vector<MeasuredDrive>& measured) {
    std::vector<PartSection> sections;
    switch (kind) {
    case PartKind::Summary: break;
    case PartKind::Processor:
        if (info.processor) sections.push_back(processor_section(*info.processor, driver_modules_built_in()));
        // Running at and Temperature are shown live in the sensor sections, so they are removed
        // here.
        drop_rows(sections, {"Running at", "Temperature"});
        break;
    case PartKind::Graphics:
        for (const GraphicsCard& card : info.graphics) sections.push_back(graphics_section(card));
        for (const DisplayInfo& display : info.displays) sections.push_back(display_section(display));
        drop_rows(sections, {"Temperature"});
        break;
    case PartKind::Memory:
        if (memory_known(info)) sections.push_back(memory_section(info));
        break;
    case PartKind::Drives:
        for (const DriveInfo& drive : info.drives)
            sections.push_back(drive_section(drive, own_system(), measured_on(drive, measured)));
        drop_rows(sections, {"Temperature"});
        break;
    case PartKind::Board:
        if (std::optional<PartSection> board = board_section(info)) sections.push_back(std::move(*board));
        break;
    case PartKind::Network:
        for (const NetworkAdapter* adapter : adapters_to_show(info.network_adapters))
            sections.push_back(network_section(*adapter));
        break;
    case PartKind::Battery:
        for (const BatteryInfo& battery : info.batteries) sections.push_back(battery_section(battery));
        break;
    case PartKind::Windows:
        if (windows) sections.push_back(*windows);
        break;
    }
    // A lone section's heading would repeat the page header. Because this runs before the
    // emptiness test below, a lone section that has no rows is removed entirely.
    if (sections.size() == 1) {
        sections.front().title.clear();
        sections.front().subtitle.clear();
    }
    // A subtitle equal to its title, ignoring ASCII case, adds nothing and is cleared.
    for (PartSection& section : sections)
        if (ascii_iequals(section.subtitle, section.title)) section.subtitle.clear();
    // A section left with nothing to show would put the facts' heading over an empty block.
    std::erase_if(sections, [](const PartSection& s) { return s.title.empty() && s.subtitle.empty() && s.rows.empty(); });
    return sections;
}

std::vector<SensorSection> part_sensor_sections(const SensorOverview& overview, uint64_t mem_used, uint64_t mem_total,
                                                const std::vector<NetworkAdapter>& adapters,
                                                const SensorHistory& history, PartKind kind) {
    std::vector<SensorSection> sections;
    std::string_view title;
    // Five kinds take their sections from the overview by this title. Memory and Network build
    // their own from the histories, and Summary and Windows get none.
    switch (kind) {
    case PartKind::Processor: title = "PROCESSOR"; break;
    case PartKind::Graphics: title = "GRAPHICS CARD"; break;
    case PartKind::Drives: title = "DRIVES"; break;
    case PartKind::Board: title = "BOARD AND FANS"; break;
    case PartKind::Battery: title = "BATTERY"; break;
    // Memory and Network show once the histories hold their sensor.
    case PartKind::Memory: {
        auto meter = overview_meter(history, "mem.used", "In use", 0, 1, 0.85, {});
        if (!meter) break;
        SensorSection memory;
        memory.title = "MEMORY";
        memory.meters.push_back(std::move(*meter));
        // A total of 0 leaves the note out.
        if (mem_total != 0)
            memory.note = memory_in_use_text(mem_used, mem_total) + " in use.";
        sections.push_back(std::move(memory));
        break;
    }
    case PartKind::Network: {
        auto meter = overview_meter(history, "net.rate", "Traffic", 0, 1'048'576, std::nullopt, {});
        if (!meter) break;
        SensorSection network;
        network.title = "NETWORK";
        network.meters.push_back(std::move(*meter));
        // A connected adapter whose speed is not known is named by its kind.
        if (const NetworkAdapter* connected = connected_adapter(adapters)) {
            const std::string link = network_link_text(adapters);
            network.note = (link.empty() ? std::string(link_kind_word(*connected)) : link) + ".";
        } else {
            network.note = "No network is connected.";
        }
        sections.push_back(std::move(network));
        break;
    }
    case PartKind::Summary:
    case PartKind::Windows: break;
    }
    // Matching overview sections follow any built section, general sections before GPU ones, each
    // in the overview's order.
    if (!title.empty()) {
        copy_titled(overview.sections, title, sections);
        copy_titled(overview.gpu_sections, title, sections);
    }
    // Titles are cleared only after the matching above has used them; a lone section loses its
    // subtitle too.
    for (SensorSection& section : sections) section.title.clear();
    if (sections.size() == 1) sections.front().subtitle.clear();
    return sections;
}
