#pragma once
// Shared pieces of the history tests: scripted ticks into a recorder with a hand-driven clock.

#include <string>
#include <vector>

#include "history/loader.h"
#include "history/recorder.h"
#include "scratch_folder.h"

// An app line with steady figures.
inline AppSample app_sample(std::string key, float cpu = 0, uint64_t memory = 100 << 20, double disk = 0) {
    AppSample app;
    app.name = "App " + key;
    app.key = std::move(key);
    app.cpu = cpu;
    app.memory = memory;
    app.disk = disk;
    return app;
}

inline HistorySample pc_sample(std::vector<AppSample> apps = {}, uint32_t weight = 1) {
    HistorySample sample;
    sample.weight = weight;
    sample.cpu = 0.25f;
    sample.memory_used = uint64_t{4} << 30;
    sample.memory_total = uint64_t{16} << 30;
    sample.disk = 10 * 1024;
    sample.apps = std::move(apps);
    return sample;
}

// A recorder over a scratch folder's "history" folder whose monotonic clock the test moves.
struct RecorderRig {
    ScratchFolder scratch;
    std::string folder = scratch.file("history");
    HistoryRecorder recorder = make_history_recorder(folder, 7);
    double clock = 1000;

    RecorderRig() {
        recorder.monotonic = [this] { return clock; };
    }

    // One tick at Unix time now; the monotonic clock moves on by the tick's weight.
    void tick(uint64_t now, const HistorySample& sample) {
        clock += sample.weight;
        add_history_tick(recorder, sample, now);
    }

    // Ticks every `step` seconds from `from` up to but not including `to`.
    void ticks(uint64_t from, uint64_t to, uint64_t step, const HistorySample& sample) {
        for (uint64_t t = from; t < to; t += step) tick(t, sample);
    }

    LoadedHistory load(HistoryKind kind, uint64_t from = 0, uint64_t to = UINT64_MAX) {
        flush_history(recorder);
        return load_history(folder, kind, from, to);
    }
};

// A Unix time at the start of a five-minute period (and so of every kind's period).
constexpr uint64_t history_t0 = 1'700'000'100;
static_assert(history_t0 % 300 == 0);
