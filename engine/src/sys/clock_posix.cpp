#include "sys/clock.h"

#include <time.h>

#include "base/times.h"

double monotonic_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

uint64_t file_time_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return unix_epoch_file_time + static_cast<uint64_t>(ts.tv_sec) * 10'000'000ULL +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}
