#pragma once
// The sampler's history step: one tick's HistorySample from its snapshot and the per-app network
// rates, handed to the recorder. Runs under the shared record's lock and takes none itself.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "history/recorder.h"
#include "processes/snapshot.h"

// The rates count when filled less than 3 seconds before now (or stamped in the future) and not
// empty.
bool network_rates_fresh(const AppNetworkRates& rates, double now);

// The tick's figures: the whole PC from the snapshot, one AppSample per app line in its order.
HistorySample history_sample_from_snapshot(const Snapshot& snapshot, uint32_t weight, const AppNetworkRates& rates,
                                           double now);

// The history step of one tick that started at tick_start (monotonic seconds) and at unix_now;
// previous_tick_start is when the previous tick started. The very first snapshot of a run is not
// recorded: the caller skips this step for it.
void record_history_tick(HistoryRecorder& recorder, const Snapshot& snapshot, const AppNetworkRates& rates,
                         uint64_t unix_now, std::optional<double> previous_tick_start, double tick_start);
