/*
 * Turns a hardware sample, the inventory and the sensor history into the SensorOverview: sections
 * for the processor, drives, batteries, graphics cards and board, plus a headline with a warmth
 * level and five tiles. build_sensor_overview calls each section builder in turn. Every meter goes
 * through overview_meter, so a sensor without a ring in the history adds no meter line. Driver and
 * chip states decide whether the processor and board sections show meters, gap lines or a single
 * status sentence with an action. The board section joins the graphics list when there is at most
 * one card.
 */
#include "hardware/sensor_sections.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/sizes.h"
#include "base/text.h"
#include "base/unicode.h"
#include "hardware/part_sections.h"
#include "hardware/part_wording.h"

namespace {

constexpr const char* ellipsis = "\u2026";
// A card with less dedicated memory than this shows only its name in the subtitle, and the
// graphics tile looks past it.
constexpr uint64_t big_card_bytes = 268'435'456;

// Lets callers pass overview_meter's result straight through; a sensor with no ring adds nothing.
void add_meter(SensorSection& section, std::optional<SensorMeter> meter) {
    if (meter) section.meters.push_back(std::move(*meter));
}

// Null when the id was never recorded.
const SensorRing* ring_of(const SensorHistory& history, const std::string& id) {
    const auto found = history.rings.find(id);
    return found == history.rings.end() ? nullptr : &found->second;
}

// Bytes for the tiles: "{:.0} GB" from 10 GiB, "{:.1} GB" from 1 GiB, else "{:.0} MB".
std::string tile_bytes_text(uint64_t bytes) {
    // 12 GiB gives "12 GB", 1.5 GiB gives "1.5 GB" and 300 MiB gives "300 MB"; the divisors are
    // binary although the words are GB and MB.
    const auto b = static_cast<double>(bytes);
    const double gib = 1073741824.0;
    if (b >= 10 * gib) return fmt::format("{:.0f} GB", b / gib);
    if (b >= gib) return fmt::format("{:.1f} GB", b / gib);
    return fmt::format("{:.0f} MB", b / 1048576.0);
}

std::string tile_clock_text(uint32_t mhz) {
    // 4200 gives "4.2 GHz" and 950 gives "950 MHz".
    return mhz >= 1000 ? fmt::format("{:.1f} GHz", mhz / 1000.0) : fmt::format("{} MHz", mhz);
}

// The fan line shows when the card reports a nonzero top speed, or when its ring has seen a speed
// above 0. A fan that has only ever read 0, with no top speed, stays hidden.
bool fan_line_shown(const GpuFigures& gpu, const SensorHistory& history, size_t g) {
    if (gpu.fan_rpm_max && *gpu.fan_rpm_max != 0) return true;
    const SensorRing* ring = ring_of(history, fmt::format("gpu{}.fan", g));
    return ring && ring->max > 0;
}

std::string card_subtitle(const HardwareInfo& info, size_t g) {
    if (g >= info.graphics.size()) return "Graphics card";
    const GraphicsCard& card = info.graphics[g];
    // A card below big_card_bytes shows only its name, without its memory.
    if (card.dedicated_bytes < big_card_bytes) return card.name;
    return join_present({card.name, card_memory_text(card.dedicated_bytes)}, ", ");
}

std::string pcie_link_text(std::pair<uint32_t, uint32_t> link) {
    // Generations 1 to 6 map to their names, and any other value gives only the width: {3, 16} is
    // "PCIe 3.0 x16" and {0, 8} is "PCIe x8".
    static constexpr const char* names[] = {"1.1", "2.0", "3.0", "4.0", "5.0", "6.0"};
    if (link.first >= 1 && link.first <= 6) return fmt::format("PCIe {} x{}", names[link.first - 1], link.second);
    return fmt::format("PCIe x{}", link.second);
}

std::string throttle_text(uint64_t reasons) {
    static constexpr std::pair<uint64_t, const char*> table[] = {
        {0x4, "the power limit"},
        {0x20, "its temperature"},
        {0x40, "overheating (the card's own safety)"},
        {0x80, "the power supply's brake signal"},
        {0x8, "a slowdown the card itself asked for"},
        {0x2, "clocks a program set"},
        {0x100, "the screen's clock"},
    };
    std::vector<std::string> set;
    // Reasons are listed in this table's order, not by bit value.
    for (const auto& [bit, text] : table)
        if (reasons & bit) set.emplace_back(text);
    // When no listed bit is set, bit 0x1 picks the resting sentence.
    if (set.empty())
        return reasons & 0x1 ? "Nothing: it rests while nothing asks for speed." : "Nothing: it runs as fast as it is asked.";
    std::string joined = set.front();
    // Joins as "a, b and c": the power-limit and temperature bits together give "The power limit
    // and its temperature.".
    for (size_t i = 1; i < set.size(); ++i) joined += (i + 1 == set.size() ? " and " : ", ") + set[i];
    return capitalize_first(joined) + ".";
}

std::string pstate_text(uint32_t p) {
    // 0 is full speed, 1 to 4 fast, 5 to 7 between, and 8 or above resting, so 8 gives "P8,
    // resting".
    if (p == 0) return "P0, full speed";
    if (p <= 4) return fmt::format("P{}, fast", p);
    if (p <= 7) return fmt::format("P{}, between", p);
    return fmt::format("P{}, resting", p);
}

// A temperature that may become the headline, carrying its own warm and hot thresholds.
struct Candidate {
    std::string name;
    float temperature;
    float warm;
    float hot;
};

}  // namespace

// Removes every trademark mark, cuts at " CPU @" or " @ ", then drops trailing words "cpu",
// "processor" or "...-core" in any case. "Acme(R) Z5 8-Core Processor" gives "Acme Z5".
std::string clean_processor_name(std::string_view name) {
    std::string text(name);
    // Searches again from the start after each erase, so every occurrence goes.
    for (const char* mark : {"(R)", "(TM)", "(tm)"})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, std::strlen(mark));
    for (const char* cut : {" CPU @", " @ "})
        if (const size_t at = text.find(cut); at != std::string::npos) text.resize(at);
    // Splitting on white space and rejoining with single spaces also closes the gaps that the
    // erased marks leave.
    auto words = split_white_space(text);
    while (!words.empty()) {
        const std::string last = ascii_lower(words.back());
        if (last != "cpu" && last != "processor" && !last.ends_with("-core")) break;
        words.pop_back();
    }
    std::string cleaned;
    for (std::string_view word : words) {
        if (!cleaned.empty()) cleaned += ' ';
        cleaned += word;
    }
    return cleaned;
}

// short_form gives the briefer wording used for the Power line; Unknown, Refused and Ready give
// the same text either way. With the driver Ready and the module neither NotCovered nor Failed,
// the figure is still expected, so the text is "Reading.".
std::string sensor_gap_reason(const DriverStatus& driver, const ModuleStatus& module, bool short_form) {
    switch (driver.kind) {
        case DriverStatus::Kind::Unknown: return "Looking for the sensor driver.";
        case DriverStatus::Kind::NotInstalled:
            return short_form ? "Needs the sensor driver." : "Needs the sensor driver. Windows shows it only to drivers.";
        case DriverStatus::Kind::NeedsAdmin:
            return short_form ? "Needs administrator rights." : "Needs administrator rights to use the sensor driver.";
        case DriverStatus::Kind::Refused: return "The sensor driver did not answer.";
        case DriverStatus::Kind::Ready:
            if (module.kind == ModuleStatus::Kind::NotCovered) return "The sensor driver does not cover this processor yet.";
            if (module.kind == ModuleStatus::Kind::Failed)
                return fmt::format("The sensor driver did not answer: {}.", module.text);
            return "Reading.";
    }
    return "Reading.";
}

std::string battery_low_note(std::string_view text) {
    return std::string(text) +
           " The board's battery runs low. When it is flat, the firmware forgets its settings and the clock.";
}

// The card's warning temperature is used only between 70 and 110 °C, else 83/90 apply. Hot is the
// card's max when that lies between 75 and 120 and above warm, else warm + 7: a warning of 85 with
// no max gives 85/92.
std::pair<float, float> gpu_temperature_limits(const GpuFigures& gpu) {
    if (!gpu.temp_warning || *gpu.temp_warning < 70 || *gpu.temp_warning > 110) return {83.0f, 90.0f};
    const float warm = *gpu.temp_warning;
    const bool max_ok = gpu.temp_max && *gpu.temp_max >= 75 && *gpu.temp_max <= 120 && *gpu.temp_max > warm;
    return {warm, max_ok ? *gpu.temp_max : warm + 7};
}

SensorSection processor_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                         const SensorHistory& history, bool modules) {
    SensorSection section;
    section.title = "PROCESSOR";
    if (!info.processor) {
        section.subtitle = "Processor";
    } else {
        section.subtitle = clean_processor_name(info.processor->name);
        // Sums both core kinds; a zero total leaves the subtitle as the bare name.
        const uint32_t cores = info.processor->performance_cores + info.processor->efficient_cores;
        if (cores != 0) section.subtitle = fmt::format("{}, {} cores", section.subtitle, cores);
    }
    // Starting at -1 and comparing with >= makes the first core win even at zero load, and makes
    // later cores win ties: sums {0.5, 0.5} pick "Core 2".
    double busiest_sum = -1;
    size_t busiest = 0;
    for (size_t i = 0; i < sample.cores.size(); ++i) {
        const CoreFigures& core = sample.cores[i];
        SensorCoreBar bar;
        bar.thread_loads = core.thread_loads;
        // The clock is shown in GHz with one decimal, so 3600 MHz gives "3.6".
        if (core.clock) bar.clock = trim_decimals(*core.clock / 1000.0, 1);
        section.cores.push_back(std::move(bar));
        double sum = 0;
        for (float load : core.thread_loads) sum += load;
        if (sum >= busiest_sum) {
            busiest_sum = sum;
            busiest = i;
        }
    }
    if (!sample.cores.empty())
        section.busiest = busiest_sum >= 0.05 ? fmt::format("Core {} is the busiest.", busiest + 1) : "No core is busy.";
    double scale = 1000;
    // The clock meters scale to the processor's top clock, never below 1000 MHz.
    if (info.processor && info.processor->max_mhz) scale = std::max<double>(*info.processor->max_mhz, 1000);
    add_meter(section, overview_meter(history, "cpu.clock", "Clock", 0, scale, std::nullopt, {}));
    add_meter(section, overview_meter(history, "cpu.effective", "Effective clock", 0, scale, std::nullopt, {}));
    add_meter(section, overview_meter(history, "cpu.load", "Load", 0, 1, 0.85, {}));
    const bool ready = sample.driver.kind == DriverStatus::Kind::Ready;
    // Temperature and power meters are tried only when the driver is Ready or the sample already
    // has the figure. Otherwise they stay empty, so that a gap line or the status takes their
    // place.
    auto temperature = (ready || sample.cpu_temp)
                           ? overview_meter(history, "cpu.temp", "Temperature", 20, 100, 80, {true, 80, 90})
                           : std::nullopt;
    auto power = (ready || sample.cpu_power) ? overview_meter(history, "cpu.power", "Power", 0, 65, std::nullopt, {})
                                             : std::nullopt;
    if (!modules) {
        // No driver would help: the missing figures get one sentence instead of gap lines.
        add_meter(section, std::move(temperature));
        add_meter(section, std::move(power));
        // The status appears when either figure is missing, even if the other one got a meter.
        if (!sample.cpu_temp || !sample.cpu_power) section.status = no_sensor_modules_text;
        return section;
    }
    // With modules, a missing temperature or power still gets a line carrying the reason from the
    // driver and module state; power uses the short wording.
    section.meters.push_back(temperature ? std::move(*temperature)
                                         : gap_line("Temperature", sensor_gap_reason(sample.driver, sample.cpu_module, false)));
    section.meters.push_back(power ? std::move(*power)
                                   : gap_line("Power", sensor_gap_reason(sample.driver, sample.cpu_module, true)));
    return section;
}

SensorSection drives_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                      const SensorHistory& history) {
    SensorSection section;
    section.title = "DRIVES";
    std::vector<size_t> positions;
    // Only drives that have both an inventory entry and a temperature are counted. If none has a
    // temperature, every drive is listed in the subtitle instead.
    for (size_t i = 0; i < info.drives.size(); ++i)
        if (i < sample.drive_temps.size() && sample.drive_temps[i]) positions.push_back(i);
    const bool any_temperature = !positions.empty();
    if (!any_temperature)
        for (size_t i = 0; i < info.drives.size(); ++i) positions.push_back(i);
    section.subtitle = drive_list_text(info, positions);
    const std::string note = drive_health_note(info.drives, positions);
    // Without temperatures the note leads with that fact; trimming removes the trailing space when
    // the health note is empty.
    section.note = any_temperature
                       ? note
                       : std::string(trim_white_space(fmt::format("None of the drives reports a temperature. {}", note)));
    if (any_temperature)
        for (size_t i : positions)
            add_meter(section, overview_meter(history, fmt::format("drive{}.temp", i), drive_label(info.drives, i), 20,
                                              90, 60, {true, 60, 70}));
    return section;
}

std::optional<SensorSection> battery_overview_section(const BatteryInfo& battery) {
    std::vector<std::string> lines;
    if (battery.design_capacity_mwh != 0 && battery.full_capacity_mwh != 0) {
        const auto full = static_cast<double>(battery.full_capacity_mwh);
        const auto design = static_cast<double>(battery.design_capacity_mwh);
        // Health is in percent, rounded and clamped to fit uint32_t: 45000 of 50000 mWh gives 90%.
        // Below 80 the worn sentence is appended.
        const double h = std::clamp(std::round(full / design * 100), 0.0, 4294967295.0);
        lines.push_back(fmt::format("It holds {:.0f} Wh of the {:.0f} Wh it was made for ({}%).{}", full / 1000,
                                    design / 1000, static_cast<uint32_t>(h),
                                    h < 80 ? " It is worn; runs on battery are shorter than when it was new." : ""));
    }
    // Zero or missing cycles add nothing. With neither line the battery gets no section at all.
    if (battery.cycles && *battery.cycles != 0)
        lines.push_back(*battery.cycles == 1 ? "1 charge cycle so far."
                                             : fmt::format("{} charge cycles so far.", *battery.cycles));
    if (lines.empty()) return std::nullopt;
    SensorSection section;
    section.title = "BATTERY";
    section.subtitle = battery.name;
    section.note = join_texts(lines, " ");
    return section;
}

SensorSection graphics_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                        const SensorHistory& history, size_t g, OwnSystem system) {
    // at() throws when g is past the sample's card list.
    const GpuFigures& gpu = sample.gpus.at(g);
    SensorSection section;
    section.title = "GRAPHICS CARD";
    section.subtitle = card_subtitle(info, g);
    // warm also serves as the temperature meter's mark.
    const auto [warm, hot] = gpu_temperature_limits(gpu);
    const bool nvidia = gpu.nvidia.has_value();
    const auto id = [g](std::string_view key) { return fmt::format("gpu{}.{}", g, key); };
    const bool fan_shown = fan_line_shown(gpu, history, g);

    add_meter(section, overview_meter(history, id("temp"), "Temperature", 20, 100, warm, {true, warm, hot}));
    if (nvidia) add_meter(section, overview_meter(history, id("load"), "Load", 0, 1, 0.9, {}));
    if (nvidia) {
        // Core clock scale is the card's top clock, at least 1000 MHz, or 2000 MHz when unknown.
        const double c = gpu.nvidia->core_clock_max ? std::max<double>(*gpu.nvidia->core_clock_max, 1000) : 2000;
        add_meter(section, overview_meter(history, id("clock"), "Core clock", 0, c, std::nullopt, {}));
    }
    if (fan_shown) {
        // Fan scale is the card's top speed, at least 2000 RPM, or 2000 RPM when unknown.
        const double f = gpu.fan_rpm_max ? std::max<double>(*gpu.fan_rpm_max, 2000) : 2000;
        add_meter(section, overview_meter(history, id("fan"), "Fan", 0, f, std::nullopt, {}));
    }
    if (nvidia) add_meter(section, overview_meter(history, id("fanduty"), "Fan duty", 0, 1, std::nullopt, {}));
    // With a power limit the meter shows watts against that limit, marked at 95%. Otherwise it
    // shows the kernel's power share from 0 to 1.
    if (nvidia && gpu.nvidia->power_limit) {
        const double l = *gpu.nvidia->power_limit;
        add_meter(section, overview_meter(history, id("watts"), "Power", 0, l, 0.95 * l, {}));
    } else {
        add_meter(section, overview_meter(history, id("power"), "Power", 0, 1, std::nullopt, {}));
    }
    // A zero or missing memory clock top falls back to 1000 MHz.
    const double m = gpu.memory_clock_max && *gpu.memory_clock_max != 0 ? *gpu.memory_clock_max : 1000;
    add_meter(section, overview_meter(history, id("memclock"), "Memory clock", 0, m, std::nullopt, {}));
    // The video memory meter needs the inventory's size as its top, and is marked at 90% of it.
    if (g < info.graphics.size() && info.graphics[g].dedicated_bytes != 0) {
        const auto v = static_cast<double>(info.graphics[g].dedicated_bytes);
        add_meter(section, overview_meter(history, id("vram"), "Video memory", 0, v, 0.9 * v, {}));
    }
    if (nvidia) {
        add_meter(section, overview_meter(history, id("memload"), "Memory load", 0, 1, std::nullopt, {}));
        add_meter(section, overview_meter(history, id("encoder"), "Video encoder", 0, 1, std::nullopt, {}));
        add_meter(section, overview_meter(history, id("decoder"), "Video decoder", 0, 1, std::nullopt, {}));
        // Traffic scales to 1e9 bytes per second and widens if more is seen.
        add_meter(section, overview_meter(history, id("pcie"), "PCIe traffic", 0, 1e9, std::nullopt, {}));

        const NvidiaFigures& n = *gpu.nvidia;
        if (n.throttle_reasons) section.meters.push_back(information_line("Limited by", throttle_text(*n.throttle_reasons)));
        if (n.pstate) section.meters.push_back(information_line("Performance state", pstate_text(*n.pstate)));
        if (n.pcie_link) {
            std::string text = fmt::format("{} now", pcie_link_text(*n.pcie_link));
            // The top link is added only when it differs from the current one.
            if (n.pcie_link_max && *n.pcie_link_max != *n.pcie_link)
                text += fmt::format("; {} at most (it slows the link while resting)", pcie_link_text(*n.pcie_link_max));
            section.meters.push_back(information_line("Link", text));
        }
        if (n.slowdown_temp && n.shutdown_temp)
            section.meters.push_back(information_line(
                "Safety limits", fmt::format("Emergency slowdown at {:.0f} °C, turns itself off at {:.0f} °C",
                                             *n.slowdown_temp, *n.shutdown_temp)));
        std::vector<std::string> facts;
        if (n.cuda_cores) facts.push_back(fmt::format("{} CUDA cores", *n.cuda_cores));
        if (n.bus_width) facts.push_back(fmt::format("{}-bit memory bus", *n.bus_width));
        if (!n.driver_version.empty()) facts.push_back(fmt::format("driver {}", n.driver_version));
        if (!n.vbios_version.empty()) facts.push_back(fmt::format("BIOS {}", n.vbios_version));
        if (!facts.empty()) {
            std::string text = join_texts(facts, ", ");
            // Capitalises a leading lower-case letter, as when the list starts with the driver
            // entry.
            if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
            section.meters.push_back(information_line("Card", text));
        }
    }
    std::vector<std::string> notes;
    if (!nvidia && gpu.power_share) notes.emplace_back("Power is the share of the card's limit.");
    // The fans-stop note needs a shown fan line, a reported 0 RPM and a temperature under 60 °C.
    if (fan_shown && gpu.fan_rpm && *gpu.fan_rpm == 0 && gpu.temperature && *gpu.temperature < 60)
        notes.emplace_back("The fans stop while the card is cool. That is normal for this card.");
    if (!gpu.temperature)
        notes.emplace_back(system == OwnSystem::Linux
                               ? "Its driver does not report a temperature that Varnoke can read."
                               : "Its driver does not report a temperature to Windows.");
    section.note = join_texts(notes, " ");
    return section;
}

SensorSection board_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                     const SensorHistory& history, const DriverInstallState& install, bool elevated,
                                     bool modules) {
    SensorSection section;
    section.title = "BOARD AND FANS";
    std::vector<std::string> names;
    // Joins maker and model, whichever exist, and falls back to "The board" when neither does.
    if (std::string maker = board_maker_name(info.board_maker); !maker.empty()) names.push_back(std::move(maker));
    if (!info.board_model.empty()) names.push_back(info.board_model);
    section.subtitle = names.empty() ? "The board" : join_texts(names, " ");

    // Without modules no driver step is offered, so the section holds only the status.
    if (!modules) {
        section.status = no_sensor_modules_text;
        return section;
    }
    const bool ready = sample.driver.kind == DriverStatus::Kind::Ready;
    // An install in progress shows its text and nothing else.
    if (install.kind == DriverInstallState::Kind::InProgress) {
        section.status = install.text;
        return section;
    }
    // A finished install whose driver is still not Ready shows the installer's sentence. A failed
    // install offers setup again; otherwise a NeedsAdmin driver in an unelevated process offers a
    // restart. A finished install with a Ready driver falls through to the normal path.
    if (install.kind == DriverInstallState::Kind::Finished && !ready) {
        section.status = install.text;
        if (install.failed) {
            section.action_label = "Set up sensors (downloads from GitHub)";
            section.action = SensorAction::SetUpSensors;
        } else if (sample.driver.kind == DriverStatus::Kind::NeedsAdmin && !elevated) {
            section.action_label = "Restart as administrator";
            section.action = SensorAction::RestartAsAdmin;
        }
        return section;
    }
    // Every driver state except Ready ends the section with a status; NotInstalled and NeedsAdmin
    // also set an action.
    switch (sample.driver.kind) {
        case DriverStatus::Kind::Unknown: section.status = "Looking for the sensor driver."; return section;
        case DriverStatus::Kind::NotInstalled:
            section.status =
                "Case fans, voltages and the board's temperatures come from its sensor chip, which only a driver can "
                "read.";
            section.action_note =
                "Set up sensors installs PawnIO, a free driver signed by its author, tervalk. Windows asks before "
                "anything is installed.";
            section.action_label = "Set up sensors (downloads from GitHub)";
            section.action = SensorAction::SetUpSensors;
            return section;
        case DriverStatus::Kind::NeedsAdmin:
            section.status = "The sensor driver is installed. Windows lets Varnoke use it only with administrator rights.";
            section.action_label = "Restart as administrator";
            section.action = SensorAction::RestartAsAdmin;
            return section;
        case DriverStatus::Kind::Refused:
            section.status = fmt::format("The sensor driver is installed but did not answer: {}.", sample.driver.reason);
            return section;
        case DriverStatus::Kind::Ready: break;
    }
    const SuperIoStatus& chip = sample.superio;
    // The chip must be Found before any meter is built; each other state ends the section with a
    // status.
    switch (chip.kind) {
        case SuperIoStatus::Kind::NotTried: section.status = "Reading the board's sensor chip."; return section;
        case SuperIoStatus::Kind::NoChip:
            section.status = "Varnoke found no sensor chip it can read on this board.";
            return section;
        case SuperIoStatus::Kind::UnknownChip: {
            static constexpr uint8_t nuvoton[] = {0xB4, 0xC3, 0xC4, 0xC5, 0xC7, 0xC8, 0xC9,
                                                  0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD8};
            // The ID's high byte is looked up in the table to choose the wording, and the full ID
            // prints as four hex digits.
            const auto high = static_cast<uint8_t>(chip.chip_id >> 8);
            const bool is_nuvoton = std::find(std::begin(nuvoton), std::end(nuvoton), high) != std::end(nuvoton);
            section.status = fmt::format("The board's sensors sit on {} (ID {:04X}) that Varnoke does not read yet.",
                                         is_nuvoton ? "a Nuvoton chip" : "a chip", chip.chip_id);
            return section;
        }
        case SuperIoStatus::Kind::Failed:
            section.status = fmt::format("The board's sensor chip did not answer: {}.", chip.text);
            return section;
        case SuperIoStatus::Kind::Found: break;
    }
    // Only SYSTIN and CPUTIN get meters, each with its own thresholds; other board temperatures
    // stay out of this section.
    for (const BoardReading& t : sample.board_temps) {
        if (t.key == "SYSTIN")
            add_meter(section, overview_meter(history, "board.temp.SYSTIN", t.label, 20, 90, 60, {true, 60, 75}));
        else if (t.key == "CPUTIN")
            add_meter(section, overview_meter(history, "board.temp.CPUTIN", t.label, 20, 90, 75, {true, 75, 90}));
    }
    uint32_t silent = 0;
    for (const BoardReading& fan : sample.board_fans) {
        const std::string id = "board.fan." + fan.key;
        const SensorRing* ring = ring_of(history, id);
        // A fan whose ring has seen a speed gets a scale of at least 2000 RPM or 1.2 times the top
        // speed seen, so a max of 1800 gives 2160. Fans without such a ring are counted as silent.
        if (ring && ring->max > 0)
            add_meter(section, overview_meter(history, id, fan.label, 0, std::max(2000.0, 1.2 * ring->max), std::nullopt, {}));
        else
            ++silent;
    }
    bool battery_low = false;
    for (const BoardReading& volt : sample.board_volts) {
        // The scale depends on the rail: CPUVCORE runs 0 to 1.6 V, VBAT 2 to 3.4 V, and any other
        // rail 3.0 to 3.6 V.
        const auto [lo, hi] = volt.key == "CPUVCORE" ? std::pair{0.0, 1.6}
                              : volt.key == "VBAT"   ? std::pair{2.0, 3.4}
                                                     : std::pair{3.0, 3.6};
        add_meter(section, overview_meter(history, "board.volt." + volt.key, volt.label, lo, hi, std::nullopt, {}));
        // Uses this sample's value, not the ring's history: any VBAT under 2.6 V adds the
        // low-battery note.
        if (volt.key == "VBAT" && volt.value < 2.6) battery_low = true;
    }
    std::string status = fmt::format("Read from its {} chip.", chip.text);
    // 1 gives "One fan input" and 3 gives "3 fan inputs".
    if (silent >= 1)
        status += fmt::format(" {} read nothing: no fan, or one that stands still.",
                              silent == 1 ? std::string("One fan input") : fmt::format("{} fan inputs", silent));
    // The battery sentences come after the chip and fan sentences.
    if (battery_low) status = battery_low_note(status);
    section.status = status;
    return section;
}

SensorOverview build_sensor_overview(const HardwareSample& sample, const HardwareInfo& info,
                                     const SensorHistory& history, const DriverInstallState& install, bool elevated,
                                     bool modules, bool no_sample, OwnSystem system) {
    SensorOverview overview;
    // Section order is processor, then drives, then batteries with something to say; the board
    // comes last in whichever list it joins.
    overview.sections.push_back(processor_overview_section(sample, info, history, modules));
    overview.sections.push_back(drives_overview_section(sample, info, history));
    for (const BatteryInfo& battery : info.batteries)
        if (auto section = battery_overview_section(battery)) overview.sections.push_back(std::move(*section));
    for (size_t g = 0; g < sample.gpus.size(); ++g)
        overview.gpu_sections.push_back(graphics_overview_section(sample, info, history, g, system));
    SensorSection board = board_overview_section(sample, info, history, install, elevated, modules);
    // With at most one card the board joins the graphics list; with more cards it goes to the main
    // list.
    if (overview.gpu_sections.size() <= 1)
        overview.gpu_sections.push_back(std::move(board));
    else
        overview.sections.push_back(std::move(board));

    // Headline.
    if (no_sample) {
        // Before any sample the level stays 0.
        overview.headline = "Reading";
        overview.sentence = "Reading the sensors.";
    } else {
        // Candidates are the processor (80/90), each card with its own limits, each drive (60/70),
        // and the board's SYSTIN (60/75) and CPUTIN (75/90).
        std::vector<Candidate> candidates;
        if (sample.cpu_temp) candidates.push_back({"the processor", *sample.cpu_temp, 80, 90});
        for (size_t g = 0; g < sample.gpus.size(); ++g) {
            if (!sample.gpus[g].temperature) continue;
            // A lone card is "the graphics card". With several cards, each uses its inventory name
            // when an entry exists.
            const std::string name = sample.gpus.size() == 1 ? "the graphics card"
                                     : g < info.graphics.size() ? "the " + info.graphics[g].name
                                                                : "the graphics card";
            const auto [warm, hot] = gpu_temperature_limits(sample.gpus[g]);
            candidates.push_back({name, *sample.gpus[g].temperature, warm, hot});
        }
        const auto drive_count =
            std::count_if(sample.drive_temps.begin(), sample.drive_temps.end(), [](const auto& t) { return t.has_value(); });
        for (size_t i = 0; i < sample.drive_temps.size(); ++i) {
            if (!sample.drive_temps[i]) continue;
            // Drives are named individually only when more than one reports a temperature.
            const std::string name =
                drive_count <= 1 ? "the drive" : fmt::format("the {} drive", drive_label(info.drives, i));
            candidates.push_back({name, *sample.drive_temps[i], 60, 70});
        }
        for (const BoardReading& t : sample.board_temps) {
            if (t.key == "SYSTIN") candidates.push_back({"the board", static_cast<float>(t.value), 60, 75});
            if (t.key == "CPUTIN") candidates.push_back({"the processor socket", static_cast<float>(t.value), 75, 90});
        }
        if (candidates.empty()) {
            overview.headline = "No temperatures";
            // With modules the driver could add temperatures, so the sentence says so; without
            // modules the wording depends on the platform.
            overview.sentence = modules ? "Nothing in this PC reports a temperature without the sensor driver."
                                : system == OwnSystem::Linux
                                    ? "Nothing in this PC reports a temperature that Varnoke can read."
                                    : "Nothing in this PC reports a temperature to Windows.";
        } else {
            // The state is 2 at or above hot, 1 at or above warm, else 0. The highest state wins.
            // Within state 1 or 2, candidates compare by degrees past warm; cool ones compare by
            // temperature. So the processor at 85 (5 past 80) loses to a drive at 66 (6 past 60).
            const auto state = [](const Candidate& c) { return c.temperature >= c.hot ? 2 : c.temperature >= c.warm ? 1 : 0; };
            const auto score = [&](const Candidate& c) { return state(c) > 0 ? c.temperature - c.warm : c.temperature; };
            const Candidate* best = &candidates.front();
            for (const Candidate& c : candidates)
                if (state(c) > state(*best) || (state(c) == state(*best) && score(c) > score(*best))) best = &c;
            const std::string t = fmt::format("{:.0f} °C", best->temperature);
            const std::string name = capitalize_first(best->name);
            if (state(*best) == 2) {
                overview.headline = "Hot";
                overview.sentence = fmt::format("{} is hot, at {}. Check that its fans turn and the case gets fresh air.", name, t);
                // The headline sets levels 3, 2 and 1; level 0 remains only with no sample or no
                // candidate.
                overview.level = 3;
            } else if (state(*best) == 1) {
                overview.headline = "Warm";
                overview.sentence = fmt::format("{} runs warm, at {}. That is normal under heavy work.", name, t);
                overview.level = 2;
            } else {
                overview.headline = "Cool";
                // Uses the lower-case name because it sits mid-sentence.
                overview.sentence = fmt::format("Everything runs cool. The warmest part is {}, at {}.", best->name, t);
                overview.level = 1;
            }
        }
    }

    // Tiles.
    OverviewTile processor{"Processor", ellipsis, "", "cpu.load"};
    // Shows the last load as a percent, floored at 0; without a ring the tile keeps the ellipsis.
    if (const SensorRing* ring = ring_of(history, "cpu.load"))
        processor.value = fmt::format("{:.0f}%", std::max(ring->last, 0.0) * 100);
    // Clock and temperature together, else either one alone; with neither, the detail stays empty.
    if (sample.cpu_clock && sample.cpu_temp)
        processor.detail = fmt::format("{}, {:.0f} °C", tile_clock_text(*sample.cpu_clock), *sample.cpu_temp);
    else if (sample.cpu_clock)
        processor.detail = fmt::format("{} average", tile_clock_text(*sample.cpu_clock));
    else if (sample.cpu_temp)
        processor.detail = fmt::format("{:.0f} °C", *sample.cpu_temp);
    overview.tiles.push_back(processor);

    // Picks the first card with at least big_card_bytes of dedicated memory, else index 0. If the
    // sample has no figures at that index, the tile reads "None".
    size_t card = 0;
    for (size_t i = 0; i < info.graphics.size(); ++i)
        if (info.graphics[i].dedicated_bytes >= big_card_bytes) {
            card = i;
            break;
        }
    if (card >= sample.gpus.size()) {
        overview.tiles.push_back(
            {"Graphics card", "None", system == OwnSystem::Linux ? "None found" : "Windows reports none", ""});
    } else {
        const GpuFigures& gpu = sample.gpus[card];
        // Charts video memory unless a temperature exists; then the tile shows and charts the
        // temperature.
        OverviewTile tile{"Graphics card", ellipsis, "", fmt::format("gpu{}.vram", card)};
        if (gpu.temperature) {
            tile.value = fmt::format("{:.0f} °C", *gpu.temperature);
            tile.sensor_id = fmt::format("gpu{}.temp", card);
        } else if (gpu.dedicated_used) {
            tile.value = tile_bytes_text(*gpu.dedicated_used);
        }
        std::vector<std::string> pieces;
        if (gpu.power_share) pieces.push_back(fmt::format("{:.0f}% power", *gpu.power_share * 100));
        // A fan at 0 RPM reads "fans off" only when the fan line would be shown; otherwise it is
        // not mentioned.
        if (gpu.fan_rpm) {
            if (*gpu.fan_rpm != 0)
                pieces.push_back(fmt::format("fans at {} RPM", *gpu.fan_rpm));
            else if (fan_line_shown(gpu, history, card))
                pieces.emplace_back("fans off");
        }
        tile.detail = join_texts(pieces, ", ");
        overview.tiles.push_back(tile);
    }

    OverviewTile memory{"Memory", ellipsis, "", "mem.used"};
    // Without a ring the memory value keeps the ellipsis.
    if (const SensorRing* ring = ring_of(history, "mem.used")) memory.value = fmt::format("{:.0f}%", ring->last * 100);
    std::vector<std::string> memory_pieces;
    const ChannelGuess guess = memory_channel_guess(info.memory_sticks);
    switch (guess.kind) {
        case ChannelGuess::Kind::Single:
        case ChannelGuess::Kind::SingleBySlotNames: memory_pieces.emplace_back("1 channel"); break;
        case ChannelGuess::Kind::Channels:
        case ChannelGuess::Kind::LikelyDual: memory_pieces.push_back(fmt::format("{} channels", guess.channels)); break;
        case ChannelGuess::Kind::Unknown: break;
    }
    uint32_t configured = 0;
    // Uses the lowest nonzero configured speed among the sticks, so 3200 and 2933 give 2933.
    for (const MemoryStick& stick : info.memory_sticks)
        if (stick.configured_mts != 0 && (configured == 0 || stick.configured_mts < configured))
            configured = stick.configured_mts;
    if (configured != 0) memory_pieces.push_back(fmt::format("{} MT/s", configured));
    // Channel count and speed take precedence; the in-use text is used only when neither is known.
    if (!memory_pieces.empty())
        memory.detail = join_texts(memory_pieces, ", ");
    else if (sample.mem_total != 0)
        memory.detail = memory_in_use_text(sample.mem_used, sample.mem_total);
    overview.tiles.push_back(memory);

    OverviewTile drives{"Drives", "", "", ""};
    std::optional<size_t> hottest;
    for (size_t i = 0; i < sample.drive_temps.size(); ++i)
        if (sample.drive_temps[i] && (!hottest || *sample.drive_temps[i] >= *sample.drive_temps[*hottest])) hottest = i;
    if (hottest) {
        drives.value = fmt::format("{:.0f} °C", *sample.drive_temps[*hottest]);
        drives.sensor_id = fmt::format("drive{}.temp", *hottest);
    } else if (info.drives.empty()) {
        // As the Drives part says it: no "0 drives".
        drives.value = "None";
        drives.detail = "No drives reported";
    } else {
        // Without temperatures the value counts drives: "1 drive" or "3 drives".
        drives.value = info.drives.size() == 1 ? "1 drive" : fmt::format("{} drives", info.drives.size());
    }
    const auto warning = std::count_if(info.drives.begin(), info.drives.end(),
                                       [](const DriveInfo& d) { return d.health && d.health->warning; });
    // all_of is true for an empty list, so the check below also requires at least one drive.
    const bool all_reported = std::all_of(info.drives.begin(), info.drives.end(), [](const DriveInfo& d) { return d.health.has_value(); });
    // Warnings take precedence over the healthy wording, and healthy is claimed only when every
    // drive reported its health.
    if (warning != 0)
        drives.detail = warning == 1 ? "One warns of a problem" : fmt::format("{} warn of a problem", warning);
    else if (!info.drives.empty() && all_reported)
        drives.detail = info.drives.size() == 1   ? "Healthy"
                        : info.drives.size() == 2 ? "Both healthy"
                                                  : fmt::format("All {} healthy", info.drives.size());
    overview.tiles.push_back(drives);

    const NetworkAdapter* link = connected_adapter(info.network_adapters);
    if (!link) {
        overview.tiles.push_back({"Network", "Offline", "No network connected", ""});
    } else {
        // Adapter kinds other than wired and Wi-Fi read "Connected".
        const char* kind = link->kind == AdapterKind::Wired  ? "Wired"
                           : link->kind == AdapterKind::WiFi ? "Wi-Fi"
                                                             : "Connected";
        std::string detail = kind;
        if (sample.net_rate) detail = fmt::format("{}, {}", kind, format_kb_mb(*sample.net_rate));
        // A speed Windows does not give: a word that fits the tile, beside "Offline".
        const std::string speed =
            link->link_bits_per_second != 0 ? link_speed_text(link->link_bits_per_second) : "Online";
        // The tile charts net.rate, showing the link speed as its value, or "Online" when the
        // speed is 0.
        overview.tiles.push_back({"Network", speed, detail, "net.rate"});
    }
    return overview;
}
