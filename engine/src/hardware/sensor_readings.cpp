/*
 * Flattens one HardwareSample into SensorReadings, each with an id, group, label, source text,
 * value and unit. Readings collects the list, and add_if appends only when an optional figure is
 * present, so a missing figure leaves neither a reading nor an id. sensor_readings walks the
 * processor, its cores, each graphics card, memory, drives, network and the board's temperature,
 * fan and voltage lists in that order. The ids built here, such as "cpu.core0.clock" or
 * "gpu1.temp", are the keys that the history rings and the overview sections look up.
 */
#include "hardware/sensor_readings.h"

#include <cmath>

#include <fmt/format.h>

#include "sys/pdh.h"

namespace {

class Readings {
public:
    // Copies the string views into owned strings, so a reading holds no view into its arguments.
    void add(std::string id, std::string_view group, std::string_view label, std::string_view source, double value,
             SensorUnit unit) {
        list.push_back({std::move(id), std::string(group), std::string(label), std::string(source), value, unit});
    }
    template <class T>
    void add_if(const std::optional<T>& figure, std::string id, std::string_view group, std::string_view label,
                std::string_view source, SensorUnit unit) {
        // Converts any numeric figure type to double; an empty optional adds nothing.
        if (figure) add(std::move(id), group, label, source, static_cast<double>(*figure), unit);
    }
    std::vector<SensorReading> list;
};

constexpr std::string_view counters = system_counters_source;
constexpr std::string_view kernel = "Graphics kernel";
constexpr std::string_view nvidia_source = "NVIDIA's library";

// Each id is "board.<kind>.<key>", so kind "temp" with key "SYSTIN" gives "board.temp.SYSTIN". The
// label shows the key in brackets after the reading's label.
void add_board(Readings& out, const std::vector<BoardReading>& list, std::string_view kind, SensorUnit unit,
               std::string_view source) {
    for (const BoardReading& reading : list)
        out.add(fmt::format("board.{}.{}", kind, reading.key), "Board", fmt::format("{} ({})", reading.label, reading.key),
                source, reading.value, unit);
}

}  // namespace

std::vector<SensorReading> sensor_readings(const HardwareSample& sample, const HardwareInfo& info) {
    Readings out;
    // The processor's temperature and power name the driver, and add the module text only when the
    // module is Ready.
    const std::string driver_source = sample.cpu_module.kind == ModuleStatus::Kind::Ready
                                          ? "PawnIO, " + sample.cpu_module.text
                                          : std::string("PawnIO");
    out.add_if(sample.cpu_load, "cpu.load", "Processor", "Load", counters, SensorUnit::Percent);
    out.add_if(sample.cpu_clock, "cpu.clock", "Processor", "Clock", counters, SensorUnit::Megahertz);
    out.add_if(sample.cpu_effective_clock, "cpu.effective", "Processor", "Effective clock", counters,
               SensorUnit::Megahertz);
    out.add_if(sample.cpu_temp, "cpu.temp", "Processor", "Temperature", driver_source, SensorUnit::Celsius);
    out.add_if(sample.cpu_power, "cpu.power", "Processor", "Power", driver_source, SensorUnit::Watts);

    for (size_t i = 0; i < sample.cores.size(); ++i) {
        const CoreFigures& core = sample.cores[i];
        // Ids count cores from 0 but labels count from 1: the first core is "cpu.core0.clock",
        // labelled "Core 1 clock".
        const size_t n = i + 1;
        out.add_if(core.clock, fmt::format("cpu.core{}.clock", i), "Processor", fmt::format("Core {} clock", n),
                   counters, SensorUnit::Megahertz);
        out.add_if(core.effective_clock, fmt::format("cpu.core{}.effective", i), "Processor",
                   fmt::format("Core {} effective clock", n), counters, SensorUnit::Megahertz);
        // A core's load is its busiest thread. NaN loads are skipped and the floor is 0, so loads
        // {0.2, NaN, 0.7} give 0.7 and all-NaN loads give 0.
        if (!core.thread_loads.empty()) {
            float busiest = 0;
            for (float load : core.thread_loads)
                if (!std::isnan(load) && load > busiest) busiest = load;
            out.add(fmt::format("cpu.core{}.load", i), "Processor", fmt::format("Core {} busiest thread", n), counters,
                    busiest, SensorUnit::Percent);
        }
    }

    for (size_t g = 0; g < sample.gpus.size(); ++g) {
        const GpuFigures& gpu = sample.gpus[g];
        // A card's own name is its group only when the inventory lists more than one card and has
        // an entry at this index; otherwise the generic word is used.
        const std::string group =
            info.graphics.size() > 1 && g < info.graphics.size() ? info.graphics[g].name : "Graphics card";
        const auto id = [g](std::string_view key) { return fmt::format("gpu{}.{}", g, key); };
        out.add_if(gpu.temperature, id("temp"), group, "Temperature", kernel, SensorUnit::Celsius);
        out.add_if(gpu.fan_rpm, id("fan"), group, "Fan", kernel, SensorUnit::Rpm);
        out.add_if(gpu.power_share, id("power"), group, "Power", kernel, SensorUnit::Percent);
        out.add_if(gpu.memory_clock, id("memclock"), group, "Memory clock", kernel, SensorUnit::Megahertz);
        if (gpu.nvidia) {
            const NvidiaFigures& nv = *gpu.nvidia;
            out.add_if(nv.core_clock, id("clock"), group, "Core clock", nvidia_source, SensorUnit::Megahertz);
            out.add_if(nv.load, id("load"), group, "Load", nvidia_source, SensorUnit::Percent);
            out.add_if(nv.memory_load, id("memload"), group, "Memory controller load", nvidia_source,
                       SensorUnit::Percent);
            out.add_if(nv.encoder_load, id("encoder"), group, "Video encoder", nvidia_source, SensorUnit::Percent);
            out.add_if(nv.decoder_load, id("decoder"), group, "Video decoder", nvidia_source, SensorUnit::Percent);
            out.add_if(nv.power, id("watts"), group, "Power drawn", nvidia_source, SensorUnit::Watts);
            out.add_if(nv.fan_duty, id("fanduty"), group, "Fan duty", nvidia_source, SensorUnit::Percent);
            out.add_if(nv.pcie_bytes_per_sec, id("pcie"), group, "PCIe traffic", nvidia_source,
                       SensorUnit::BytesPerSecond);
        }
        out.add_if(gpu.dedicated_used, id("vram"), group, "Video memory", kernel, SensorUnit::Bytes);
    }

    // Memory use is a share from 0 to 1, so 8 of 16 GiB gives 0.5. A zero total gives no reading
    // instead of a division by zero.
    if (sample.mem_total != 0)
        out.add("mem.used", "Memory", "In use", counters,
                static_cast<double>(sample.mem_used) / static_cast<double>(sample.mem_total), SensorUnit::Percent);

    // Stops at the shorter of the two lists, so a temperature with no inventory entry gets no
    // label and is left out.
    for (size_t i = 0; i < sample.drive_temps.size() && i < info.drives.size(); ++i)
        out.add_if(sample.drive_temps[i], fmt::format("drive{}.temp", i), "Drives", drive_label(info.drives, i),
                   "The drive itself", SensorUnit::Celsius);

    out.add_if(sample.net_rate, "net.rate", "Network", "Traffic", counters, SensorUnit::BytesPerSecond);

    // The board source adds the chip's text only once a chip was found.
    const std::string board_source = sample.superio.kind == SuperIoStatus::Kind::Found
                                         ? "PawnIO, LpcIO, " + sample.superio.text
                                         : std::string("PawnIO, LpcIO");
    add_board(out, sample.board_temps, "temp", SensorUnit::Celsius, board_source);
    add_board(out, sample.board_fans, "fan", SensorUnit::Rpm, board_source);
    add_board(out, sample.board_volts, "volt", SensorUnit::Volts, board_source);
    return std::move(out.list);
}
