#include "history/sampling.h"

bool network_rates_fresh(const AppNetworkRates& rates, double now) {
    return rates.filled_at && (now - *rates.filled_at < 3 || *rates.filled_at > now) && !rates.rates.empty();
}

HistorySample history_sample_from_snapshot(const Snapshot& snapshot, uint32_t weight, const AppNetworkRates& rates,
                                           double now) {
    HistorySample sample;
    sample.weight = weight;
    sample.cpu = snapshot.cpu_busy;
    sample.memory_used = snapshot.mem_used;
    sample.memory_total = snapshot.mem_total;
    sample.disk = snapshot.io_per_sec;
    if (snapshot.gpu_valid) sample.gpu = snapshot.gpu_load;
    if (snapshot.net_valid) {
        sample.net = true;
        sample.net_down = snapshot.net_recv_per_sec;
        sample.net_up = snapshot.net_sent_per_sec;
    }
    const bool fresh = network_rates_fresh(rates, now);
    sample.apps.reserve(snapshot.apps.size());
    for (const AppGroup& group : snapshot.apps) {
        AppSample& app = sample.apps.emplace_back();
        app.key = group.key;
        app.name = group.name;
        app.path = group.image_path;
        app.cpu = group.cpu_share;
        app.memory = group.private_bytes;
        app.disk = group.io_bytes_per_sec;
        app.gpu = group.gpu_share;
        if (fresh) {
            const auto rate = rates.rates.find(group.key);
            if (rate != rates.rates.end()) app.net = rate->second;
        }
    }
    return sample;
}

void record_history_tick(HistoryRecorder& recorder, const Snapshot& snapshot, const AppNetworkRates& rates,
                         uint64_t unix_now, std::optional<double> previous_tick_start, double tick_start) {
    const uint32_t weight = history_tick_weight(previous_tick_start, tick_start);
    add_history_tick(recorder, history_sample_from_snapshot(snapshot, weight, rates, tick_start), unix_now);
}
