#pragma once
// How busy the processor is, in the steps that every word about it uses: the load sentence,
// the report, the Now tile's caption and the busy badge, so that they agree for one reading.

// 0 nearly idle (under 8 %), 1 lightly used (under 20 %), 2 about a quarter (under 38 %),
// 3 about half (under 62 %), 4 most (under 85 %), 5 flat out. NaN counts as idle.
int processor_step(double percent);

// The busy badge's level from the processor step and the share of memory in use (0-1):
// 3 very busy (flat out, or memory 95 % full), 2 busy (about half or more, or memory 85 %
// full), 1 calm.
int busy_level(int processor_step, double memory_share);
