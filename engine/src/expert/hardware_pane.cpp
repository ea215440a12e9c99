#include "expert/hardware_pane.h"

#include <fmt/format.h>

#include <cmath>

#include "base/sizes.h"
#include "expert/ports_pane.h"

namespace {

std::string optional_share(const std::optional<float>& share) {
    return share ? share_percent_text(*share) : std::string();
}

bool held_back(const LogicalCoreFigures& core) { return core.speed_allowed && *core.speed_allowed < 0.995f; }

void sensors_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Part", "Reading", "Now", "Lowest", "Average", "Highest", "Read from"}, {6, 10, 4, 4, 4, 4, 9});
    for (const SensorRow& r : input.sensor_rows)
        table.rows.push_back({{r.group, r.label, r.now, r.lowest, r.average, r.highest, r.source}, "", 0});
    std::vector<std::string> sentences;
    for (const auto& [name, state] : input.driver_lines) sentences.push_back(fmt::format("{}: {}.", name, state));
    table.summary = fmt::format("{}", fmt::join(sentences, " "));
    table.empty_text = "Open the Sensors tab to read the sensors.";
}

void cores_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Core", "Clock", "Busy", "Parked", "Speed allowed", "Drivers (DPC)", "Interrupts"},
                {4, 5, 4, 4, 5, 5, 5});
    if (!input.cores) {
        table.empty_text = "Reading the processor counters.";
        return;
    }
    for (const LogicalCoreFigures& c : *input.cores) {
        const int32_t tone = held_back(c) ? 2 : c.parked == 1 ? 3 : 0;
        table.rows.push_back({{c.name, c.clock_mhz ? fmt::format("{} MHz", *c.clock_mhz) : std::string(),
                               optional_share(c.busy), c.parked == 0 ? "Awake" : c.parked == 1 ? "Parked" : "",
                               optional_share(c.speed_allowed), optional_share(c.dpc), optional_share(c.interrupts)},
                              "",
                              tone});
    }
    table.summary = cores_summary(*input.cores);
    table.empty_text = "Windows reports no processor counters.";
}

void memory_tab(const HardwarePaneInput& input, ExpertTable& table) {
    if (!input.memory_rows) {
        table.facts.push_back({"Reading", "Asking Windows.", 0});
        return;
    }
    for (const MemoryBreakdownRow& row : *input.memory_rows)
        table.facts.push_back({row.label, fmt::format("{}\n{}", row.value, row.note), 0});
}

std::string program_name(const Snapshot* snapshot, uint32_t pid) {
    if (snapshot)
        for (const AppGroup& line : snapshot->apps)
            for (const ProcessInfo& p : line.members)
                if (p.pid == pid) return p.name;
    return pid == 4 ? "System" : "";
}

void gpu_engines_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Graphics processor", "Engine", "Busy"}, {3, 2, 1});
    if (!input.gpu) {
        table.empty_text = "Reading the graphics processor.";
        return;
    }
    for (const GpuEngineRow& e : input.gpu->engines) {
        std::string busy = share_percent_text(e.busy);
        const int32_t tone = busy == "0%" ? 3 : 0;
        table.rows.push_back({{e.adapter, e.engine, std::move(busy)}, "", tone});
    }
    table.empty_text = "No graphics processor reports its engines.";
    if (input.gpu->refused > 0)
        table.summary = fmt::format("{} processes are hidden by Windows and not counted.", input.gpu->refused);
}

void gpu_programs_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Program", "PID", "Graphics processor", "Engines", "Own memory", "Borrowed"},
                {16, 6, 20, 20, 9, 9});
    if (!input.gpu) {
        table.empty_text = "Reading the graphics processor.";
        return;
    }
    for (const GpuProgramRow& p : input.gpu->programs) {
        std::vector<std::string> engines;
        for (const EngineShare& e : p.engines)
            if (share_percent(e.share) >= 0.05) engines.push_back(fmt::format("{} {}", e.name, share_percent_text(e.share)));
        table.rows.push_back({{program_name(input.snapshot, p.pid), std::to_string(p.pid),
                               fmt::format("{}", fmt::join(p.adapters, ", ")), fmt::format("{}", fmt::join(engines, ", ")),
                               format_bytes(p.dedicated_bytes), format_bytes(p.shared_bytes)},
                              "",
                              0});
    }
    table.empty_text = "No program uses the graphics processor now.";
    if (input.gpu->refused > 0)
        table.summary =
            fmt::format("Windows hides {} processes from Varnoke without administrator rights.", input.gpu->refused);
}

void speed_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Step", "Connection", "Bytes", "Seconds", "Requests", "Largest request", "Speed", "Ended"},
                {9, 9, 11, 8, 8, 11, 10, 20});
    table.empty_text =
        input.speed_running ? "The test is running. Its figures come when it ends." : "No test since Varnoke started.";
}

}  // namespace

std::string cores_summary(const std::vector<LogicalCoreFigures>& cores) {
    std::vector<std::string> sentences;
    std::vector<const LogicalCoreFigures*> parked;
    for (const LogicalCoreFigures& c : cores)
        if (c.parked == 1) parked.push_back(&c);
    if (parked.empty())
        sentences.push_back("No core is parked.");
    else if (parked.size() == 1)
        sentences.push_back(fmt::format("Core {} is parked (asleep to save power).", parked[0]->name));
    else
        sentences.push_back(fmt::format("{} cores are parked (asleep to save power).", parked.size()));

    uint64_t held = 0;
    float lowest = 1;
    for (const LogicalCoreFigures& c : cores) {
        if (!held_back(c)) continue;
        ++held;
        if (*c.speed_allowed < lowest) lowest = *c.speed_allowed;
    }
    if (held == 0)
        sentences.push_back("None is held back.");
    else
        sentences.push_back(fmt::format("{} held back to as little as {} of top speed (heat, power or a power plan).",
                                        held == 1 ? std::string("One is") : fmt::format("{} are", held),
                                        share_percent_text(lowest)));

    if (!cores.empty()) {
        double drivers = 0;
        for (const LogicalCoreFigures& c : cores) drivers += c.dpc.value_or(0) + c.interrupts.value_or(0);
        drivers /= static_cast<double>(cores.size());
        if (drivers >= 0.05)
            sentences.push_back(fmt::format("Drivers take {} of the processor: worth a look.", share_percent_text(drivers)));
    }
    return fmt::format("{}", fmt::join(sentences, " "));
}

ExpertTable build_hardware_pane(const HardwarePaneInput& input, std::string_view tab_name) {
    std::vector<std::string> tabs = {"Sensors", "Cores", "Memory", "Disks", "GPU engines", "GPU programs"};
    if (input.speed_tab) tabs.push_back("Speed test");
    uint64_t chosen = 0;
    for (uint64_t i = 0; i < tabs.size(); ++i)
        if (tabs[i] == tab_name) chosen = i;

    ExpertTable table;
    if (chosen == 3) {
        static const Snapshot empty;
        table = build_ports_pane(input.snapshot ? *input.snapshot : empty, nullptr, input.disks, "Disks", "");
    }
    table.title = "Honest numbers";
    table.sub_tabs = std::move(tabs);
    table.sub_tab = chosen;
    switch (chosen) {
        case 0: sensors_tab(input, table); break;
        case 1: cores_tab(input, table); break;
        case 2: memory_tab(input, table); break;
        case 4: gpu_engines_tab(input, table); break;
        case 5: gpu_programs_tab(input, table); break;
        case 6: speed_tab(input, table); break;
        default: break;
    }
    return table;
}
