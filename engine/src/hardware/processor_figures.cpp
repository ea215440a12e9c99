/*
 * Turns raw processor readings into the numbers shown for load, clocks, temperature and power.
 * Counter arrays are first keyed by instance name with counter_values_by_instance, then merged per
 * logical processor by logical_processor_figures. processor_figures then groups them into cores
 * using the map that core_map_from_topology builds from topology records, or one core per
 * processor when no map is given. The temperature and energy helpers decode single register
 * values, and package_power needs two energy readings taken some seconds apart. No function keeps
 * state between calls.
 */
#include "hardware/processor_figures.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "base/bytes.h"
#include "base/text.h"
#include "base/unicode.h"

std::map<std::string, double> counter_values_by_instance(const CounterArray& array) {
    std::map<std::string, double> values;
    for (const auto& [name, value] : array)
        if (name.find("_Total") == std::string::npos) values.insert_or_assign(name, value);
    return values;
}

std::vector<std::vector<std::string>> core_map_from_topology(std::span<const std::byte> records) {
    std::vector<std::vector<std::string>> cores;
    size_t at = 0;
    // at never goes past the end, because each step is checked against the remaining size first. A
    // size below 8 stops the walk, so a zero size cannot loop forever.
    while (records.size() - at >= 8) {
        const uint32_t relationship = read_at<uint32_t>(records, at);
        const uint32_t size = read_at<uint32_t>(records, at + 4);
        if (size < 8 || size > records.size() - at) break;
        // Relationship 0 is a processor core record. Its group count is at byte 30, and 16-byte
        // affinity entries start at byte 32, each holding an 8-byte mask and then a 2-byte group
        // number.
        if (relationship == 0 && size >= 32) {
            const auto record = records.subspan(at, size);
            const uint16_t group_count = read_at<uint16_t>(record, 30);
            std::vector<std::string> names;
            // Only the first four affinity entries are read, and an entry that would run past the
            // record ends the scan.
            for (size_t g = 0; g < group_count && g < 4; ++g) {
                const size_t affinity = 32 + g * 16;
                if (affinity + 16 > record.size()) break;
                const uint64_t mask = read_at<uint64_t>(record, affinity);
                const uint16_t group = read_at<uint16_t>(record, affinity + 8);
                for (unsigned bit = 0; bit < 64; ++bit)
                    if (mask & (uint64_t{1} << bit)) names.push_back(fmt::format("{},{}", group, bit));
            }
            if (!names.empty()) cores.push_back(std::move(names));
        }
        at += size;
    }
    return cores;
}

namespace {

std::optional<uint32_t> clamped_clock(double mhz) {
    const double r = std::round(mhz);
    // Rounds, then clamps into the uint32_t range so the cast cannot overflow. Negative clocks
    // become 0.
    return static_cast<uint32_t>(std::clamp(r, 0.0, 4294967295.0));
}

}  // namespace

std::map<std::string, LogicalFigures> logical_processor_figures(const std::map<std::string, double>& busy,
                                                                const std::map<std::string, double>& performance,
                                                                const std::map<std::string, double>& frequency,
                                                                const std::map<std::string, double>& utility) {
    std::map<std::string, LogicalFigures> out;
    const auto lookup = [](const std::map<std::string, double>& map, const std::string& name) -> std::optional<double> {
        const auto found = map.find(name);
        if (found == map.end()) return std::nullopt;
        return found->second;
    };
    const auto fill = [&](const std::string& name) {
        // A processor is filled only once. Names come from the busy and performance maps only, so
        // a name found just in frequency or utility gets no entry.
        if (out.contains(name)) return;
        LogicalFigures figures;
        if (const auto share = lookup(busy, name))
            figures.load = static_cast<float>(std::clamp(*share / 100, 0.0, 1.0));
        const auto freq = lookup(frequency, name);
        const auto perf = lookup(performance, name);
        if (freq && perf && *freq > 0 && *perf >= 0) {
            // Clock is frequency scaled by performance: 3000 MHz at 120% gives 3600 MHz. A result
            // of 0 is dropped.
            const auto clock = clamped_clock(*freq * *perf / 100);
            if (*clock != 0) figures.clock = clock;
        }
        const auto util = lookup(utility, name);
        // The effective clock is frequency scaled by utility: 3000 MHz at 50% gives 1500. Unlike
        // clock, a 0 result is kept.
        if (freq && util && *freq > 0 && *util >= 0) figures.effective_clock = clamped_clock(*freq * *util / 100);
        out.emplace(name, figures);
    };
    for (const auto& [name, value] : busy) fill(name);
    for (const auto& [name, value] : performance) fill(name);
    return out;
}

namespace {

uint64_t name_part(std::string_view part) {
    const auto number = parse_whole_number<uint64_t>(trim_white_space(part));
    // A part that is not a whole number sorts after every numeric one.
    return number ? *number : UINT64_MAX;
}

std::pair<uint64_t, uint64_t> name_key(std::string_view name) {
    const size_t comma = name.find(',');
    // A name with no comma is keyed as (number, 0).
    if (comma == std::string_view::npos) return {name_part(name), 0};
    return {name_part(name.substr(0, comma)), name_part(name.substr(comma + 1))};
}

}  // namespace

void sort_instance_names(std::vector<std::string>& names) {
    // Comparing the number pairs puts "0,2" before "0,10", which plain string order would reverse.
    // stable_sort keeps names with equal keys in their given order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return name_key(a) < name_key(b); });
}

ProcessorFigures processor_figures(const std::map<std::string, LogicalFigures>& figures,
                                   const std::vector<std::vector<std::string>>& core_map) {
    ProcessorFigures out;
    // With no figures, every field stays empty, even if a core map is given.
    if (figures.empty()) return out;
    std::vector<std::vector<std::string>> cores = core_map;
    if (cores.empty()) {
        std::vector<std::string> names;
        for (const auto& [name, f] : figures) names.push_back(name);
        sort_instance_names(names);
        for (auto& name : names) cores.push_back({std::move(name)});
    }
    for (const auto& names : cores) {
        CoreFigures core;
        for (const auto& name : names) {
            const auto found = figures.find(name);
            const LogicalFigures* f = found == figures.end() ? nullptr : &found->second;
            // A thread missing from the figures, or without a load, shows load 0. Its core's clock
            // is the highest clock among its threads.
            core.thread_loads.push_back(f && f->load ? *f->load : 0.0f);
            if (f && f->clock && (!core.clock || *f->clock > *core.clock)) core.clock = f->clock;
            if (f && f->effective_clock && (!core.effective_clock || *f->effective_clock > *core.effective_clock))
                core.effective_clock = f->effective_clock;
        }
        out.cores.push_back(std::move(core));
    }
    double load_sum = 0, clock_sum = 0, effective_sum = 0;
    size_t loads = 0, clocks = 0, effectives = 0;
    // Package figures average over every logical processor that has the value, including ones
    // absent from the core map. This is not an average over cores.
    for (const auto& [name, f] : figures) {
        if (f.load) load_sum += *f.load, ++loads;
        if (f.clock) clock_sum += *f.clock, ++clocks;
        if (f.effective_clock) effective_sum += *f.effective_clock, ++effectives;
    }
    if (loads) out.cpu_load = static_cast<float>(load_sum / static_cast<double>(loads));
    // The average is floored: clocks 3600 and 3601 average to 3600.5 and give 3600.
    if (clocks) out.cpu_clock = static_cast<uint32_t>(std::floor(clock_sum / static_cast<double>(clocks)));
    if (effectives)
        out.cpu_effective_clock = static_cast<uint32_t>(std::floor(effective_sum / static_cast<double>(effectives)));
    return out;
}

float amd_tctl_offset(std::string_view name) {
    const std::string lower = ascii_lower(name);
    std::vector<std::string_view> words;
    const std::string_view text = lower;
    size_t at = 0;
    // Splits the lower-cased name into alphanumeric words. The checks below then need a whole
    // word, so "AMD Ryzen 7 1800X Eight-Core" yields "1800x" and the offset 20.
    while (at < text.size()) {
        while (at < text.size() && !std::isalnum(static_cast<unsigned char>(text[at]))) ++at;
        const size_t start = at;
        while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at]))) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    const auto has_word = [&](std::initializer_list<std::string_view> list) {
        return std::any_of(words.begin(), words.end(), [&](std::string_view w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        });
    };
    // Threadripper is found as a substring of the whole name, but the model must still be a whole
    // word.
    if (text.find("threadripper") != std::string_view::npos &&
        has_word({"1950x", "1920x", "1900x", "2990wx", "2970wx", "2950x", "2920x"}))
        return 27;
    if (has_word({"1800x", "1700x", "1600x"})) return 20;
    if (has_word({"2700x"})) return 10;
    return 0;
}

std::optional<float> intel_tjmax(std::optional<uint64_t> temperature_target) {
    // TjMax is bits 23 to 16 of the register: 0x640000 gives 100. A missing read becomes 0, which
    // falls below 60 and gives none.
    const uint64_t tjmax = temperature_target ? (*temperature_target >> 16) & 0xFF : 0;
    if (tjmax < 60 || tjmax > 130) return std::nullopt;
    return static_cast<float>(tjmax);
}

float intel_package_temperature(float tjmax, uint64_t therm_status) {
    // Subtracts the 7-bit readout in bits 22 to 16 from TjMax: TjMax 100 and readout 35 give 65.
    return tjmax - static_cast<float>((therm_status >> 16) & 0x7F);
}

float amd_package_temperature(uint32_t tctl, float offset) {
    // Bits 31 to 21 count eighths of a degree: 400 gives 50 °C. When bit 19 is set, or both bits
    // 16 and 17 are, 49 is taken off before the name's offset.
    double celsius = static_cast<double>(tctl >> 21) * 0.125;
    if ((tctl & (1u << 19)) || (tctl & 0x30000u) == 0x30000u) celsius -= 49;
    return static_cast<float>(celsius - offset);
}

std::optional<float> plausible_cpu_temperature(float celsius) {
    // The comparison is written negated, so NaN is rejected too.
    if (!(celsius >= 1 && celsius <= 125)) return std::nullopt;
    return celsius;
}

double energy_unit_from(bool read_ok, std::optional<uint64_t> value) {
    // A failed read gives 0, which package_power treats as no power figure. A successful read with
    // no value means 1 joule per count.
    if (!read_ok) return 0;
    if (!value) return 1;
    // Bits 12 to 8 give the exponent: 14 means 2^-14 J, about 61 µJ per count.
    return std::ldexp(1.0, -static_cast<int>((*value >> 8) & 0x1F));
}

std::optional<float> package_power(double energy_unit, uint64_t previous, uint64_t current, double seconds) {
    if (energy_unit == 0 || !(seconds > 0)) return std::nullopt;
    // Subtracting the low 32 bits as unsigned wraps correctly: previous 0xFFFFFFF0 and current
    // 0x10 give 32 counts.
    const uint32_t counts = static_cast<uint32_t>(current) - static_cast<uint32_t>(previous);
    const double watts = energy_unit * counts / seconds;
    // NaN results and results of 2,000 W or more give none.
    if (!(watts < 2000)) return std::nullopt;
    return static_cast<float>(watts);
}
