#include "window/shared/history_recording.h"

#include <mutex>

#include "history/sampling.h"
#include "history/upkeep.h"
#include "sys/env.h"
#include "sys/held_data_folder.h"

std::shared_ptr<SharedHistoryRecorder> open_history_recorder(const std::string& data_folder, uint64_t keep_days) {
    // Held for the run beside the data folder; made here, it is refused when it is a link.
    (void)hold_data_subfolder("history");
    HistoryRecorder recorder = make_history_recorder(join_path(data_folder, "history"), keep_days);
    // The pages tell the folder's size from the start, before the first prune measures it.
    recorder.stats.folder_size = history_folder_size(recorder.folder);
    return std::make_shared<SharedHistoryRecorder>(std::move(recorder));
}

void record_sampled_tick(SharedHistoryRecorder& shared, const Snapshot& snapshot, uint64_t unix_time,
                         double previous_tick_start, double tick_start) {
    std::lock_guard hold(shared.lock);
    if (!shared.usable) return;
    record_history_tick(shared.recorder, snapshot, shared.net_rates, unix_time, previous_tick_start, tick_start);
}

HistoryStats history_recorder_stats(const std::shared_ptr<SharedHistoryRecorder>& shared) {
    if (!shared) return {};
    std::lock_guard hold(shared->lock);
    return shared->recorder.stats;
}
