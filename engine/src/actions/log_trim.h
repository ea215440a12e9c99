#pragma once
// Keeping the action log small: to 500 entries in memory, and under 393,216 bytes before the
// file is written whole, never losing what is still in effect.

#include "actions/log_memory.h"

// Keeps the log to 500 entries: removes the oldest entries except the 64 newest in effect, every
// timed pause still pending and the newest entry (those are never removed, even when more than
// 500 remain). Entries not yet saved go only once no saved entry can, oldest first.
void log_count_trim(ActionLog& log);

// Before a rewrite: removes the oldest entries not in effect while the lines (each with its LF)
// add up to more than 393,216 bytes; never the newest entry.
void log_size_trim(ActionLog& log);
