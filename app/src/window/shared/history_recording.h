#pragma once
// The history recorder the sampler feeds and the pages read: opened over the data folder, fed
// one sampled tick at a time, and its figures.

#include <cstdint>
#include <memory>
#include <string>

#include "history/recorder.h"
#include "processes/sampler.h"

// The recorder over the data folder's history folder, keeping what the settings say.
std::shared_ptr<SharedHistoryRecorder> open_history_recorder(const std::string& data_folder, uint64_t keep_days);

// One sampled tick, on the sampler thread under the recorder's lock, whether the window shows or
// not (the sampler never hands over the first tick of a run).
void record_sampled_tick(SharedHistoryRecorder& shared, const Snapshot& snapshot, uint64_t unix_time,
                         double previous_tick_start, double tick_start);

// The recorder's figures: time spent, bytes written, the folder's size as last measured; none
// without a recorder.
HistoryStats history_recorder_stats(const std::shared_ptr<SharedHistoryRecorder>& shared);
