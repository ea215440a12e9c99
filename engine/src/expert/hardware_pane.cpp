/*
 * Builds the "Honest numbers" expert pane one sub-tab at a time. build_hardware_pane maps the tab
 * name to its index among the fixed tabs, plus Speed test when it is enabled. It then calls that
 * tab's builder on a fresh table, which sets columns and rows or facts, a summary and the empty
 * text from HardwarePaneInput. The Disks tab comes from build_ports_pane, with its title and tabs
 * overwritten afterwards. Absent inputs mean the data is still being read, and most builders show
 * a waiting text for them.
 */
#include "expert/hardware_pane.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/sizes.h"
#include "benchmarks/result_file.h"
#include "benchmarks/speedtest_figures.h"
#include "benchmarks/speedtest_services.h"
#include "benchmarks/speedtest_wording.h"
#include "expert/ports_pane.h"

namespace {

// Used both as the GPU tabs' fallback and as the engines tab's empty text.
constexpr const char* no_gpu_engines_text = "No graphics processor reports its engines.";

// An absent share shows as an empty cell, not "0%".
std::string optional_share(const std::optional<float>& share) {
    return share ? share_percent_text(*share) : std::string();
}

// Only a share below 99.5 % counts as held back, so 0.996 is not flagged.
bool held_back(const LogicalCoreFigures& core) { return core.speed_allowed && *core.speed_allowed < 0.995f; }

void sensors_tab(const HardwarePaneInput& input, ExpertTable& table) {
    // The weights add up to 41, so Part gets 6/41 of the width.
    set_columns(table, {"Part", "Reading", "Now", "Lowest", "Average", "Highest", "Read from"}, {6, 10, 4, 4, 4, 4, 9});
    for (const SensorRow& r : input.sensor_rows)
        table.rows.push_back({{r.group, r.label, r.now, r.lowest, r.average, r.highest, r.source}, "", 0});
    std::vector<std::string> sentences;
    for (const auto& [name, state] : input.driver_lines) sentences.push_back(fmt::format("{}: {}.", name, state));
    // Each driver line becomes a sentence ending in a period, and the sentences are joined by
    // spaces.
    table.summary = fmt::format("{}", fmt::join(sentences, " "));
    // The empty text is set even when rows exist; the table shows it only when there are none.
    table.empty_text = "Open the Sensors tab to read the sensors.";
}

void cores_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Core", "Clock", "Busy", "Parked", "Speed allowed", "Drivers (DPC)", "Interrupts"},
                {4, 5, 4, 4, 5, 5, 5});
    // Absent cores mean the counters have not answered yet. An empty list gets the no-counters
    // text set below instead.
    if (!input.cores) {
        table.empty_text = "Reading the processor counters.";
        return;
    }
    for (const LogicalCoreFigures& c : *input.cores) {
        // Held back wins over parked: tone 2 for held back, 3 for parked, 0 otherwise.
        const int32_t tone = held_back(c) ? 2 : c.parked == 1 ? 3 : 0;
        table.rows.push_back({{c.name, c.clock_mhz ? fmt::format("{} MHz", *c.clock_mhz) : std::string(),
                               optional_share(c.busy), c.parked == 0 ? "Awake" : c.parked == 1 ? "Parked" : "",
                               optional_share(c.speed_allowed), optional_share(c.dpc), optional_share(c.interrupts)},
                              "",
                              tone});
    }
    table.summary = cores_summary(*input.cores);
    table.empty_text = input.system == OwnSystem::Linux ? "The system reports no processor counters."
                                                        : "Windows reports no processor counters.";
}

void memory_tab(const HardwarePaneInput& input, ExpertTable& table) {
    // This tab uses facts and sets no columns. Without memory rows, a single "Reading" fact fills
    // it.
    if (!input.memory_rows) {
        table.facts.push_back({"Reading", input.system == OwnSystem::Linux ? "Asking the system." : "Asking Windows.", 0});
        return;
    }
    for (const MemoryBreakdownRow& row : *input.memory_rows)
        table.facts.push_back({row.label, fmt::format("{}\n{}", row.value, row.note), 0});
}

// Searches every group's members. Pid 4 not found in the snapshot is named "System", and any other
// unknown pid gives an empty name.
std::string program_name(const Snapshot* snapshot, uint32_t pid) {
    if (snapshot)
        for (const AppGroup& line : snapshot->apps)
            for (const ProcessInfo& p : line.members)
                if (p.pid == pid) return p.name;
    return pid == 4 ? "System" : "";
}

// The empty text of a GPU tab without its lists: a sample of a PC without GPU engines never
// gets them, so waiting for them would last for ever.
std::string gpu_lists_missing_text(const HardwarePaneInput& input) {
    // A snapshot without valid GPU data means the lists will never come, so the final text
    // replaces the waiting one.
    return input.snapshot && !input.snapshot->gpu_valid ? no_gpu_engines_text : "Reading the graphics processor.";
}

void gpu_engines_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Graphics processor", "Engine", "Busy"}, {3, 2, 1});
    if (!input.gpu) {
        table.empty_text = gpu_lists_missing_text(input);
        return;
    }
    for (const GpuEngineRow& e : input.gpu->engines) {
        std::string busy = share_percent_text(e.busy);
        // A share that formats as "0%" (below 0.05 %) takes tone 3.
        const int32_t tone = busy == "0%" ? 3 : 0;
        table.rows.push_back({{e.adapter, e.engine, std::move(busy)}, "", tone});
    }
    table.empty_text = no_gpu_engines_text;
    if (input.gpu->refused > 0)
        table.summary = fmt::format("{} processes are hidden by Windows and not counted.", input.gpu->refused);
}

void gpu_programs_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Program", "PID", "Graphics processor", "Engines", "Own memory", "Borrowed"},
                {16, 6, 20, 20, 9, 9});
    if (!input.gpu) {
        table.empty_text = gpu_lists_missing_text(input);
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

void speed_direction_rows(const PhaseResult& phase, const char* direction, ExpertTable& table) {
    uint64_t requests = 0;
    // Per-connection rows are numbered from 1, and their request counts are summed for the All
    // row.
    for (size_t i = 0; i < phase.workers.size(); ++i) {
        const WorkerResult& w = phase.workers[i];
        requests += w.request_count;
        // Speed is bytes × 8 over the time of the last data: 12,500,000 bytes in 10 s gives "10
        // Mbps". A zero time leaves the cell empty.
        table.rows.push_back({{direction, std::to_string(i + 1), std::to_string(w.bytes),
                               fmt::format("{:.2f}", w.last_data_s), std::to_string(w.request_count),
                               std::to_string(w.largest_request),
                               w.last_data_s > 0 ? step_speed_text(static_cast<double>(w.bytes) * 8 / w.last_data_s) : "",
                               w.error ? *w.error : "Time or cap"},
                              "",
                              0});
    }
    // Without samples there is no All row, and the per-connection rows stay.
    if (phase.samples.empty()) return;
    const PhaseSample& last = phase.samples.back();
    const std::optional<double> counted = phase_average_speed(phase);
    // The All row takes the last sample's totals and tone 1. Its speed is phase_average_speed, and
    // the last cell describes the counted span and whether the cap was hit.
    table.rows.push_back({{direction, "All", std::to_string(last.bytes), fmt::format("{:.2f}", last.seconds),
                           std::to_string(requests), "", counted ? step_speed_text(*counted) : "",
                           counted_span_text(phase) + (phase.budget_used_up ? ", cap reached" : "")},
                          "",
                          1});
}

// Where each part of the test went, named by host.
std::string speed_endpoint_sentence(const SpeedRun& run) {
    const SpeedEndpoints& endpoints = speed_endpoints();
    const std::string servers = fmt::format("{}'s servers in {}", endpoints.site_host, join_names(run.places));
    // Only a download service of exactly "fast" sends the download and the delay to site_host's
    // servers in run.places. Another named service gets location_suffix appended, and none keeps
    // default_host.
    const bool first_down = run.download_service == std::optional<std::string>("fast");
    std::string download = endpoints.default_host;
    if (first_down)
        download = servers;
    else if (run.download_service)
        download = fmt::format("{}{}", *run.download_service, endpoints.location_suffix);
    // The upload goes to those servers only for "fast"; otherwise it uses default_host.
    const std::string upload =
        run.upload_service == std::optional<std::string>("fast") ? servers : endpoints.default_host;
    const std::string& delay = first_down ? servers : endpoints.default_host;
    return fmt::format(" Download from {}; upload to {}; the delay with {}.", download, upload, delay);
}

void speed_tab(const HardwarePaneInput& input, ExpertTable& table) {
    set_columns(table, {"Step", "Connection", "Bytes", "Seconds", "Requests", "Largest request", "Speed", "Ended"},
                {9, 9, 11, 8, 8, 11, 10, 20});
    // An absent result tells a running test apart from no test at all.
    if (!input.speed_result) {
        table.empty_text = input.speed_running ? "The test is running. Its figures come when it ends."
                                               : "No test since Varnoke started.";
        return;
    }
    const SpeedRun& run = *input.speed_result;
    speed_direction_rows(run.download, "Download", table);
    speed_direction_rows(run.upload, "Upload", table);
    std::vector<std::string> delays;
    for (double d : run.delays) delays.push_back(fmt::format("{:.1f}", d));
    // median_finite and speed_jitter may give none, and each missing one leaves its sentence out.
    const std::optional<double> median = median_finite(run.delays);
    const std::optional<double> jitter = speed_jitter(run.delays);
    table.summary = fmt::format("Delay samples, ms: {}.{}{} {} in all.{}{}",
                                delays.empty() ? std::string("none") : fmt::format("{}", fmt::join(delays, ", ")),
                                median ? fmt::format(" Median {:.1f} ms.", *median) : "",
                                jitter ? fmt::format(" Jitter {:.1f} ms.", *jitter) : "",
                                format_data_used(sum_transfer_bytes(run)), speed_endpoint_sentence(run),
                                run.stopped ? " Stopped before the end." : "");
    table.empty_text = "Nothing was moved.";
}

}  // namespace

std::string step_speed_text(double bits_per_second) {
    // Negative speeds clamp to 0. At 9.95 Mbps one decimal would print "10.0", and at 999.5 whole
    // Mbps would print "1000". So 1,234,000,000 bps shows as "1.23 Gbps".
    const double mbps = std::max(0.0, bits_per_second / 1'000'000);
    if (mbps < 9.95) return fmt::format("{:.1f} Mbps", mbps);
    if (mbps < 999.5) return fmt::format("{:.0f} Mbps", mbps);
    return fmt::format("{:.2f} Gbps", mbps / 1000);
}

std::string counted_span_text(const PhaseResult& phase) {
    // No sample, no elapsed time or no bytes gives "Not counted".
    if (phase.samples.empty() || phase.samples.back().seconds <= 0 || phase.samples.back().bytes == 0)
        return "Not counted";
    double end = phase.samples.back().seconds;
    const double stop = phase.has_finish ? phase.finish_s : 0;
    // The end moves back to finish_s only if that is earlier than the last sample and leaves at
    // least 0.5 s after the start. A finish at 3 s starts at 1, and 3 - 1 ≥ 0.5, so it is used. A
    // finish at 0.8 s starts at 0.4, leaving only 0.4 s, so it is not.
    if (stop > 0 && stop < end && stop - std::min(1.0, stop / 2) >= 0.5) end = stop;
    // The start is half the end, capped at 1 s. An end of 10 gives "Counted from 1.00 to 10.00 s",
    // and an end of 1.2 starts at 0.60.
    return fmt::format("Counted from {:.2f} to {:.2f} s", std::min(1.0, end / 2), end);
}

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
    // Starting at 1 works because any held-back core is below 0.995 and lowers it.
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
        // Averages the DPC and interrupt shares over all cores, counting missing ones as 0. A
        // result of 0.05 (5 %) or more adds the warning sentence.
        for (const LogicalCoreFigures& c : cores) drivers += c.dpc.value_or(0) + c.interrupts.value_or(0);
        drivers /= static_cast<double>(cores.size());
        if (drivers >= 0.05)
            sentences.push_back(fmt::format("Drivers take {} of the processor: worth a look.", share_percent_text(drivers)));
    }
    return fmt::format("{}", fmt::join(sentences, " "));
}

ExpertTable build_hardware_pane(const HardwarePaneInput& input, std::string_view tab_name) {
    // Tabs 0 to 5 always exist, and index 6 only when speed_tab is set. An unknown name falls back
    // to 0, Sensors.
    std::vector<std::string> tabs = {"Sensors", "Cores", "Memory", "Disks", "GPU engines", "GPU programs"};
    if (input.speed_tab) tabs.push_back("Speed test");
    uint64_t chosen = 0;
    for (uint64_t i = 0; i < tabs.size(); ++i)
        if (tabs[i] == tab_name) chosen = i;

    ExpertTable table;
    // The Disks tab starts from the ports pane, and its title, sub-tabs and index are overwritten
    // below. The switch has no case 3.
    if (chosen == 3) {
        // A static default Snapshot gives build_ports_pane a reference when input.snapshot is
        // null.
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
