/*
 * Times collect_hardware_info as an average over three calls on this machine. It then builds the
 * System info page model from a synthetic PC, 200 times with each of two parts picked, and prints
 * the milliseconds per call.
 */
#include "hardware_bench.h"

#include <fmt/format.h>

#include "hardware/inventory_collect.h"
#include "hardware/sensor_readings.h"
#include "hardware/system_info_page.h"
#include "synthetic_hardware.h"
#include "sys/clock.h"

namespace {

// Seconds per call of work, over `calls` calls.
template <typename Work>
double per_call(int calls, Work&& work) {
    // The average includes the loop's own overhead, and every caller here passes a positive count.
    const double start = monotonic_seconds();
    for (int i = 0; i < calls; ++i) work();
    return (monotonic_seconds() - start) / calls;
}

}  // namespace

void hardware_bench() {
    const double collect = per_call(3, [] { (void)collect_hardware_info(); });
    fmt::print("\nhardware:\n  collect_hardware_info: {:.1f} ms per call\n", collect * 1000);

    const SyntheticHardware pc;
    SystemInfoInputs in;
    in.sample = &pc.sample;
    in.inventory = &pc.info;
    in.history = &pc.history;
    size_t rows = 0;
    for (PartKind picked : {PartKind::Summary, PartKind::Processor}) {
        in.picked = picked;
        // The row counts are summed so that each call's result is used; the sum is checked at the
        // end.
        const double page = per_call(200, [&] { rows += build_system_summary(in).part_list->size(); });
        fmt::print("  build_system_summary ({} picked, {} sensors): {:.3f} ms per call\n", part_title(picked),
                   pc.history.rings.size(), page * 1000);
    }
    if (rows == 0) fmt::print("  (no rows)\n");
}
