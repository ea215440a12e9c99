/*
 * Collects the hardware inventory, refreshes its live values after a short wait, and prints a
 * summary line and then each part section with its rows and notes.
 */
#include "console/hardware_mode.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "console/arguments.h"
#include "console/console_output.h"
#include "hardware/driver_library.h"
#include "hardware/inventory_collect.h"
#include "hardware/part_sections.h"

std::string hardware_report_text(const std::string& summary, const std::vector<PartSection>& sections) {
    std::string text = summary + "\n";
    for (const PartSection& section : sections) {
        text += fmt::format("\n{}: {}\n", section.title, section.subtitle);
        for (const PartRow& row : section.rows) {
            text += fmt::format("  {}: {}\n", row.label, row.value);
            // A note goes on its own, more deeply indented line, and only when it is not empty.
            if (!row.note.empty()) text += fmt::format("      {}\n", row.note);
        }
    }
    return text;
}

int run_hardware(const std::vector<std::string>& args) {
    if (!only_known_arguments(args, {"--hardware"})) return refuse_with_usage("--hardware");
    auto [info, keys] = collect_hardware_info();
    std::optional<CounterQuery> query = total_performance_query();
    // The 300 ms pause gives the counter query an interval before refresh_live_hardware reads it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    refresh_live_hardware(info, keys, query ? &*query : nullptr);
    const std::string text =
        hardware_report_text(hardware_summary_line(info), hardware_part_sections(info, driver_modules_built_in()));
    print_out(text);
    return 0;
}
