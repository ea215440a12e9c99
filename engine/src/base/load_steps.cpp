/*
 * Maps a processor percentage to a step by counting the thresholds it reaches, then combines that
 * step with the memory share into a level.
 */
#include "base/load_steps.h"

int processor_step(double percent) {
    static constexpr double tops[] = {8, 20, 38, 62, 85};
    int step = 0;
    while (step < 5 && percent >= tops[step]) ++step;
    return step;
}

int busy_level(int processor_step, double memory_share) {
    if (processor_step >= 5 || memory_share >= 0.95) return 3;
    if (processor_step >= 3 || memory_share >= 0.85) return 2;
    return 1;
}
