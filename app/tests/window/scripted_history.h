#pragma once
// A history written by the recorder from scripted ticks, for the window tests and the probe's.

#include <algorithm>
#include <string>

#include "base/times.h"
#include "history/recorder.h"
#include "sys/clock.h"

inline uint64_t scripted_unix_now() { return static_cast<uint64_t>(std::max<int64_t>(file_time_to_unix_seconds(file_time_now()), 0)); }

inline AppSample scripted_app(const char* key, const char* name, float cpu, uint64_t memory_mb, double disk, float gpu, double net) {
    return {key, name, std::nullopt, cpu, memory_mb << 20, disk, gpu, net};
}

// Fifty minutes of five-second ticks up to a minute ago, with a five-minute gap from 30 to 25
// minutes ago; a backup tool starts 20 minutes ago, and every figure is reported.
inline void write_scripted_history(const std::string& data_folder) {
    HistoryRecorder recorder = make_history_recorder(data_folder + "/history", 30);
    double clock = 0;
    recorder.monotonic = [&clock] { return clock; };
    const uint64_t now = scripted_unix_now();
    for (uint64_t t = now - 3000; t < now - 60; t += 5) {
        clock += 5;
        if (t >= now - 1800 && t < now - 1500) continue;
        HistorySample sample;
        sample.weight = 5;
        sample.cpu = 0.6f;
        sample.memory_used = 8ull << 30;
        sample.memory_total = 16ull << 30;
        sample.disk = 2e6;
        sample.gpu = 0.3f;
        sample.net = true;
        sample.net_down = 300'000;
        sample.net_up = 40'000;
        sample.apps = {scripted_app("editor", "Text Editor", 0.30f, 900, 1e6, 0.2f, 200'000),
                       scripted_app("player", "Music Player", 0.05f, 300, 1e4, 0.05f, 90'000),
                       scripted_app("idle", "Idle Helper", 0, 100, 0, 0, 0)};
        if (t >= now - 1200) sample.apps.push_back(scripted_app("backup", "Backup Tool", 0.20f, 500, 5e5, 0, 10'000));
        add_history_tick(recorder, sample, t);
    }
    close_history(recorder);
}
